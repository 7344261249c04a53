/*
 * Looks up the datasource in the service locator on each call and passes its result on unchanged.
 */
#include "features/speed_test/data/repositories/speed_test_repositories_impl.h"

#include "core/registry/service_locator.h"
#include "features/speed_test/data/datasources/speed_test_remote_datasource.h"

QCoro::Task<Result<int>> SpeedTestRepositoriesImpl::getPing()
{
    co_return co_await sl<SpeedTestRemoteDatasource>().getPing();
}
