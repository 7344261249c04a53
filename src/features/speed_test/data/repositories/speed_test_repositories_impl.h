/*
 * Declares the data layer's side of the ping contract, with no state.
 */
#pragma once

#include "features/speed_test/domain/repositories/speed_test_repositories.h"

/// Forwards to `sl<SpeedTestRemoteDatasource>()`.
class SpeedTestRepositoriesImpl : public SpeedTestRepositories
{
public:
    QCoro::Task<Result<int>> getPing() override;
};
