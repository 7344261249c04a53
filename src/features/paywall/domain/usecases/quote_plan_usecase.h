#pragma once

#include "core/services/billing/billing_quote.h"
#include "core/usecase/usecase.h"
#include "features/paywall/domain/usecases/plan_params.h"

/// The panel's quote for a plan and coupon, through `sl<PaywallRepositories>()`. Anything the
/// repository lets escape becomes a failure (`Failure` as is, other errors `UnknownFailure`).
class QuotePlanUseCase : public UseCase<BillingQuote, PlanParams>
{
public:
    QCoro::Task<Result<BillingQuote>> call(PlanParams params) override;
};
