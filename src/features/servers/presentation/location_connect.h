#pragma once

#include <chrono>

class HomeBloc;
class ServersBloc;
class VpnServerEntity;

/// A tap on a location in a list (the servers screen, the desktop locations panel): switch the tunnel
/// to it. No disclosure sheet and no look at the current stage: it always disconnects first and
/// connects a second later.
namespace LocationConnect {

/// Between the disconnect and the connect of a location switch.
inline constexpr std::chrono::milliseconds ConnectDelay{1000};

/// A locked location opens the premium gate ("server_lock") and nothing else; answers false. Otherwise
/// sends `SelectServer` and `SaveConnectedServer` to `servers` and `DisconnectVpn` to `home`, and
/// `ConnectVpn` with the location to `home` `ConnectDelay` later whatever happens meanwhile (the
/// screen that was tapped may be gone by then); answers true. Two taps within the delay send two
/// disconnects and two delayed connects.
bool connectTo(const VpnServerEntity &server, ServersBloc &servers, HomeBloc &home);

} // namespace LocationConnect
