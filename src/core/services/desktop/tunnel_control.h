#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

/// What quitting needs from the VPN service: whether a tunnel is up, and taking it down. Kept small so
/// the window service does not depend on the whole VPN service.
class TunnelControl
{
public:
    virtual ~TunnelControl() = default;
    /// Whether a tunnel is connected right now, or a leak block held for a lost one: either is taken
    /// down before a session ends or the client quits. May throw; the caller treats that as "no".
    virtual QCoro::Task<bool> isConnected() = 0;
    /// Takes the tunnel down. May throw or never finish; the caller bounds the wait.
    virtual QCoro::Task<> disconnect() = 0;
};

/// Stands in until the VPN service is wired in: there is never a tunnel to take down.
class NoTunnelControl : public TunnelControl
{
public:
    QCoro::Task<bool> isConnected() override { co_return false; }
    QCoro::Task<> disconnect() override { co_return; }
};

/// Takes a connected tunnel down and waits for that at most `bound`: quitting, and ending a session,
/// must not hang on a stop the system never answers. Nothing is asked of the system when no tunnel is
/// up (a stop may need the administrator's password). Errors are logged with `context` ("Desktop:
/// disconnect before quitting") and never thrown; the stop still running after the bound finishes on
/// its own. Answers whether the tunnel is known to be down.
QCoro::Task<bool> takeTunnelDownWithin(std::shared_ptr<TunnelControl> tunnel, std::chrono::milliseconds bound,
                                       QString context);
