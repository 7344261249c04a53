#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

class PanelContext;
class QHttpServer;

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
    void install(QHttpServer &server);

    /// Ends tunnels that went quiet; answers how many.
    int reapIdle();
    /// Puts every tunnel the database knows back on its exit (after a restart of the lab); tunnels that
    /// cannot be restored are ended. Without a running lab, all are ended.
    void restorePeers();

private:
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
