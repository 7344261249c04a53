#include "features/servers/presentation/location_connect.h"

#include "features/home/presentation/home_bloc.h"
#include "features/paywall/presentation/premium_gate.h"
#include "features/servers/presentation/servers_bloc.h"

#include <QTimer>

bool LocationConnect::connectTo(const VpnServerEntity &server, ServersBloc &servers, HomeBloc &home)
{
    if (server.locked()) {
        PremiumGate::show(PaywallSource::ServerLock);
        return false;
    }
    servers.add(SelectServer{server});
    servers.add(SaveConnectedServer{server});
    home.add(DisconnectVpn{});
    // Tied to the home controller, which outlives every screen, so the connect survives the tapped page.
    QTimer::singleShot(ConnectDelay, &home, [&home, server] { home.add(ConnectVpn{server}); });
    return true;
}
