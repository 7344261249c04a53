#pragma once

#include "core/services/vpn/tunnel_session.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <random>

class ApiClient;

/// The client of the panel's three tunnel endpoints, sent through the panel client (so they carry the
/// base URL, the bearer token and the request id). Every failure of the API client reaches the caller
/// unchanged: nothing is caught here. The operations are virtual so measurements can leave the panel out.
class TunnelApi
{
public:
    /// The process's client, over `sl<ApiClient>()`; created on first use.
    static TunnelApi &instance();
    /// Over `api` (not owned; it must outlive this object).
    explicit TunnelApi(ApiClient &api);
    virtual ~TunnelApi() = default;

    /// POST "/api/v1/vpn/tunnel" with {"serverId" (only when given), "protocol": "wireguard"}, idempotent
    /// with a fresh key (and so silent). Without a server id the panel chooses the server, which comes
    /// back in the session's `server`.
    virtual QCoro::Task<TunnelSession> provision(std::optional<QString> serverId = std::nullopt);

    /// POST "/api/v1/vpn/tunnel/heartbeat" with {}, silent. The answer's "transfer" (zeros when missing).
    virtual QCoro::Task<TunnelTransfer> heartbeat();

    /// DELETE "/api/v1/vpn/tunnel", silent. The answer is not read.
    virtual QCoro::Task<> disconnect();

    /// Where the panel is reached (its base URL), so it can stay reachable behind the leak block.
    virtual QString panelUrl() const;

    /// 32 lower-case hexadecimal digits from the process's pseudo-random generator; only has to differ
    /// between provisioning attempts.
    QString _idempotencyKey();

private:
    ApiClient &m_api;
    std::mt19937 m_random{std::random_device{}()};
};
