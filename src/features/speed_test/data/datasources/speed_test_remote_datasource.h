#pragma once

#include "core/error/result.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

/// The round trip of the speed test.
class SpeedTestRemoteDatasource
{
public:
    virtual ~SpeedTestRemoteDatasource() = default;
    /// Milliseconds for a HEAD of the connectivity check ("/generate_204"), through the API client with
    /// the absolute address (no bearer token), redirects not followed, 3 s time-outs. A `Failure` of the
    /// client passes unchanged; any other error is logged and becomes an `UnknownFailure`.
    virtual QCoro::Task<Result<int>> getPing() = 0;
};

class SpeedTestRemoteDatasourceImpl : public SpeedTestRemoteDatasource
{
public:
    static constexpr std::chrono::milliseconds PingTimeout{3000};

    /// `baseUrl` defaults to the connectivity-check setting.
    explicit SpeedTestRemoteDatasourceImpl(QString baseUrl = defaultBaseUrl());
    static QString defaultBaseUrl();

    QCoro::Task<Result<int>> getPing() override;

private:
    QString m_baseUrl;
};
