#pragma once

#include "core/usecase/usecase.h"

/// Whether the user has seen the onboarding. Forwards to `sl<OnboardingRepositories>()`.
class AlreadyOnboardedUseCase : public UseCase<bool, NoParams>
{
public:
    QCoro::Task<Result<bool>> call(NoParams params = {}) override;
};

/// Records that the user has seen the onboarding. Forwards to `sl<OnboardingRepositories>()`.
class UserOnboardedUseCase : public UseCase<bool, NoParams>
{
public:
    QCoro::Task<Result<bool>> call(NoParams params = {}) override;
};
