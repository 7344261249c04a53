#pragma once

#include "core/error/result.h"
#include "core/models/vpn_server_entity.h"
#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

/// The panel's catalogue, with an entity-tag-validated copy in the local store ("servers",
/// "serversEtag") that also stands in when the panel cannot be reached.
class ServersRemoteDatasource
{
public:
    virtual ~ServersRemoteDatasource() = default;

    /// The catalogue in the panel's order, possibly empty. On 304 the local copy (whatever it holds); on
    /// an API client failure the local copy when it is not empty, else that failure; an `UnknownFailure`
    /// for anything else (a malformed answer, a store error), without consulting the local copy.
    virtual QCoro::Task<Result<QList<VpnServerEntity>>> getVpnServers() = 0;

    /// The panel's recommended location, or none when it recommends nothing (an empty object, or
    /// anything that is not an object). Not cached.
    virtual QCoro::Task<Result<std::optional<VpnServerEntity>>> getRecommendedServer() = 0;
};

class ServersRemoteDatasourceImpl : public ServersRemoteDatasource
{
public:
    QCoro::Task<Result<QList<VpnServerEntity>>> getVpnServers() override;
    QCoro::Task<Result<std::optional<VpnServerEntity>>> getRecommendedServer() override;

    /// Every object of the answer's envelope list, read as a server record in order (other elements
    /// are skipped). Throws `VpnServerFormatError` when one record cannot be read.
    static QList<VpnServerEntity> readServerList(const Json &body);
    /// The written form of `servers` as JSON text, as kept under "servers".
    static QString cacheText(const QList<VpnServerEntity> &servers);

private:
    /// The local copy: the stored list, or empty when it is absent or damaged ("bad cache").
    QList<VpnServerEntity> _cachedServers();
};
