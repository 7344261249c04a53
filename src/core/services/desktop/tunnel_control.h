#pragma once

#include <QCoro/QCoroTask>

/// What quitting needs from the VPN service: whether a tunnel is up, and taking it down. Kept small so
/// the window service does not depend on the whole VPN service.
class TunnelControl
{
public:
    virtual ~TunnelControl() = default;
    /// Whether a tunnel is connected right now. May throw; the caller treats that as "no".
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
