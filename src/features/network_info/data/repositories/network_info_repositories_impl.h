/*
 * Implements the domain's repository interface without any state, keeping the datasource out of
 * the domain's headers.
 */
#pragma once

#include "features/network_info/domain/repositories/network_info_repositories.h"

/// Forwards to `sl<NetworkInfoRemoteDatasource>()`.
class NetworkInfoRepositoriesImpl : public NetworkInfoRepositories
{
public:
    QCoro::Task<Result<NetworkInfoEntity>> getNetworkInfo() override;
};
