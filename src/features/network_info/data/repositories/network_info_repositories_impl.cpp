/*
 * Looks up the datasource in the service locator at each call and passes its `Result` on
 * unchanged.
 */
#include "features/network_info/data/repositories/network_info_repositories_impl.h"

#include "core/registry/service_locator.h"
#include "features/network_info/data/datasources/network_info_remote_datasource.h"

QCoro::Task<Result<NetworkInfoEntity>> NetworkInfoRepositoriesImpl::getNetworkInfo()
{
    co_return co_await sl<NetworkInfoRemoteDatasource>().getNetworkInfo();
}
