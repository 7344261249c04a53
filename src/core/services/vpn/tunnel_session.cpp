/*
 * Reads the panel's JSON into a `TunnelSession` and its nested `TunnelTransfer`. Both `fromJson`
 * functions start from a default record and fill it member by member through the lenient JSON
 * helpers. Both take their times from `parseDateTime`, so a bad date costs only that one field.
 */
#include "core/services/vpn/tunnel_session.h"

#include "core/utils/lenient_json.h"

namespace {

using LenientJson::member;

QString text(const Json &value) { return jsonTextForm(value); }

} // namespace

std::optional<QDateTime> TunnelSession::parseDateTime(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    // Trimmed so that white space around the date does not spoil the parse; a time without
    // milliseconds is accepted too.
    const QDateTime parsed = QDateTime::fromString(jsonTextForm(value).trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

TunnelTransfer TunnelTransfer::fromJson(const Json &json)
{
    TunnelTransfer transfer;
    transfer.m_rxBytes = VpnServerEntity::toInt(member(json, "rxBytes"));
    transfer.m_txBytes = VpnServerEntity::toInt(member(json, "txBytes"));
    transfer.m_measuredAt = TunnelSession::parseDateTime(member(json, "measuredAt"));
    return transfer;
}

TunnelSession TunnelSession::fromJson(const Json &json)
{
    TunnelSession session;
    const Json &sessionId = member(json, "sessionId");
    if (!sessionId.is_null())
        session.m_sessionId = jsonTextForm(sessionId);
    const Json &protocol = member(json, "protocol");
    // Assigned only when there is a value, so null does not overwrite the member's default.
    if (!protocol.is_null())
        session.m_protocol = jsonTextForm(protocol);
    session.m_status = text(member(json, "status"));
    const Json &server = member(json, "server");
    // Another type is replaced by an empty object, but an unreadable server object throws from
    // here and no partly filled session is returned.
    session.m_server = VpnServerEntity::fromJson(server.is_object() ? server : Json::object());
    session.m_config = text(member(json, "config"));
    session.m_endpoint = text(member(member(json, "peer"), "endpoint"));
    session.m_address = text(member(member(json, "interface"), "address"));
    session.m_transfer = TunnelTransfer::fromJson(member(json, "transfer"));
    session.m_createdAt = parseDateTime(member(json, "createdAt"));
    return session;
}
