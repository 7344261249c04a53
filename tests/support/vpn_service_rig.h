#pragma once

#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "core/services/vpn/device_stats.h"
#include "core/services/vpn/tunnel_api.h"
#include "core/services/vpn/vpn_service.h"
#include "core/services/vpn/wireguard_engine.h"
#include "support/fake_tunnel_backend.h"
#include "support/manual_vpn_clock.h"

/// A VPN service over a scripted backend (behind the real engine adapter), a hand-moved clock, a
/// statistics channel and the real tunnel API over the panel client the test registered as
/// `sl<ApiClient>()` (pointed at its fake panel).
template<class Service = VpnService> struct VpnServiceRig
{
    explicit VpnServiceRig(const QString &statsChannel)
        : stats(statsChannel)
        , service(engine, api, stats, clock)
    {
    }

    FakeTunnelBackend backend;
    WireGuardEngine engine{backend};
    ManualVpnClock clock;
    TunnelApi api{sl<ApiClient>()};
    DeviceStats stats;
    Service service;
};
