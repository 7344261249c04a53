#pragma once

#include "core/models/vpn_server_entity.h"

#include <QList>

#include <variant>

/// Loads (or reloads) the catalogue.
struct GetVpnServers
{};

/// Chooses the default location when none is selected: the panel's recommendation, otherwise the first
/// of `servers` in catalogue order.
struct DefaultServer
{
    QList<VpnServerEntity> servers;
};

/// The user picked a location.
struct SelectServer
{
    VpnServerEntity server;
};

/// Remembers the location a connect uses.
struct SaveConnectedServer
{
    VpnServerEntity server;
};

/// With the tunnel up, restores the location it was opened for.
struct GetConnectedServer
{};

using ServersEvent =
    std::variant<GetVpnServers, DefaultServer, SelectServer, SaveConnectedServer, GetConnectedServer>;
