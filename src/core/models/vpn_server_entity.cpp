/*
 * Converts server records between JSON and value objects. Reading is lenient: each key is looked
 * up on its own and passed through a text, optional-text or integer conversion, and only a record
 * that is not an object or a `protocols` value of the wrong type throws. Writing uses the same
 * keys, so a stored copy is read back by the same `fromJson` as a record from the panel.
 */
#include "core/models/vpn_server_entity.h"

#include "core/utils/lenient_json.h"

#include <cmath>
#include <limits>

namespace {

using LenientJson::member;

QString text(const Json &value) { return jsonTextForm(value); }

/// Text form; absent when absent or null.
std::optional<QString> optionalText(const Json &value) { return LenientJson::textForm(value); }

// An absent text becomes JSON null, which `optionalText` reads back as absent.
Json orNull(const std::optional<QString> &value) { return value ? Json(value->toStdString()) : Json(); }

} // namespace

qint64 VpnServerEntity::toInt(const Json &value)
{
    constexpr auto max = std::numeric_limits<qint64>::max();
    constexpr auto min = std::numeric_limits<qint64>::min();
    // `is_number_integer` is also true for unsigned values, which need the range check below.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<quint64>();
        // Clamped, because a larger unsigned value would turn negative in the conversion.
        return unsignedValue > quint64(max) ? max : qint64(unsignedValue);
    }
    if (value.is_number_float()) {
        // 42.9 becomes 42 and -3.7 becomes -3; infinities and NaN give 0.
        const double number = std::trunc(value.get<double>());
        if (!std::isfinite(number))
            return 0;
        // As a double this literal rounds up to 2^63, one past the largest qint64, so equality
        // must be caught too: converting such a double would be undefined behaviour.
        if (number >= 9223372036854775807.0)
            return max;
        if (number <= -9223372036854775808.0)
            return min;
        return qint64(number);
    }
    bool ok = false;
    // The text " 17 " gives 17, while "12.5" and "abc" do not parse and give 0.
    const qint64 parsed = jsonTextForm(value).trimmed().toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

ProxyEndpoint ProxyEndpoint::fromJson(const Json &json)
{
    ProxyEndpoint proxy;
    proxy.m_host = text(member(json, "host"));
    proxy.m_port = VpnServerEntity::toInt(member(json, "port"));
    const Json &scheme = member(json, "scheme");
    if (!scheme.is_null())
        proxy.m_scheme = jsonTextForm(scheme);
    return proxy;
}

Json ProxyEndpoint::toJson() const
{
    Json json = Json::object();
    json["host"] = m_host.toStdString();
    json["port"] = m_port;
    json["scheme"] = m_scheme.toStdString();
    return json;
}

VpnServerEntity::VpnServerEntity()
    : m_protocols{QStringLiteral("wireguard")}
{
}

VpnServerEntity VpnServerEntity::fromJson(const Json &json)
{
    if (!json.is_object())
        throw VpnServerFormatError("a server record is not a JSON object");
    VpnServerEntity server;
    server.m_id = text(member(json, "id"));
    server.m_name = text(member(json, "name"));
    server.m_hostname = optionalText(member(json, "hostname"));
    const Json &country = member(json, "country");
    server.m_countryCode = text(member(country, "code"));
    server.m_countryName = text(member(country, "name"));
    server.m_flag = optionalText(member(country, "flag"));
    server.m_city = optionalText(member(json, "city"));
    server.m_loadPercent = toInt(member(json, "loadPercent"));
    const Json &protocols = member(json, "protocols");
    if (protocols.is_array()) {
        // The constructor put "wireguard" in the list, so it is cleared before the record's own
        // entries go in; an empty array therefore leaves an empty list.
        server.m_protocols.clear();
        for (const Json &protocol : protocols)
            server.m_protocols.append(protocol.is_string() ? jsonTextForm(protocol) : jsonText(protocol));
    } else if (!protocols.is_null()) {
        // The id is read before this point so that the message can name the offending record.
        throw VpnServerFormatError(R"("protocols" of server ")" + server.m_id.toStdString()
                                   + R"(" is not a list)");
    }
    // A number 1 or the text "true" does not equal JSON true and reads as false.
    server.m_premium = member(json, "premium") == Json(true);
    server.m_locked = member(json, "locked") == Json(true);
    const Json &proxy = member(json, "proxy");
    if (proxy.is_object())
        server.m_proxy = ProxyEndpoint::fromJson(proxy);
    return server;
}

Json VpnServerEntity::toJson() const
{
    Json json = Json::object();
    json["id"] = m_id.toStdString();
    json["name"] = m_name.toStdString();
    json["hostname"] = orNull(m_hostname);
    Json country = Json::object();
    country["code"] = m_countryCode.toStdString();
    country["name"] = m_countryName.toStdString();
    country["flag"] = orNull(m_flag);
    json["country"] = std::move(country);
    json["city"] = orNull(m_city);
    json["loadPercent"] = m_loadPercent;
    Json protocols = Json::array();
    for (const QString &protocol : m_protocols)
        protocols.push_back(protocol.toStdString());
    json["protocols"] = std::move(protocols);
    json["premium"] = m_premium;
    json["locked"] = m_locked;
    if (m_proxy)
        json["proxy"] = m_proxy->toJson();
    return json;
}

QString VpnServerEntity::location() const
{
    if (m_city && !m_city->isEmpty())
        return *m_city + QStringLiteral(", ") + m_countryName;
    return m_countryName;
}

QString VpnServerEntity::flagAsset() const
{
    // Code "DE" gives "assets/flags/de.png".
    return QStringLiteral("assets/flags/") + m_countryCode.toLower() + QStringLiteral(".png");
}
