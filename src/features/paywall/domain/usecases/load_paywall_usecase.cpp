/*
 * Looks up the repository at call time and returns its plans or its failure unchanged.
 */
#include "features/paywall/domain/usecases/load_paywall_usecase.h"

#include "core/registry/service_locator.h"
#include "features/paywall/domain/repositories/paywall_repositories.h"

QCoro::Task<Result<QList<PremiumPlan>>> LoadPaywallUseCase::call(NoParams)
{
    co_return co_await sl<PaywallRepositories>().loadPlans();
}
