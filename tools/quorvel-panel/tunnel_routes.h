#pragma once

#include <QDateTime>
#include <QHash>
#include <QHttpServerResponse>
#include <QString>

#include <optional>

class PanelContext;
class QHttpServer;
class QHttpServerRequest;
struct Caller;
struct Location;

/// Tunnels: provisioning on a lab exit, the heartbeat and the release ("/api/v1/vpn/tunnel"). One
/// tunnel per device: a new one replaces the device's old one.
class TunnelRoutes
{
public:
    /// A tunnel whose device has not sent a heartbeat for this long is ended.
    static constexpr int IdleSeconds = 5 * 60;

    explicit TunnelRoutes(PanelContext &context)
        : m_context(context)
    {
    }
    /// Routes POST and DELETE "/api/v1/vpn/tunnel" and POST "/api/v1/vpn/tunnel/heartbeat".
    void install(QHttpServer &server);

    /// Ends tunnels that went quiet; answers how many.
    int reapIdle();
    /// Puts every tunnel the database knows back on its exit (after a restart of the lab); tunnels that
    /// cannot be restored are ended. Without a running lab, all are ended.
    void restorePeers();

private:
    /// POST "/api/v1/vpn/tunnel": a tunnel on the location asked for (or the least loaded one the plan
    /// allows), within the plan's device limit; the device's old tunnel ends first.
    QHttpServerResponse provision(const QHttpServerRequest &request, const Caller &caller);
    /// POST "/api/v1/vpn/tunnel/heartbeat": the tunnel is still used; answers its traffic.
    QHttpServerResponse heartbeat(const Caller &caller);
    /// DELETE "/api/v1/vpn/tunnel": ends the device's tunnel, if any.
    QHttpServerResponse release(const Caller &caller);

    /// The location a provisioning asks for, or the least loaded one `premium` allows; nothing (with
    /// the refusal in `refusal`) when there is none.
    const Location *chooseLocation(const std::optional<QString> &serverId, bool premium,
                                   std::optional<QHttpServerResponse> &refusal);
    /// Whether the caller's device is among the account's earliest `allowed` devices.
    bool withinDeviceLimit(const Caller &caller, int allowed);
    /// A tunnel address on `location` that no tunnel uses; empty when the exit is full.
    QString freeAddress(const Location &location);

    struct Remembered
    {
        QDateTime at;
        int status = 0;
        QByteArray body;
    };

    PanelContext &m_context;
    /// Answers by session and "Idempotency-Key", kept in memory for ten minutes: a repeated request
    /// gets the same tunnel instead of a second one.
    QHash<QString, Remembered> m_answers;
};
