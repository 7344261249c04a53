/*
 * Passes both flag calls to the local data source, looked up in the service locator at each call,
 * and hands its result back unchanged.
 */
#include "features/onboarding/data/repositories/onboarding_repositories_impl.h"

#include "core/registry/service_locator.h"
#include "features/onboarding/data/datasources/onboarding_local_datasource.h"

QCoro::Task<Result<bool>> OnboardingRepositoriesImpl::alreadyOnboarded()
{
    co_return co_await sl<OnboardingLocalDatasource>().alreadyOnboarded();
}

QCoro::Task<Result<bool>> OnboardingRepositoriesImpl::userIsOnboarded()
{
    co_return co_await sl<OnboardingLocalDatasource>().userIsOnboarded();
}
