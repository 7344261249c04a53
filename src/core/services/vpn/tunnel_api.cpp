/*
 * Sends the tunnel's provision, heartbeat and release requests through a shared `ApiClient` and
 * turns the first two answers into records. Each operation prepares its path and options, then
 * awaits the call. No session is remembered between calls; besides the client reference the object
 * holds only the random generator behind the idempotency keys.
 */
#include "core/services/vpn/tunnel_api.h"

#include "core/constants/api_urls.h"
#include "core/network/api_client.h"
#include "core/registry/service_locator.h"

TunnelApi &TunnelApi::instance()
{
    // The client is looked up once, on the first call, and the same reference is used from then
    // on.
    static TunnelApi api(sl<ApiClient>());
    return api;
}

QString TunnelApi::panelUrl() const { return m_api.baseUrl(); }

TunnelApi::TunnelApi(ApiClient &api)
    : m_api(api)
{
}

QString TunnelApi::_idempotencyKey()
{
    static constexpr char Digits[] = "0123456789abcdef";
    // Both bounds are inclusive, so a draw is a valid index into the 16 digits and never reaches
    // the terminating null.
    std::uniform_int_distribution<int> digit(0, 15);
    QString key;
    key.reserve(32);
    for (int i = 0; i < 32; ++i)
        key.append(QLatin1Char(Digits[digit(m_random)]));
    return key;
}

QCoro::Task<TunnelSession> TunnelApi::provision(std::optional<QString> serverId)
{
    Json body = Json::object();
    if (serverId)
        body["serverId"] = serverId->toStdString();
    body["protocol"] = "wireguard";
    const QString path = QString::fromLatin1(ApiUrls::VpnTunnel);
    const ApiOptions options = ApiClient::idempotent(_idempotencyKey());
    const ApiResponse response = co_await m_api.post(path, body, options);
    co_return TunnelSession::fromJson(response.object());
}

QCoro::Task<TunnelTransfer> TunnelApi::heartbeat()
{
    const QString path = QString::fromLatin1(ApiUrls::VpnTunnelHeartbeat);
    const Json body = Json::object();
    const ApiOptions options = ApiClient::silent();
    const ApiResponse response = co_await m_api.post(path, body, options);
    // Kept in a local because `transfer` is an iterator into it and must stay valid until the
    // record is built.
    const Json envelope = response.object();
    const auto transfer = envelope.find("transfer");
    co_return TunnelTransfer::fromJson(transfer != envelope.end() && transfer->is_object() ? *transfer
                                                                                           : Json::object());
}

QCoro::Task<> TunnelApi::disconnect()
{
    const QString path = QString::fromLatin1(ApiUrls::VpnTunnel);
    const ApiOptions options = ApiClient::silent();
    co_await m_api.del(path, options);
}
