#pragma once

#include "core/models/vpn_server_entity.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

/// The panel's traffic figures for a tunnel.
class TunnelTransfer
{
public:
    /// "rxBytes" and "txBytes" as lenient integers, "measuredAt" as an ISO 8601 date-time (absent when it
    /// does not parse). Anything that is not an object reads as an empty object.
    static TunnelTransfer fromJson(const Json &json);

    qint64 rxBytes() const { return m_rxBytes; }
    qint64 txBytes() const { return m_txBytes; }
    const std::optional<QDateTime> &measuredAt() const { return m_measuredAt; }

private:
    qint64 m_rxBytes = 0;
    qint64 m_txBytes = 0;
    std::optional<QDateTime> m_measuredAt;
};

/// One tunnel provisioned by the panel for this device. Immutable; built only from the panel's answer.
/// The client reads `server`, `config` and `endpoint`; the other fields are carried with the record.
class TunnelSession
{
public:
    /// Reads the panel's answer leniently (see the field comments). Throws `VpnServerFormatError` when
    /// "server" is an object that is not a readable server record.
    static TunnelSession fromJson(const Json &json);

    /// Text form of "sessionId"; absent when absent or null.
    const std::optional<QString> &sessionId() const { return m_sessionId; }
    /// Text form of "protocol"; "wireguard" when absent or null.
    const QString &protocol() const { return m_protocol; }
    const QString &status() const { return m_status; }
    /// "server" when it is an object; otherwise a record with empty fields.
    const VpnServerEntity &server() const { return m_server; }
    /// The whole wg-quick configuration for this device, handed unchanged to the backend.
    const QString &config() const { return m_config; }
    /// "peer" → "endpoint".
    const QString &endpoint() const { return m_endpoint; }
    /// "interface" → "address".
    const QString &address() const { return m_address; }
    const TunnelTransfer &transfer() const { return m_transfer; }
    const std::optional<QDateTime> &createdAt() const { return m_createdAt; }

    /// Both a configuration and an endpoint are present. A session that is not usable is never handed
    /// to the backend.
    bool isUsable() const { return !m_config.isEmpty() && !m_endpoint.isEmpty(); }

    /// An ISO 8601 date-time in its text form, or none when it does not parse.
    static std::optional<QDateTime> parseDateTime(const Json &value);

private:
    std::optional<QString> m_sessionId;
    QString m_protocol = QStringLiteral("wireguard");
    QString m_status;
    VpnServerEntity m_server;
    QString m_config;
    QString m_endpoint;
    QString m_address;
    TunnelTransfer m_transfer;
    std::optional<QDateTime> m_createdAt;
};
