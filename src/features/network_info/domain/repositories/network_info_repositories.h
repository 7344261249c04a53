#pragma once

#include "core/error/result.h"
#include "features/network_info/domain/entities/network_info_entity.h"

#include <QCoro/QCoroTask>

/// The public network information, as the use case sees it.
class NetworkInfoRepositories
{
public:
    virtual ~NetworkInfoRepositories() = default;
    /// See `NetworkInfoRemoteDatasource::getNetworkInfo`.
    virtual QCoro::Task<Result<NetworkInfoEntity>> getNetworkInfo() = 0;
};
