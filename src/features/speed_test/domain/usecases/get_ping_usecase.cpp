/*
 * Looks up the repository on each call and returns its result as is, ignoring the parameter.
 */
#include "features/speed_test/domain/usecases/get_ping_usecase.h"

#include "core/registry/service_locator.h"
#include "features/speed_test/domain/repositories/speed_test_repositories.h"

QCoro::Task<Result<int>> GetPingUseCase::call(NoParams)
{
    co_return co_await sl<SpeedTestRepositories>().getPing();
}
