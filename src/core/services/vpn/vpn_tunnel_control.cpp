#include "core/services/vpn/vpn_tunnel_control.h"

#include "core/services/vpn/vpn_service.h"

VpnTunnelControl::VpnTunnelControl(VpnService *service)
    : m_service(service)
{
}

VpnService &VpnTunnelControl::service() { return m_service ? *m_service : VpnService::instance(); }

QCoro::Task<bool> VpnTunnelControl::isConnected()
{
    const bool connected = co_await service().isConnected();
    // A block without its link still holds the machine's traffic: someone leaving must lift it.
    co_return connected || service().currentStage() == VpnStage::blocked;
}

QCoro::Task<> VpnTunnelControl::disconnect() { co_await service().disconnect(); }
