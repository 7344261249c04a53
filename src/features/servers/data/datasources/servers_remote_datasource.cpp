/*
 * Fetches the server catalogue and the recommended server from the API and keeps a copy of the
 * catalogue with its entity tag in the local store. A catalogue request sends the stored tag; a
 * 304 is answered from the copy, while a full answer is parsed, stored and returned. The copy also
 * serves when the client throws a `Failure`. The recommendation bypasses the store entirely.
 */
#include "features/servers/data/datasources/servers_remote_datasource.h"

#include "core/constants/api_urls.h"
#include "core/constants/store_keys.h"
#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "core/store/store.h"
#include "features/servers/data/datasources/servers_log.h"

QList<VpnServerEntity> ServersRemoteDatasourceImpl::readServerList(const Json &body)
{
    QList<VpnServerEntity> servers;
    const QList<Json> objects = ApiResponse::list(body);
    servers.reserve(objects.size());
    for (const Json &object : objects)
        servers.append(VpnServerEntity::fromJson(object));
    return servers;
}

QString ServersRemoteDatasourceImpl::cacheText(const QList<VpnServerEntity> &servers)
{
    Json list = Json::array();
    for (const VpnServerEntity &server : servers)
        list.push_back(server.toJson());
    return jsonText(list);
}

QList<VpnServerEntity> ServersRemoteDatasourceImpl::_cachedServers()
{
    // Problems with the copy end here as an empty list, so callers cannot tell a damaged copy from
    // an absent one and need no error handling of their own.
    try {
        const StoreValue *stored = Store::box().get(QString::fromLatin1(StoreKeys::Servers));
        if (!stored)
            return {};
        const QString *text = stored->text();
        if (!text)
            throw VpnServerFormatError("the stored list is not text");
        const Json json = parseJson(*text);
        if (!json.is_array())
            throw VpnServerFormatError("the stored list is not a JSON array");
        QList<VpnServerEntity> servers;
        for (const Json &element : json) {
            // Elements that are not objects are skipped, but an object that cannot be read throws
            // and discards the whole list: [3, good, good] gives two servers, [good, bad] gives
            // none.
            if (element.is_object())
                servers.append(VpnServerEntity::fromJson(element));
        }
        return servers;
    } catch (const std::exception &e) {
        qCWarning(lcServers) << "Servers Remote DataSource: bad cache" << e.what();
        return {};
    }
}

QCoro::Task<Result<QList<VpnServerEntity>>> ServersRemoteDatasourceImpl::getVpnServers()
{
    // Filled only by the `Failure` handler. Every other way out of the try block returns, so it
    // holds a value whenever the code after the block runs.
    std::optional<Failure> failure;
    try {
        Box &box = Store::box();
        std::optional<QString> etag;
        // Without a stored text the tag stays unset, and the request is then made without a
        // condition.
        if (const StoreValue *stored = box.get(QString::fromLatin1(StoreKeys::ServersEtag));
            stored && stored->text())
            etag = *stored->text();
        const QString path = QString::fromLatin1(ApiUrls::Servers);
        const QueryParams query = QueryParams{{QStringLiteral("protocol"), QStringLiteral("wireguard")}};
        const ApiOptions options = ApiClient::conditional(etag);
        const ApiResponse response = co_await sl<ApiClient>().get(path, query, options);
        // A 304 carries no list, so this must return before the body is read; the store is left as
        // it was.
        if (response.statusCode == 304)
            co_return _cachedServers();

        QList<VpnServerEntity> servers = readServerList(response.body);
        const QString serversKey = QString::fromLatin1(StoreKeys::Servers);
        const StoreValue copy(cacheText(servers));
        // The list is written before its tag. If the second write fails, the old tag stays beside
        // the new list and the next request can fetch again; in the reverse order a new tag could
        // confirm an old list.
        co_await box.put(serversKey, copy);
        // No tag in the answer is stored as null, so the next request is unconditional.
        const std::optional<QString> newTag = response.header("etag");
        const QString etagKey = QString::fromLatin1(StoreKeys::ServersEtag);
        const StoreValue tag = newTag ? StoreValue(*newTag) : StoreValue();
        co_await box.put(etagKey, tag);
        co_return servers;
    } catch (const Failure &f) {
        failure = f;
    } catch (const std::exception &e) {
        qCWarning(lcServers) << "Servers Remote DataSource:" << e.what();
        co_return UnknownFailure(QString::fromUtf8(e.what()));
    }
    // The panel could not be asked: an earlier list is better than none.
    QList<VpnServerEntity> cached = _cachedServers();
    // An empty copy is not offered as an answer, so the caller gets the original failure instead
    // of a seemingly empty catalogue.
    if (!cached.isEmpty())
        co_return cached;
    co_return *failure;
}

QCoro::Task<Result<std::optional<VpnServerEntity>>> ServersRemoteDatasourceImpl::getRecommendedServer()
{
    try {
        const QString path = QString::fromLatin1(ApiUrls::ServersRecommended);
        const ApiResponse response = co_await sl<ApiClient>().get(path);
        const Json object = response.object();
        // An empty object is the answer for "no recommendation" and must be caught before
        // `fromJson`, which expects a server record.
        if (object.empty())
            co_return std::optional<VpnServerEntity>();
        co_return std::optional<VpnServerEntity>(VpnServerEntity::fromJson(object));
    } catch (const Failure &f) {
        co_return f;
    } catch (const std::exception &e) {
        qCWarning(lcServers) << "Servers Remote DataSource:" << e.what();
        co_return UnknownFailure(QString::fromUtf8(e.what()));
    }
}
