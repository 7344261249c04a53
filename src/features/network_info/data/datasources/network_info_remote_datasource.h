#pragma once

#include "core/error/result.h"
#include "features/network_info/domain/entities/network_info_entity.h"

#include <QCoro/QCoroTask>
#include <QString>

/// The public IP-geolocation service: what the internet sees of this connection.
class NetworkInfoRemoteDatasource
{
public:
    virtual ~NetworkInfoRemoteDatasource() = default;
    /// GET "/" of the service through the API client with its absolute address (no bearer token, not
    /// silent). A `Failure` of the client passes unchanged; an unreadable answer is logged "Network Info
    /// Remote DataSource: ..." and becomes an `UnknownFailure` with the error's text.
    virtual QCoro::Task<Result<NetworkInfoEntity>> getNetworkInfo() = 0;
};

class NetworkInfoRemoteDatasourceImpl : public NetworkInfoRemoteDatasource
{
public:
    /// `baseUrl` defaults to the IP-geolocation setting.
    explicit NetworkInfoRemoteDatasourceImpl(QString baseUrl = defaultBaseUrl());
    static QString defaultBaseUrl();
    /// Replaces the default for datasources made from now on (a client started over a stand-in service).
    static void setDefaultBaseUrl(QString baseUrl);

    QCoro::Task<Result<NetworkInfoEntity>> getNetworkInfo() override;

private:
    QString m_baseUrl;
};
