/*
 * Puts the local data source behind the interface the use cases know, holding no state itself.
 */
#pragma once

#include "features/onboarding/domain/repositories/onboarding_repositories.h"

/// Forwards to `sl<OnboardingLocalDatasource>()`.
class OnboardingRepositoriesImpl : public OnboardingRepositories
{
public:
    QCoro::Task<Result<bool>> alreadyOnboarded() override;
    QCoro::Task<Result<bool>> userIsOnboarded() override;
};
