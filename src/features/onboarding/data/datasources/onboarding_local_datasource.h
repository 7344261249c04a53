#pragma once

#include "core/error/result.h"

#include <QCoro/QCoroTask>

/// The "seen the onboarding" flag, kept in the local store under "onboard".
class OnboardingLocalDatasource
{
public:
    virtual ~OnboardingLocalDatasource() = default;

    /// The stored flag; false when absent. A `LocalDatabaseFailure` when the store cannot be read or
    /// holds something other than a boolean there.
    virtual QCoro::Task<Result<bool>> alreadyOnboarded() = 0;
    /// Stores the flag (the write is started, not awaited: a failed write only means the onboarding is
    /// shown again at the next start) and answers true.
    virtual QCoro::Task<Result<bool>> userIsOnboarded() = 0;
};

class OnboardingLocalDatasourceImpl : public OnboardingLocalDatasource
{
public:
    QCoro::Task<Result<bool>> alreadyOnboarded() override;
    QCoro::Task<Result<bool>> userIsOnboarded() override;
};
