/*
 * Keeps no copy of the state: each getter reads the controller or the list model, and stateChanged
 * is passed on as changed so that QML reads them again.
 */
#include "features/servers/presentation/servers_screen.h"

#include "core/navigation/navigator.h"
#include "core/services/vpn/location_switch.h"
#include "features/servers/presentation/server_list_model.h"
#include "features/servers/presentation/servers_bloc.h"

ServersScreen::ServersScreen(QObject *parent)
    : ServersScreen(ServersBloc::instance(), locationSwitch(), parent)
{
}

ServersScreen::ServersScreen(ServersBloc &servers, LocationSwitch &locations, QObject *parent)
    : QObject(parent)
    , m_servers(servers)
    , m_locations(locations)
    , m_model(new ServerListModel(servers, this))
{
    // The model, built first, connected to stateChanged earlier, so its rows are up to date before
    // changed makes QML read empty.
    connect(&m_servers, &ServersBloc::stateChanged, this, &ServersScreen::changed);
    const std::optional<QList<VpnServerEntity>> &catalogue = m_servers.state().vpnServers;
    if (!catalogue || catalogue->isEmpty())
        m_servers.add(GetVpnServers{});
}

QAbstractItemModel *ServersScreen::servers() const { return m_model; }

bool ServersScreen::loading() const { return m_servers.listLoading(); }

bool ServersScreen::empty() const
{
    // The status counts too, since there are no rows before the first load or after it fails
    // either.
    return m_servers.state().status == Status::Success && m_model->rowCount() == 0;
}

bool ServersScreen::failed() const { return m_servers.listFailed(); }

QString ServersScreen::errorMessage() const { return m_servers.errorText(); }

void ServersScreen::refresh() { m_servers.add(GetVpnServers{}); }

void ServersScreen::connectTo(const QVariant &server)
{
    const std::optional<VpnServerEntity> entity = ServersBloc::serverOf(server);
    // A value that holds no location, or a refused switch, leaves the page open.
    if (!entity || !m_locations.switchTo(*entity))
        return;
    rootNavigator().pop();
}
