/*
 * Keeps the signed-in session in the store's box, with the bearer token either there or in a
 * secret service mirrored in memory. `m_secrets` decides which: when it is set, token reads go to
 * `m_secretToken`, otherwise to the box. `useSecretStore` picks the mode at start-up, and
 * `saveSession` drops back to the box when the service refuses a token. The user record is kept as
 * JSON text and parsed again at each read.
 */
#include "core/store/session_store.h"

#include "core/constants/store_keys.h"
#include "core/store/store.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSession, "quorvel.session")

namespace {

const QString TokenKey = QString::fromLatin1(StoreKeys::ApiToken);

} // namespace

SessionStore &SessionStore::instance()
{
    static SessionStore store;
    return store;
}

std::optional<QString> SessionStore::token() const
{
    // The in-memory copy answers even when it is empty; the box is not consulted as a second
    // source in this mode.
    if (m_secrets)
        return m_secretToken;
    if (const StoreValue *v = Store::box().get(TokenKey); v && v->text())
        return *v->text();
    return std::nullopt;
}

bool SessionStore::isLoggedIn() const
{
    const auto t = token();
    return t && !t->isEmpty();
}

std::optional<Json> SessionStore::user() const
{
    const StoreValue *v = Store::box().get(QString::fromLatin1(StoreKeys::AuthUser));
    if (!v || !v->text())
        return std::nullopt;
    Json record = parseJson(*v->text());
    // Text that is no JSON, or JSON such as an array, counts as no record, so callers can look
    // fields up without checking the type.
    if (record.is_discarded() || !record.is_object())
        return std::nullopt;
    return record;
}

std::optional<QString> SessionStore::email() const
{
    const auto record = user();
    if (!record)
        return std::nullopt;
    auto it = record->find("email");
    if (it == record->end() || it->is_null())
        return std::nullopt;
    // A value that is no string is given as its JSON text: the number 42 becomes "42".
    return it->is_string() ? toQString(it->get<std::string>()) : toQString(it->dump());
}

bool SessionStore::isEmailVerified() const
{
    const auto record = user();
    // Without a record nothing says the address is unverified, so the answer is true. A present
    // field must be the boolean: the string "true" gives false.
    if (!record)
        return true;
    auto it = record->find("emailVerified");
    if (it == record->end() || it->is_null())
        return true;
    return it->is_boolean() && it->get<bool>();
}

std::optional<QString> SessionStore::deviceId() const
{
    if (const StoreValue *v = Store::box().get(QString::fromLatin1(StoreKeys::DeviceId)); v && v->text())
        return *v->text();
    return std::nullopt;
}

QString SessionStore::isoText(const QDateTime &when) { return when.toString(Qt::ISODateWithMs); }

QCoro::Task<> SessionStore::saveSession(QString token, std::optional<QDateTime> expiresAt,
                                        std::optional<Json> user, std::optional<Json> device)
{
    // Values are computed before each co_await: g++ 12 mis-evaluates conditional operands inside
    // co_await expressions.
    Box &box = Store::box();
    if (m_secrets) {
        // The error text is carried out of the handler because C++ does not allow `co_await`
        // inside a catch block, and the fallback has to be awaited.
        std::optional<QString> failure;
        try {
            co_await m_secrets->write(TokenKey, token);
            // Reached only when the write succeeded, so memory never takes a token the service
            // refused.
            m_secretToken = token;
        } catch (const SecretStoreError &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (failure) {
            qCWarning(lcSession).noquote()
                << "Session: the Secret Service did not take the token:" << *failure;
            co_await fallBackToStoreFile(token, "the token is kept in the store file from now on");
        }
    } else {
        co_await box.put(TokenKey, std::move(token));
    }
    // A default value is Null, so a missing or invalid expiry still overwrites the one an earlier
    // session left.
    StoreValue expiry;
    if (expiresAt && expiresAt->isValid())
        expiry = isoText(*expiresAt);
    co_await box.put(QString::fromLatin1(StoreKeys::TokenExpiresAt), std::move(expiry));
    if (user)
        co_await box.put(QString::fromLatin1(StoreKeys::AuthUser), toQString(user->dump()));
    // Stays empty when the device is no object or its id is absent or null; the stored id is then
    // left as it is. A numeric id 17 is stored as the text "17".
    std::optional<QString> deviceId;
    if (device && device->is_object()) {
        auto id = device->find("id");
        if (id != device->end() && !id->is_null())
            deviceId = id->is_string() ? toQString(id->get<std::string>()) : toQString(id->dump());
    }
    if (deviceId)
        co_await box.put(QString::fromLatin1(StoreKeys::DeviceId), std::move(*deviceId));
    // Emitted after the last write, so a listener that reads back sees the whole new session.
    Q_EMIT changed();
}

QCoro::Task<> SessionStore::saveUser(Json user)
{
    co_await Store::box().put(QString::fromLatin1(StoreKeys::AuthUser), toQString(user.dump()));
    Q_EMIT changed();
}

QCoro::Task<> SessionStore::setEmailVerified(bool value)
{
    auto record = user();
    if (!record)
        co_return;
    auto it = record->find("emailVerified");
    // A missing, null or non-boolean field never counts as the same, so even `false` is then
    // written out explicitly.
    const bool same = it != record->end() && it->is_boolean() && it->get<bool>() == value;
    if (same)
        co_return;
    (*record)["emailVerified"] = value;
    co_await saveUser(std::move(*record));
}

void SessionStore::touchExpiry(std::optional<QDateTime> expiresAt)
{
    // An unusable expiry keeps the stored one, whereas `saveSession` would replace it with Null.
    if (!expiresAt || !expiresAt->isValid())
        return;
    // Fire-and-forget: memory changes now, the task finishes on its own.
    [[maybe_unused]] auto task =
        Store::box().put(QString::fromLatin1(StoreKeys::TokenExpiresAt), isoText(*expiresAt));
}

QCoro::Task<> SessionStore::saveDeviceId(QString id)
{
    co_await Store::box().put(QString::fromLatin1(StoreKeys::DeviceId), std::move(id));
}

QCoro::Task<> SessionStore::clear()
{
    // Must be read before anything is removed; afterwards the answer would be false and
    // `changed()` would not fire.
    const bool wasSignedIn = isLoggedIn();
    // Only a token that was read or written is in the keyring; a signed-out clear asks it nothing.
    if (m_secrets && m_secretToken) {
        // Memory is emptied before the service is awaited, so `token()` answers nothing during the
        // removal and also if it fails. A failure is only logged, and the box keys are still
        // removed.
        m_secretToken.reset();
        std::optional<QString> failure;
        try {
            co_await m_secrets->remove(TokenKey);
        } catch (const SecretStoreError &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (failure)
            qCWarning(lcSession).noquote()
                << "Session: removing the token from the Secret Service failed:" << *failure;
    }
    Box &box = Store::box();
    for (const char *key :
         {StoreKeys::ApiToken, StoreKeys::TokenExpiresAt, StoreKeys::AuthUser, StoreKeys::DeviceId})
        co_await box.remove(QString::fromLatin1(key));
    if (wasSignedIn)
        Q_EMIT changed();
}

QCoro::Task<> SessionStore::useSecretStore(std::shared_ptr<SecretStore> secrets)
{
    // Starting in store-file mode means `token()` reads the box while the service is being probed,
    // and the early returns below for an unusable service need no undoing.
    m_secrets.reset();
    m_secretToken.reset();
    // The text is copied out of the box at once, so nothing after a suspension depends on this
    // pointer.
    const StoreValue *left = Store::box().get(TokenKey);
    const std::optional<QString> fromFile =
        left && left->text() ? std::optional<QString>(*left->text()) : std::nullopt;
    // A locked keyring, or one without a default collection, asks the user before it answers: without a
    // session there is nothing to read, so a signed-out user is never asked. The next sign-in finds out
    // whether the keyring takes the token (and falls back to the file if not).
    if (secrets && !fromFile && !sessionRecorded()) {
        m_secrets = std::move(secrets);
        co_return;
    }
    // Stays false for a null `secrets`, which therefore ends in the same branch as a service that
    // does not answer.
    bool answers = false;
    if (secrets)
        answers = co_await secrets->probe();
    if (!answers) {
        qCWarning(lcSession)
            << "Session: no Secret Service answers on the session bus; the token stays in the"
               " store file, readable by you only";
        co_return;
    }
    std::optional<QString> failure;
    std::optional<QString> stored;
    try {
        if (fromFile) {
            // An earlier version kept the token in the file: it moves, and the file's copy goes.
            co_await secrets->write(TokenKey, *fromFile);
            stored = fromFile;
        } else {
            stored = co_await secrets->read(TokenKey);
        }
    } catch (const SecretStoreError &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        qCWarning(lcSession).noquote()
            << "Session: the Secret Service failed, the token stays in the store file:" << *failure;
        co_return;
    }
    // The service is adopted only after its read or write succeeded. In a move, the box's copy is
    // removed after that, so the token is held in at least one place throughout.
    m_secrets = std::move(secrets);
    m_secretToken = stored;
    if (fromFile) {
        // Deleted is not gone: the old frame stays in the file until the file is rewritten.
        co_await Store::box().remove(TokenKey);
        co_await Store::box().compact();
    }
}

// The token key is left out of the check because in secret-service mode the box holds no token
// even when signed in. One of the three keys is enough.
bool SessionStore::sessionRecorded()
{
    // Every saved session writes the expiry key (null when the panel gave none); a sign-out removes all.
    const Box &box = Store::box();
    for (const char *key : {StoreKeys::TokenExpiresAt, StoreKeys::AuthUser, StoreKeys::DeviceId}) {
        if (box.get(QString::fromLatin1(key)))
            return true;
    }
    return false;
}

QCoro::Task<> SessionStore::fallBackToStoreFile(std::optional<QString> token, const char *what)
{
    qCWarning(lcSession) << "Session:" << what;
    // Clearing `m_secrets` switches `token()` back to the box, which the write below then fills.
    m_secrets.reset();
    m_secretToken.reset();
    if (token)
        co_await Store::box().put(TokenKey, std::move(*token));
}
