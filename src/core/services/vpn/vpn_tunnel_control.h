#pragma once

#include "core/services/desktop/tunnel_control.h"

class VpnService;

/// What the window service needs on quit, answered by the VPN service.
class VpnTunnelControl : public TunnelControl
{
public:
    /// Over `service`; without one, over `VpnService::instance()`, looked up only when first asked.
    explicit VpnTunnelControl(VpnService *service = nullptr);

    /// The engine's test of whether the tunnel link exists.
    QCoro::Task<bool> isConnected() override;
    /// The service's `disconnect`: the engine's stop, then the release at the panel.
    QCoro::Task<> disconnect() override;

private:
    VpnService &service();

    VpnService *m_service;
};
