#include "features/servers/presentation/servers_screen.h"

#include "core/navigation/navigator.h"
#include "features/home/presentation/home_bloc.h"
#include "features/servers/presentation/location_connect.h"
#include "features/servers/presentation/server_list_model.h"
#include "features/servers/presentation/servers_bloc.h"

ServersScreen::ServersScreen(QObject *parent)
    : ServersScreen(ServersBloc::instance(), HomeBloc::instance(), parent)
{
}

ServersScreen::ServersScreen(ServersBloc &servers, HomeBloc &home, QObject *parent)
    : QObject(parent)
    , m_servers(servers)
    , m_home(home)
    , m_model(new ServerListModel(servers, this))
{
    connect(&m_servers, &ServersBloc::stateChanged, this, &ServersScreen::changed);
    const std::optional<QList<VpnServerEntity>> &catalogue = m_servers.state().vpnServers;
    if (!catalogue || catalogue->isEmpty())
        m_servers.add(GetVpnServers{});
}

QAbstractItemModel *ServersScreen::servers() const { return m_model; }

bool ServersScreen::loading() const { return m_servers.listLoading(); }

bool ServersScreen::empty() const
{
    return m_servers.state().status == Status::Success && m_model->rowCount() == 0;
}

bool ServersScreen::failed() const { return m_servers.listFailed(); }

QString ServersScreen::errorMessage() const { return m_servers.errorText(); }

void ServersScreen::refresh() { m_servers.add(GetVpnServers{}); }

void ServersScreen::connectTo(const QVariant &server)
{
    const std::optional<VpnServerEntity> entity = ServersBloc::serverOf(server);
    if (!entity || !LocationConnect::connectTo(*entity, m_servers, m_home))
        return;
    rootNavigator().pop();
}
