/*
 * Reads the selected server from `m_servers` at each call and supplies defaults when there is
 * none. Nothing is cached, so forwarding `stateChanged` as `changed` is all that keeps the pill
 * current.
 */
#include "features/home/presentation/selected_location.h"

#include "features/servers/presentation/servers_bloc.h"

SelectedLocation::SelectedLocation(QObject *parent)
    : SelectedLocation(ServersBloc::instance(), parent)
{
}

SelectedLocation::SelectedLocation(ServersBloc &servers, QObject *parent)
    : QObject(parent)
    , m_servers(servers)
{
    connect(&m_servers, &ServersBloc::stateChanged, this, &SelectedLocation::changed);
}

QString SelectedLocation::flagAsset() const
{
    const std::optional<VpnServerEntity> &server = m_servers.state().selectedServer;
    return server ? server->flagAsset() : QStringLiteral("assets/flags/au.png");
}

QString SelectedLocation::flagFallback() const
{
    const std::optional<VpnServerEntity> &server = m_servers.state().selectedServer;
    // Empty both without a selection and for a server without a flag value, so the caller cannot
    // tell the two apart.
    return server ? server->flag().value_or(QString()) : QString();
}

QString SelectedLocation::title() const
{
    const std::optional<VpnServerEntity> &server = m_servers.state().selectedServer;
    return server && !server->name().isEmpty() ? server->name() : QStringLiteral("Fastest available");
}

bool SelectedLocation::locked() const
{
    const std::optional<VpnServerEntity> &server = m_servers.state().selectedServer;
    // No selection counts as unlocked.
    return server && server->locked();
}
