#pragma once

#include "core/services/billing/premium_plan.h"
#include "core/usecase/usecase.h"

#include <QList>

/// The plans on offer (see `PaywallRepositories::loadPlans`), through `sl<PaywallRepositories>()`.
class LoadPaywallUseCase : public UseCase<QList<PremiumPlan>, NoParams>
{
public:
    QCoro::Task<Result<QList<PremiumPlan>>> call(NoParams params) override;
};
