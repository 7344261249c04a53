/*
 * Hands the server to the repository to be remembered, moving its own copy along, and returns the
 * result unchanged.
 */
#include "features/servers/domain/usecases/save_connected_server_usecase.h"

#include "core/registry/service_locator.h"
#include "features/servers/domain/repositories/servers_repositories.h"

QCoro::Task<Result<bool>> SaveConnectedServerUseCase::call(VpnServerEntity server)
{
    co_return co_await sl<ServersRepositories>().saveConnectedServer(std::move(server));
}
