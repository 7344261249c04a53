#pragma once

#include "core/error/result.h"
#include "core/models/vpn_server_entity.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

/// The catalogue's four data operations, as the use cases see them.
class ServersRepositories
{
public:
    virtual ~ServersRepositories() = default;
    /// See `ServersRemoteDatasource::getVpnServers`.
    virtual QCoro::Task<Result<QList<VpnServerEntity>>> getVpnServers() = 0;
    /// See `ServersRemoteDatasource::getRecommendedServer`.
    virtual QCoro::Task<Result<std::optional<VpnServerEntity>>> getRecommendedServer() = 0;
    /// See `ServersLocalDatasource::getConnectedServer`.
    virtual QCoro::Task<Result<std::optional<VpnServerEntity>>> getConnectedServer() = 0;
    /// See `ServersLocalDatasource::saveConnectedServer`.
    virtual QCoro::Task<Result<bool>> saveConnectedServer(VpnServerEntity server) = 0;
};
