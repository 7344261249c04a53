/*
 * Holds the configuration in force and replaces it from two sources, the local store and then the
 * panel. Both paths go through Bootstrap::fromJson and assign m_current only once parsing has
 * succeeded, so a bad document leaves the previous value standing. The stored payload and entity
 * tag belong together: the tag makes the next request conditional, and a 304 answer relies on the
 * document already being loaded.
 */
#include "core/services/bootstrap/bootstrap_service.h"

#include "core/constants/api_urls.h"
#include "core/constants/store_keys.h"
#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "core/services/device/device_info_service.h"
#include "core/store/store.h"
#include "core/utils/lenient_json.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBootstrap, "quorvel.bootstrap")

BootstrapService &BootstrapService::instance()
{
    static BootstrapService service(sl<ApiClient>(), DeviceInfoService::instance());
    return service;
}

BootstrapService::BootstrapService(ApiClient &api, DeviceInfoService &info, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_info(info)
    , m_current(Bootstrap::defaults())
{
}

QCoro::Task<> BootstrapService::initialize()
{
    // The cache must be loaded first: a 304 from refresh() keeps whatever m_current holds.
    loadFromCache();
    co_await refresh();
}

void BootstrapService::loadFromCache()
{
    const StoreValue *cached = Store::box().get(QString::fromLatin1(StoreKeys::Bootstrap));
    // Nothing has been stored yet, which is not an error and is not logged.
    if (!cached)
        return;
    try {
        // The explicit throws send a wrong value type and invalid JSON down the same path as a
        // malformed document, so one handler covers them.
        if (!cached->text())
            throw LenientJson::MalformedError("the cache is not text");
        const Json document = parseJson(*cached->text());
        if (document.is_discarded())
            throw LenientJson::MalformedError("the cache is not JSON");
        m_current = Bootstrap::fromJson(document);
    } catch (const std::exception &error) {
        qCWarning(lcBootstrap).noquote() << "Bootstrap: bad cache, using defaults:" << error.what();
    }
}

Bootstrap BootstrapService::currentCopy() const
{
    // QCoro's co_return of a named lvalue moves out of it; the configuration in force must stay.
    return m_current;
}

QCoro::Task<Bootstrap> BootstrapService::refresh()
{
    try {
        std::optional<QString> etag;
        // The tag is copied out at once, so no pointer into the store is held across the awaits
        // below.
        if (const StoreValue *stored = Store::box().get(QString::fromLatin1(StoreKeys::BootstrapEtag));
            stored && stored->text())
            etag = *stored->text();
        const QueryParams query{{QStringLiteral("platform"), QStringLiteral("DESKTOP")},
                                {QStringLiteral("build"), QString::number(m_info.appBuild())}};
        const ApiResponse response = co_await m_api.get(QString::fromLatin1(ApiUrls::Bootstrap), query,
                                                        ApiClient::conditional(etag, true));
        if (response.statusCode == 304)
            co_return currentCopy();
        const Json payload = response.object();
        if (payload.empty())
            co_return currentCopy();
        m_current = Bootstrap::fromJson(payload);

        Box &box = Store::box();
        // The payload is written before its tag. If the tag went first and the payload write
        // failed, a later 304 would confirm a document that was never cached.
        co_await box.put(QString::fromLatin1(StoreKeys::Bootstrap), jsonText(payload));
        const std::optional<QString> newTag = response.header("etag");
        // Without a tag in the answer an empty StoreValue still overwrites the old one, so an
        // outdated tag is not paired with the new payload.
        StoreValue tagValue;
        if (newTag)
            tagValue = *newTag;
        co_await box.put(QString::fromLatin1(StoreKeys::BootstrapEtag), std::move(tagValue));
        // Emitted after both writes, so listeners run when m_current and the cache already agree.
        Q_EMIT changed();
    } catch (const Failure &failure) {
        qCWarning(lcBootstrap).noquote()
            << "Bootstrap: refresh failed, keeping current config:" << failure.message();
    } catch (const std::exception &error) {
        qCWarning(lcBootstrap).noquote()
            << "Bootstrap: refresh failed, keeping current config:" << error.what();
    }
    co_return currentCopy();
}
