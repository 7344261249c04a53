#pragma once

#include "core/usecase/usecase.h"

/// Settles a pending web order and re-reads the profile; true once done. Every error, failures
/// included, becomes an `UnknownFailure` with its text.
class RestorePurchasesUseCase : public UseCase<bool, NoParams>
{
public:
    QCoro::Task<Result<bool>> call(NoParams params) override;
};
