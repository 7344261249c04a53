#pragma once

#include "catalogue.h"

#include <QString>
#include <QStringList>

/// Names and addresses of the exit lab, shared by the panel (which writes them into configurations) and
/// the keeper (which builds them). Everything lives in 10.77.0.0/16:
/// - 10.77.0.1: the service address. Inside each exit namespace it is local and answered by that exit's
///   service; on the host it routes (10.77.0.0/24) to the "home" namespace, whose service answers with
///   the host's own view. A tunnel's AllowedIPs hold 10.77.0.1/32, more specific than the host route,
///   so with the tunnel up the same address reaches the exit instead.
/// - 10.77.(10+i).0/24: exit i's tunnel network (the exit is .1, devices .2–.254).
/// - 10.77.(100+i).0/30: the veth link to exit i (host .1, exit .2 — the exit's public address and
///   WireGuard endpoint, outside every AllowedIPs so the tunnel never carries its own packets).
/// - 10.77.250.0/30: the veth link to the home namespace.
/// The host's own traffic never enters a tunnel: nothing outside the lab is in any AllowedIPs.
namespace LabLayout {

inline constexpr const char *ServiceAddress = "10.77.0.1";
inline constexpr const char *HostRoute = "10.77.0.0/24";
inline constexpr const char *HomeHostAddress = "10.77.250.1";
inline constexpr const char *HomeAddress = "10.77.250.2";
inline constexpr int WireGuardPort = 51820;

QString namespaceName(const QString &prefix, const QString &code);
QString hostLink(const QString &prefix, const QString &code);
QString innerLink(const QString &prefix, const QString &code);
QString wireGuardLink(const QString &prefix, const QString &code);

/// The exit's address on its veth link, which is also its public address and endpoint host.
QString exitAddress(const Location &location);
QString exitHostAddress(const Location &location);
/// "10.77.(10+i)": the tunnel network without its last part.
QString tunnelNetworkBase(const Location &location);
/// The exit's own address in its tunnel network (x.x.x.1).
QString exitTunnelAddress(const Location &location);
/// "host:port" of the exit's WireGuard server.
QString endpoint(const Location &location);
/// What a device's tunnel to this exit may carry: the service address and the exit's tunnel network.
QStringList allowedIps(const Location &location);
/// Whether `address` is a device address (.2–.254) of this exit's tunnel network.
bool isDeviceAddress(const Location &location, const QString &address);

} // namespace LabLayout
