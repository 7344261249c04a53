/*
 * Chains models over one controller: the full list feeds both the search and the top section, so a
 * query narrows the first and leaves the second whole. The status getters read the controller
 * live, and `changed` tells QML to ask again. A retry goes out as an event and comes back as a
 * state change.
 */
#include "features/home/presentation/locations_panel.h"

#include "features/home/presentation/connect_flow.h"
#include "features/servers/presentation/server_list_model.h"
#include "features/servers/presentation/server_search_model.h"
#include "features/servers/presentation/servers_bloc.h"
#include "features/servers/presentation/top_locations_model.h"

LocationsPanel::LocationsPanel(QObject *parent)
    : LocationsPanel(ServersBloc::instance(), ConnectFlow::instance(), parent)
{
}

// The full list is built first because the other two models take it. Starting from the
// controller's current status lets a panel opened during a load still notice its end.
LocationsPanel::LocationsPanel(ServersBloc &servers, LocationSwitch &locations, QObject *parent)
    : QObject(parent)
    , m_servers(servers)
    , m_locations(locations)
    , m_all(new ServerListModel(servers, this))
    , m_search(new ServerSearchModel(*m_all, this))
    , m_top(new TopLocationsModel(*m_all, this))
    , m_lastStatus(servers.state().status)
{
    connect(&m_servers, &ServersBloc::stateChanged, this, &LocationsPanel::onServersState);
    connect(m_search, &ServerSearchModel::countChanged, this, &LocationsPanel::changed);
    connect(m_search, &ServerSearchModel::queryChanged, this, &LocationsPanel::queryChanged);
    // `showsTopLocations` depends on the query too, which can change without altering the match
    // count.
    connect(m_search, &ServerSearchModel::queryChanged, this, &LocationsPanel::changed);
}

LocationsPanel::~LocationsPanel() = default;

QString LocationsPanel::query() const { return m_search->query(); }

void LocationsPanel::setQuery(const QString &text) { m_search->setQuery(text); }

QAbstractItemModel *LocationsPanel::locations() const { return m_search; }

QAbstractItemModel *LocationsPanel::topLocations() const { return m_top; }

bool LocationsPanel::loading() const { return m_servers.listLoading(); }

bool LocationsPanel::failed() const { return m_servers.listFailed(); }

QString LocationsPanel::errorMessage() const { return m_servers.errorText(); }

bool LocationsPanel::noResults() const
{
    return m_servers.state().status == Status::Success && m_search->count() == 0;
}

bool LocationsPanel::showsTopLocations() const
{
    return m_servers.state().status == Status::Success && m_search->query().isEmpty()
           && m_search->count() > 0;
}

void LocationsPanel::retry() { m_servers.add(GetVpnServers{}); }

void LocationsPanel::connectTo(const QVariant &server)
{
    // A value that holds no location is ignored.
    if (const std::optional<VpnServerEntity> entity = ServersBloc::serverOf(server))
        m_locations.switchTo(*entity);
}

void LocationsPanel::onServersState()
{
    const ServersState &state = m_servers.state();
    // Compared before the stored status is overwritten. Loading to success counts as a finished
    // load; success to success, as when only the selection changes, does not ask for a default
    // again.
    const bool loadFinished = m_lastStatus == Status::Loading && state.status == Status::Success;
    m_lastStatus = state.status;
    Q_EMIT changed();
    if (loadFinished && !state.selectedServer)
        m_servers.add(DefaultServer{state.vpnServers.value_or(QList<VpnServerEntity>())});
}
