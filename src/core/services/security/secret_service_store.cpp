/*
 * Reads, writes and deletes secrets by awaiting libsecret's asynchronous functions. A method that
 * touches a secret first builds its attribute table, then starts the call through GAsyncCall and,
 * once GLib's callback has resumed it, passes the result to the matching finish function. Errors
 * reported there become SecretStoreError through throwIf, except in probe, which frees the error
 * and answers false.
 */
#include "core/services/security/secret_service_store.h"

#include <libsecret/secret.h>

#include <coroutine>
#include <functional>
#include <memory>

namespace {

const SecretSchema *schema()
{
    // libsecret matches the schema name as well as the attributes, so a changed name would leave
    // stored secrets unfound. The null name ends the attribute list, and the zero and null values
    // after it fill the struct's reserved fields.
    static const SecretSchema quorvelSchema = {
        "com.kestrune.quorvel.Session",
        SECRET_SCHEMA_NONE,
        {
            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"scope", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &quorvelSchema;
}

/// Suspends a coroutine until a GLib asynchronous call reports back, and hands over its result.
class GAsyncCall
{
public:
    using Start = std::function<void(GAsyncReadyCallback, gpointer)>;

    explicit GAsyncCall(Start start)
        : m_start(std::move(start))
    {
    }
    ~GAsyncCall()
    {
        if (m_result)
            g_object_unref(m_result);
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        m_start(&GAsyncCall::ready, this);
    }
    // Use the pointer before the task suspends again: this object drops its reference at the end
    // of the awaiting statement, and from then on only the callback still running keeps the result
    // alive.
    GAsyncResult *await_resume() const noexcept { return m_result; }

private:
    static void ready(GObject *, GAsyncResult *result, gpointer self)
    {
        auto *call = static_cast<GAsyncCall *>(self);
        call->m_result = G_ASYNC_RESULT(g_object_ref(result));
        // Must stay the last step: the task runs on from here, and the end of its awaiting
        // statement destroys this object before resume returns.
        call->m_handle.resume();
    }

    Start m_start;
    std::coroutine_handle<> m_handle;
    GAsyncResult *m_result = nullptr;
};

/// The attribute table of one secret; owns its strings.
class Attributes
{
public:
    // The table stores bare pointers and frees neither names nor values, so the two byte arrays
    // must live as long as it does.
    Attributes(const QString &key, const QString &scope)
        : m_key(key.toUtf8())
        , m_scope(scope.toUtf8())
        , m_table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(m_table, const_cast<char *>("key"), m_key.data());
        g_hash_table_insert(m_table, const_cast<char *>("scope"), m_scope.data());
    }
    ~Attributes() { g_hash_table_unref(m_table); }
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;

    GHashTable *table() const { return m_table; }

private:
    QByteArray m_key;
    QByteArray m_scope;
    GHashTable *m_table;
};

/// Throws the error libsecret reported, if any, and frees it.
void throwIf(GError *error, const char *what)
{
    if (!error)
        return;
    // The text is copied before the error that owns it is freed.
    const std::string message = std::string(what) + ": " + error->message;
    g_error_free(error);
    throw SecretStoreError(message);
}

} // namespace

SecretServiceStore::SecretServiceStore(QString scope)
    : m_scope(std::move(scope))
{
}

QCoro::Task<bool> SecretServiceStore::probe()
{
    GAsyncResult *result = co_await GAsyncCall([](GAsyncReadyCallback ready, gpointer data) {
        secret_service_get(SECRET_SERVICE_OPEN_SESSION, nullptr, ready, data);
    });
    GError *error = nullptr;
    SecretService *service = secret_service_get_finish(result, &error);
    if (error)
        g_error_free(error);
    if (!service)
        co_return false;
    g_object_unref(service);
    co_return true;
}

QCoro::Task<std::optional<QString>> SecretServiceStore::read(QString key)
{
    const Attributes attributes(key, m_scope);
    GAsyncResult *result = co_await GAsyncCall([&attributes](GAsyncReadyCallback ready, gpointer data) {
        secret_password_lookupv(schema(), attributes.table(), nullptr, ready, data);
    });
    GError *error = nullptr;
    gchar *secret = secret_password_lookup_finish(result, &error);
    // A failed lookup also returns null, so the error is checked first; null without an error
    // means that no secret matches.
    throwIf(error, "reading the secret failed");
    if (!secret)
        co_return std::nullopt;
    const QString value = QString::fromUtf8(secret);
    secret_password_free(secret);
    co_return value;
}

QCoro::Task<> SecretServiceStore::write(QString key, QString secret)
{
    const Attributes attributes(key, m_scope);
    const QByteArray bytes = secret.toUtf8();
    GAsyncResult *result =
        co_await GAsyncCall([&attributes, &bytes](GAsyncReadyCallback ready, gpointer data) {
            // An item with the same attributes is updated, not added a second time.
            secret_password_storev(schema(), attributes.table(), SECRET_COLLECTION_DEFAULT, "Quorvel session",
                                   bytes.constData(), nullptr, ready, data);
        });
    GError *error = nullptr;
    const gboolean stored = secret_password_store_finish(result, &error);
    throwIf(error, "storing the secret failed");
    if (!stored)
        throw SecretStoreError("storing the secret failed");
}

QCoro::Task<> SecretServiceStore::remove(QString key)
{
    const Attributes attributes(key, m_scope);
    GAsyncResult *result = co_await GAsyncCall([&attributes](GAsyncReadyCallback ready, gpointer data) {
        secret_password_clearv(schema(), attributes.table(), nullptr, ready, data);
    });
    GError *error = nullptr;
    // The returned flag is ignored, so removing a secret that does not exist is not an error.
    secret_password_clear_finish(result, &error);
    throwIf(error, "removing the secret failed");
}
