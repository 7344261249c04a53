/*
 * Moves the plan and coupon into the repository's checkout and turns what it throws into a failed
 * result.
 */
#include "features/paywall/domain/usecases/purchase_plan_usecase.h"

#include "core/registry/service_locator.h"
#include "features/paywall/domain/repositories/paywall_repositories.h"

QCoro::Task<Result<bool>> PurchasePlanUseCase::call(PlanParams params)
{
    try {
        co_return co_await sl<PaywallRepositories>().purchase(std::move(params.plan),
                                                              std::move(params.couponCode));
    } catch (const Failure &failure) {
        // Handled apart from other exceptions, of which only the text is kept.
        co_return failure;
    } catch (const std::exception &error) {
        co_return UnknownFailure(QString::fromUtf8(error.what()));
    }
}
