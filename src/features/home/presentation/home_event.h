#pragma once

#include "core/models/vpn_server_entity.h"
#include "core/services/vpn/tunnel_backend.h"
#include "core/services/vpn/vpn_stage.h"
#include "core/services/vpn/vpn_status.h"

#include <optional>
#include <variant>

/// Starts following the VPN service's streams (once) and asks whether the tunnel is up (every time).
struct StartVpnTracking
{
    friend bool operator==(const StartVpnTracking &, const StartVpnTracking &) = default;
};

/// Asks the VPN service whether the tunnel is up.
struct VpnConnectionStatus
{
    friend bool operator==(const VpnConnectionStatus &, const VpnConnectionStatus &) = default;
};

/// A status snapshot from the VPN service.
struct TrackVpnStatus
{
    VpnStatus status;
    friend bool operator==(const TrackVpnStatus &, const TrackVpnStatus &) = default;
};

/// A stage from the VPN service.
struct TrackVpnStage
{
    VpnStage stage = VpnStage::disconnected;
    friend bool operator==(const TrackVpnStage &, const TrackVpnStage &) = default;
};

/// Connect to `server`, or to the panel's choice without one.
struct ConnectVpn
{
    std::optional<VpnServerEntity> server;
    /// Equal when both name the same location id, or both name none.
    friend bool operator==(const ConnectVpn &a, const ConnectVpn &b)
    {
        if (a.server.has_value() != b.server.has_value())
            return false;
        return !a.server || a.server->id() == b.server->id();
    }
};

/// Take the tunnel down.
struct DisconnectVpn
{
    /// A location switch keeps the leak block between its stop and its connect; a user's disconnect
    /// lifts it.
    TunnelStop how = TunnelStop::LiftBlock;
    friend bool operator==(const DisconnectVpn &, const DisconnectVpn &) = default;
};

/// The panel ended the session and the link is down; `message` says so.
struct TrackVpnSessionEnded
{
    QString message;
    friend bool operator==(const TrackVpnSessionEnded &, const TrackVpnSessionEnded &) = default;
};

using HomeEvent = std::variant<StartVpnTracking, VpnConnectionStatus, TrackVpnStatus, TrackVpnStage,
                               ConnectVpn, DisconnectVpn, TrackVpnSessionEnded>;
