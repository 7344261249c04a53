#pragma once

#include "core/error/result.h"

#include <QCoro/QCoroTask>

/// The onboarding flag, as the use cases see it.
class OnboardingRepositories
{
public:
    virtual ~OnboardingRepositories() = default;
    /// Whether the user has seen the onboarding (false when never recorded).
    virtual QCoro::Task<Result<bool>> alreadyOnboarded() = 0;
    /// Records that the user has seen it; answers true.
    virtual QCoro::Task<Result<bool>> userIsOnboarded() = 0;
};
