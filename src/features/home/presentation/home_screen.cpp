/*
 * Both actions are sent from the constructor and neither controller is stored, so the object holds
 * no state of its own.
 */
#include "features/home/presentation/home_screen.h"

#include "features/home/presentation/home_bloc.h"
#include "features/servers/presentation/servers_bloc.h"

HomeScreen::HomeScreen(QObject *parent)
    : HomeScreen(HomeBloc::instance(), ServersBloc::instance(), parent)
{
}

HomeScreen::HomeScreen(HomeBloc &home, ServersBloc &servers, QObject *parent)
    : QObject(parent)
{
    // With both present, a later mount reuses the loaded list.
    if (!servers.state().selectedServer || !servers.state().vpnServers)
        servers.add(GetVpnServers{});
    home.add(StartVpnTracking{});
}
