/*
 * Passes the request for a recommended server to the repository, looked up at each call, and
 * returns its result unchanged.
 */
#include "features/servers/domain/usecases/get_recommended_server_usecase.h"

#include "core/registry/service_locator.h"
#include "features/servers/domain/repositories/servers_repositories.h"

QCoro::Task<Result<std::optional<VpnServerEntity>>> GetRecommendedServerUseCase::call(NoParams)
{
    co_return co_await sl<ServersRepositories>().getRecommendedServer();
}
