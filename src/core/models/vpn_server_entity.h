#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

/// A server record from the panel that cannot be read (for example "protocols" that is not a list).
class VpnServerFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// An optional proxy attached to a location. Carried and stored; no connection logic reads it.
class ProxyEndpoint
{
public:
    /// Reads the panel's object leniently: "host" as text, "port" as a lenient integer, "scheme" as text
    /// ("https" when absent or null).
    static ProxyEndpoint fromJson(const Json &json);
    /// {"host", "port", "scheme"}, in that order.
    Json toJson() const;

    const QString &host() const { return m_host; }
    qint64 port() const { return m_port; }
    const QString &scheme() const { return m_scheme; }

private:
    QString m_host;
    qint64 m_port = 0;
    QString m_scheme = QStringLiteral("https");
};

/// One location of the catalogue. Immutable: built only from its JSON form. There is no field-wise
/// equality; code that must recognise the same location in two records compares `id()`.
class VpnServerEntity
{
public:
    /// An empty record (every text empty, protocols "wireguard", load 0, nothing optional present).
    VpnServerEntity();

    /// Reads a panel (or stored) server object leniently: texts take the value's text form, integers go
    /// through `toInt`, booleans count only when they are JSON true, a "country" or "proxy" that is not
    /// an object counts as absent. Throws `VpnServerFormatError` when "protocols" is neither absent, null
    /// nor a list, or when `json` is not an object.
    static VpnServerEntity fromJson(const Json &json);

    /// The written form used for the local copies: "id", "name", "hostname", "country" {"code", "name",
    /// "flag"}, "city", "loadPercent", "protocols", "premium", "locked", then "proxy" only when present.
    /// Absent optional texts are written as null. `fromJson(toJson())` gives the same field values.
    Json toJson() const;

    /// The lenient integer reading used for every integer from the panel or the platform: an integer is
    /// used unchanged; any other number is truncated toward zero; any other value (null included) is
    /// rendered as text and parsed as a decimal integer, 0 when that fails.
    static qint64 toInt(const Json &value);

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    const std::optional<QString> &hostname() const { return m_hostname; }
    const QString &countryCode() const { return m_countryCode; }
    const QString &countryName() const { return m_countryName; }
    /// A short text shown in place of the flag picture when that cannot be loaded.
    const std::optional<QString> &flag() const { return m_flag; }
    const std::optional<QString> &city() const { return m_city; }
    qint64 loadPercent() const { return m_loadPercent; }
    const QStringList &protocols() const { return m_protocols; }
    /// A location of the paid tier.
    bool premium() const { return m_premium; }
    /// The signed-in account may not use this location.
    bool locked() const { return m_locked; }
    const std::optional<ProxyEndpoint> &proxy() const { return m_proxy; }

    /// "City, Country" when a city is present and not empty; otherwise the country name alone.
    QString location() const;
    /// "assets/flags/" + the lower-case country code + ".png".
    QString flagAsset() const;

private:
    QString m_id;
    QString m_name;
    std::optional<QString> m_hostname;
    QString m_countryCode;
    QString m_countryName;
    std::optional<QString> m_flag;
    std::optional<QString> m_city;
    qint64 m_loadPercent = 0;
    QStringList m_protocols;
    bool m_premium = false;
    bool m_locked = false;
    std::optional<ProxyEndpoint> m_proxy;
};
