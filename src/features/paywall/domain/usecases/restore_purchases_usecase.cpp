/*
 * Runs the repository's restore, which returns nothing, and reports its normal end as true.
 */
#include "features/paywall/domain/usecases/restore_purchases_usecase.h"

#include "core/registry/service_locator.h"
#include "features/paywall/domain/repositories/paywall_repositories.h"

QCoro::Task<Result<bool>> RestorePurchasesUseCase::call(NoParams)
{
    try {
        co_await sl<PaywallRepositories>().restorePurchases();
        co_return true;
    } catch (const Failure &failure) {
        // Rewrapped with the message alone, so callers cannot tell the kinds of failure apart.
        co_return UnknownFailure(failure.message());
    } catch (const std::exception &error) {
        co_return UnknownFailure(QString::fromUtf8(error.what()));
    }
}
