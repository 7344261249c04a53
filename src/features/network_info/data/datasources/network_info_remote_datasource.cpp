/*
 * Fetches the lookup through the registered `ApiClient` and turns the answer into an entity by way
 * of `NetworkInfoModel`. A `Failure` or standard exception thrown on the way ends here as a failed
 * `Result`.
 */
#include "features/network_info/data/datasources/network_info_remote_datasource.h"

#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "features/network_info/data/models/network_info_model.h"
#include "features/network_info/network_info_log.h"
#include "quorvel/settings.h"

NetworkInfoRemoteDatasourceImpl::NetworkInfoRemoteDatasourceImpl(QString baseUrl)
    : m_baseUrl(std::move(baseUrl))
{
    // The request adds its own slash, so a base ending in "//" loses both and the final address
    // ends in exactly one.
    while (m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl.chop(1);
}

namespace {

QString &defaultBaseUrlSlot()
{
    static QString url = QString::fromUtf8(Settings::ipGeolocationUrl);
    return url;
}

} // namespace

QString NetworkInfoRemoteDatasourceImpl::defaultBaseUrl() { return defaultBaseUrlSlot(); }

void NetworkInfoRemoteDatasourceImpl::setDefaultBaseUrl(QString baseUrl)
{
    defaultBaseUrlSlot() = std::move(baseUrl);
}

QCoro::Task<Result<NetworkInfoEntity>> NetworkInfoRemoteDatasourceImpl::getNetworkInfo()
{
    try {
        const QString url = m_baseUrl + QLatin1Char('/');
        const ApiResponse response = co_await sl<ApiClient>().get(url);
        // Parsing stays inside the `try`, so a `NetworkInfoFormatError` becomes a failed result
        // instead of leaving the task as an exception.
        co_return NetworkInfoModel::fromJson(response.body).toEntity();
    } catch (const Failure &failure) {
        co_return failure;
    } catch (const std::exception &error) {
        qCWarning(lcNetworkInfo) << "Network Info Remote DataSource:" << error.what();
        co_return UnknownFailure(QString::fromUtf8(error.what()));
    }
}
