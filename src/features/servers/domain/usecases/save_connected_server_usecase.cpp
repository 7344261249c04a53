#include "save_connected_server_usecase.h"

#include "app/service_locator.h"
#include "features/servers/domain/repositories/servers_repositories.h"

QCoro::Task<Result<bool>> SaveConnectedServerUseCase::call(VpnServerEntity server)
{
    co_return co_await sl<ServersRepositories>().saveConnectedServer(std::move(server));
}
