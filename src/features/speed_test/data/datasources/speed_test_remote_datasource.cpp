/*
 * Times one HEAD request against a base address and reports the outcome as a `Result` rather than
 * letting the client's errors escape as exceptions.
 */
#include "features/speed_test/data/datasources/speed_test_remote_datasource.h"

#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "features/speed_test/speed_test_log.h"
#include "quorvel/settings.h"

#include <QElapsedTimer>

SpeedTestRemoteDatasourceImpl::SpeedTestRemoteDatasourceImpl(QString baseUrl)
    : m_baseUrl(std::move(baseUrl))
{
    // Drops each trailing slash, so "host//" joined with "/generate_204" has one slash between
    // them.
    while (m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl.chop(1);
}

QString SpeedTestRemoteDatasourceImpl::defaultBaseUrl()
{
    return QString::fromUtf8(Settings::connectivityCheckUrl);
}

QCoro::Task<Result<int>> SpeedTestRemoteDatasourceImpl::getPing()
{
    try {
        ApiOptions options;
        options.timeout = PingTimeout;
        const QString url = m_baseUrl + QStringLiteral("/generate_204");
        QElapsedTimer stopwatch;
        // Started right before the awaited call, so the figure covers all the client does for it,
        // not only time on the wire.
        stopwatch.start();
        co_await sl<ApiClient>().head(url, options);
        co_return int(stopwatch.elapsed());
    } catch (const Failure &failure) {
        co_return failure;
    } catch (const std::exception &error) {
        qCWarning(lcSpeedTest) << "Speed Test Remote DataSource:" << error.what();
        co_return UnknownFailure(QString::fromUtf8(error.what()));
    }
}
