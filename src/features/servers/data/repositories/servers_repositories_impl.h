#pragma once

#include "features/servers/domain/repositories/servers_repositories.h"

/// Forwards each operation unchanged to the data source registered for it.
class ServersRepositoriesImpl : public ServersRepositories
{
public:
    QCoro::Task<Result<QList<VpnServerEntity>>> getVpnServers() override;
    QCoro::Task<Result<std::optional<VpnServerEntity>>> getRecommendedServer() override;
    QCoro::Task<Result<std::optional<VpnServerEntity>>> getConnectedServer() override;
    QCoro::Task<Result<bool>> saveConnectedServer(VpnServerEntity server) override;
};
