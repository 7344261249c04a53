#pragma once

#include "core/error/result.h"
#include "core/models/vpn_server_entity.h"

#include <QCoro/QCoroTask>

#include <optional>

/// The location the user last connected to, kept in the local store under "server".
class ServersLocalDatasource
{
public:
    virtual ~ServersLocalDatasource() = default;

    /// The remembered location, or none when nothing was remembered. An `UnknownFailure` when the
    /// stored text cannot be read (the stored text is left as it is).
    virtual QCoro::Task<Result<std::optional<VpnServerEntity>>> getConnectedServer() = 0;

    /// Remembers `server` (its written form as JSON text) and answers true once the write is durable;
    /// an `UnknownFailure` when the store write fails.
    virtual QCoro::Task<Result<bool>> saveConnectedServer(VpnServerEntity server) = 0;
};

class ServersLocalDatasourceImpl : public ServersLocalDatasource
{
public:
    QCoro::Task<Result<std::optional<VpnServerEntity>>> getConnectedServer() override;
    QCoro::Task<Result<bool>> saveConnectedServer(VpnServerEntity server) override;
};
