/*
 * Both use cases look up the repository when called and return its result as it is, so a failure
 * arrives as a value.
 */
#include "features/onboarding/domain/usecases/onboarding_usecases.h"

#include "core/registry/service_locator.h"
#include "features/onboarding/domain/repositories/onboarding_repositories.h"

QCoro::Task<Result<bool>> AlreadyOnboardedUseCase::call(NoParams)
{
    co_return co_await sl<OnboardingRepositories>().alreadyOnboarded();
}

QCoro::Task<Result<bool>> UserOnboardedUseCase::call(NoParams)
{
    co_return co_await sl<OnboardingRepositories>().userIsOnboarded();
}
