#pragma once

#include "core/error/result.h"

#include <QCoro/QCoroTask>

/// The speed test's round trip, as the use case sees it.
class SpeedTestRepositories
{
public:
    virtual ~SpeedTestRepositories() = default;
    /// See `SpeedTestRemoteDatasource::getPing`.
    virtual QCoro::Task<Result<int>> getPing() = 0;
};
