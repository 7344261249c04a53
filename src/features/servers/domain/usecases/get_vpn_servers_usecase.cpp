/*
 * Passes the catalogue request to the repository found at call time and hands back its result
 * unchanged.
 */
#include "features/servers/domain/usecases/get_vpn_servers_usecase.h"

#include "core/registry/service_locator.h"
#include "features/servers/domain/repositories/servers_repositories.h"

QCoro::Task<Result<QList<VpnServerEntity>>> GetVpnServersUseCase::call(NoParams)
{
    co_return co_await sl<ServersRepositories>().getVpnServers();
}
