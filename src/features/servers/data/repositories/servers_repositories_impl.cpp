/*
 * Joins the domain layer to the two data sources: the catalogue and the recommendation go to the
 * remote one, the remembered server to the local one. Results and failures pass through unchanged.
 * The data source is looked up in the service locator at each call, so it must be registered
 * before the first call, not before this object is built.
 */
#include "features/servers/data/repositories/servers_repositories_impl.h"

#include "core/registry/service_locator.h"
#include "features/servers/data/datasources/servers_local_datasource.h"
#include "features/servers/data/datasources/servers_remote_datasource.h"

QCoro::Task<Result<QList<VpnServerEntity>>> ServersRepositoriesImpl::getVpnServers()
{
    co_return co_await sl<ServersRemoteDatasource>().getVpnServers();
}

QCoro::Task<Result<std::optional<VpnServerEntity>>> ServersRepositoriesImpl::getRecommendedServer()
{
    co_return co_await sl<ServersRemoteDatasource>().getRecommendedServer();
}

QCoro::Task<Result<std::optional<VpnServerEntity>>> ServersRepositoriesImpl::getConnectedServer()
{
    co_return co_await sl<ServersLocalDatasource>().getConnectedServer();
}

QCoro::Task<Result<bool>> ServersRepositoriesImpl::saveConnectedServer(VpnServerEntity server)
{
    // `server` is this coroutine's own copy and is not used again, so it can be moved on.
    co_return co_await sl<ServersLocalDatasource>().saveConnectedServer(std::move(server));
}
