#pragma once

#include "core/usecase/usecase.h"

/// The round-trip time in milliseconds, through `sl<SpeedTestRepositories>()`; never throws.
class GetPingUseCase : public UseCase<int, NoParams>
{
public:
    QCoro::Task<Result<int>> call(NoParams params) override;
};
