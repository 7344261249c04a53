#pragma once

#include "core/usecase/usecase.h"
#include "features/paywall/domain/usecases/plan_params.h"

/// Starts the web checkout for a plan and coupon: true when the payment page opened, false when the
/// browser would not open it, or the failure to create the order (`Failure` as is, other errors
/// `UnknownFailure`).
class PurchasePlanUseCase : public UseCase<bool, PlanParams>
{
public:
    QCoro::Task<Result<bool>> call(PlanParams params) override;
};
