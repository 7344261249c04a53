/*
 * Keeps one server in the local store as JSON text and reads it back. Saving writes the server's
 * JSON form under a single key, so a new one replaces the last; reading checks the stored value
 * step by step before building the entity. Exceptions on either path are logged and returned as an
 * `UnknownFailure`.
 */
#include "features/servers/data/datasources/servers_local_datasource.h"

#include "core/constants/store_keys.h"
#include "core/store/store.h"
#include "features/servers/data/datasources/servers_log.h"

namespace {

VpnServerEntity readStoredServer(const StoreValue &stored)
{
    const QString *text = stored.text();
    if (!text)
        throw VpnServerFormatError("the stored server is not text");
    const Json json = parseJson(*text);
    // This parser reports bad text by a discarded value, so it must be checked before the type is
    // looked at; otherwise the error would wrongly speak of a missing object.
    if (json.is_discarded())
        throw VpnServerFormatError("the stored server is not valid JSON");
    if (!json.is_object())
        throw VpnServerFormatError("the stored server is not a JSON object");
    return VpnServerEntity::fromJson(json);
}

} // namespace

QCoro::Task<Result<std::optional<VpnServerEntity>>> ServersLocalDatasourceImpl::getConnectedServer()
{
    try {
        const StoreValue *stored = Store::box().get(QString::fromLatin1(StoreKeys::Server));
        // An absent key and a stored null both mean that nothing is remembered, which is a success
        // with no value, not a failure.
        if (!stored || stored->isNull())
            co_return std::optional<VpnServerEntity>();
        co_return std::optional<VpnServerEntity>(readStoredServer(*stored));
    } catch (const std::exception &e) {
        qCWarning(lcServers) << "Servers Local DataSource: cannot read the remembered server:" << e.what();
        co_return UnknownFailure(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<Result<bool>> ServersLocalDatasourceImpl::saveConnectedServer(VpnServerEntity server)
{
    try {
        // An indent of -1 writes the JSON on one line. The replace handler puts a substitute
        // character in place of invalid UTF-8, where the default handler would throw and the save
        // would fail.
        const QString text = toQString(server.toJson().dump(-1, ' ', false, Json::error_handler_t::replace));
        co_await Store::box().put(QString::fromLatin1(StoreKeys::Server), StoreValue(text));
        co_return true;
    } catch (const std::exception &e) {
        qCWarning(lcServers) << "Servers Local DataSource: cannot remember the server:" << e.what();
        co_return UnknownFailure(QString::fromUtf8(e.what()));
    }
}
