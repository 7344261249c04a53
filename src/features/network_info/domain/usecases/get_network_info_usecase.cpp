/*
 * Hands the request to the repository registered in the service locator and returns its `Result`
 * unchanged.
 */
#include "features/network_info/domain/usecases/get_network_info_usecase.h"

#include "core/registry/service_locator.h"
#include "features/network_info/domain/repositories/network_info_repositories.h"

QCoro::Task<Result<NetworkInfoEntity>> GetNetworkInfoUseCase::call(NoParams)
{
    co_return co_await sl<NetworkInfoRepositories>().getNetworkInfo();
}
