/*
 * Keeps secrets in the desktop's keyring through the Secret Service D-Bus interface, each filed
 * under its key and the store's scope. `read` and `write` share one session, which `session` opens
 * on first need and which is kept until a failed call drops it; `remove` works without one. Locked
 * items and keyrings go through `unlock`, and a dialog the service asks for is run by
 * `answerPrompt`, so each of these three calls may wait on the user. Refused calls and declined
 * prompts surface as `SecretStoreError`, which `probe` turns into false.
 */
#include "core/services/security/secret_service_store.h"

#include "core/services/security/secret_prompt.h"
#include "core/services/security/secret_session_cipher.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMap>

namespace SecretWire {

/// A secret as the service sends it: `(oayays)`.
struct Secret
{
    // The session whose key the value is encrypted with; a secret means nothing to the service
    // without it.
    QDBusObjectPath session;
    // The cipher's initialisation vector; empty in a plain session.
    QByteArray parameters;
    // Ciphertext in an encrypted session, otherwise the UTF-8 text itself.
    QByteArray value;
    QString contentType;
};

// The fields must go out in the order of the signature `(oayays)`, and the reading operator below
// must take them in the same order, since D-Bus structures carry no field names.
QDBusArgument &operator<<(QDBusArgument &argument, const Secret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Secret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

using Attributes = QMap<QString, QString>;

} // namespace SecretWire

Q_DECLARE_METATYPE(SecretWire::Secret)

namespace {

const QString SecretsService = QStringLiteral("org.freedesktop.secrets");
const QString ServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString ServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString CollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString ItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString SessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString EncryptedAlgorithm = QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7");
const QString PlainAlgorithm = QStringLiteral("plain");
/// The name libsecret files a schema's items under, kept so that tokens stored before are found again.
const QString SchemaName = QStringLiteral("com.kestrune.quorvel.Session");
const QString ItemLabel = QStringLiteral("Quorvel session");
/// The path that stands for no object: no prompt asked for, no collection under an alias.
const QString NoObject = QStringLiteral("/");

/// What a secret is filed under: what libsecret adds for the schema, then the key and the store.
SecretWire::Attributes attributesOf(const QString &key, const QString &scope)
{
    // Searching and storing both use this one map. Changing a name or value here makes items
    // stored earlier unfindable, and a later write would then add a second item instead of
    // replacing the first.
    return {{QStringLiteral("xdg:schema"), SchemaName},
            {QStringLiteral("key"), key},
            {QStringLiteral("scope"), scope}};
}

// Needed before a `Secret` or an attribute map is put into a message, because Qt cannot marshal an
// unregistered type. The static local makes this happen once, however many stores are constructed.
void registerSecretTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<SecretWire::Secret>();
        qDBusRegisterMetaType<SecretWire::Attributes>();
        return true;
    }();
    Q_UNUSED(registered);
}

// Hands an error reply back as a message instead of throwing, so that `session` can look at the
// error's name and fall back. The parameters are taken by value because the coroutine is suspended
// while the call is under way, when a caller's temporaries may be gone.
QCoro::Task<QDBusMessage> sendToService(QDBusConnection bus, QString path, QString interface, QString method,
                                        QVariantList arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(SecretsService, path, interface, method);
    message.setArguments(arguments);
    const QDBusPendingCall pending = bus.asyncCall(message);
    co_return co_await pending;
}

// `arguments` is the smallest number of answers accepted, and it is what makes the later `at`
// calls stay in range: a caller that reads index 1 passes 2. An error without a message text is
// reported by its name.
void throwIfError(const QDBusMessage &reply, const char *what, int arguments)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString why = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        throw SecretStoreError(std::string(what) + ": " + why.toStdString());
    }
    if (reply.arguments().size() < arguments)
        throw SecretStoreError(std::string(what) + ": the keyring's answer is incomplete");
}

QCoro::Task<QDBusMessage> callService(QDBusConnection bus, QString path, QString interface, QString method,
                                      QVariantList arguments, const char *what, int answers = 0)
{
    const QDBusMessage reply = co_await sendToService(bus, path, interface, method, arguments);
    throwIfError(reply, what, answers);
    co_return reply;
}

QDBusObjectPath pathAt(const QDBusMessage &reply, int index)
{
    return qdbus_cast<QDBusObjectPath>(reply.arguments().at(index));
}

QList<QDBusObjectPath> pathsAt(const QDBusMessage &reply, int index)
{
    return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(index));
}

/// Shows the prompt the service asked for (if it asked for one) and answers its result, or nothing when none
/// was asked for; a dismissed prompt throws `declined`.
QCoro::Task<std::optional<QVariant>> answerPrompt(QDBusConnection bus, QDBusObjectPath prompt,
                                                  const char *declined)
{
    if (prompt.path() == NoObject)
        co_return std::nullopt;
    std::optional<QVariant> result = co_await SecretPrompt::run(bus, SecretsService, prompt);
    // No result covers more than a refusal: the dialog could not be shown, or the service left the
    // bus. All of them end the operation with the caller's `declined` text.
    if (!result)
        throw SecretStoreError(declined);
    co_return result;
}

} // namespace

// Shared, so that a call still waiting for its reply keeps the path and cipher it started with,
// even if another call resets `m_session` meanwhile.
struct SecretServiceStore::Session
{
    QDBusObjectPath path;
    /// Null when the session is plain.
    std::unique_ptr<SecretSessionCipher> cipher;
};

SecretServiceStore::SecretServiceStore(QString scope, QDBusConnection bus)
    : m_scope(std::move(scope))
    , m_bus(std::move(bus))
{
    registerSecretTypes();
}

SecretServiceStore::~SecretServiceStore()
{
    // Sent without waiting for a reply, since a destructor cannot suspend.
    if (m_session)
        m_bus.asyncCall(QDBusMessage::createMethodCall(SecretsService, m_session->path.path(),
                                                       SessionInterface, QStringLiteral("Close")));
}

// Offers the encrypted algorithm first and goes on to the plain one only when the service answers
// that it does not support it. Other errors are thrown, so a passing failure does not downgrade
// the session.
QCoro::Task<std::shared_ptr<SecretServiceStore::Session>> SecretServiceStore::session()
{
    if (m_session)
        co_return m_session;
    auto opened = std::make_shared<Session>();
    opened->cipher = std::make_unique<SecretSessionCipher>();
    // (Argument lists are built before co_await: g++ 12 miscompiles braced lists inside it.)
    const QVariantList encrypted{EncryptedAlgorithm,
                                 QVariant::fromValue(QDBusVariant(opened->cipher->publicKey()))};
    QDBusMessage reply = co_await sendToService(m_bus, ServicePath, ServiceInterface,
                                                QStringLiteral("OpenSession"), encrypted);
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NotSupported")) {
        // A null cipher is how `read` and `write` recognise a plain session.
        opened->cipher.reset();
        const QVariantList plain{PlainAlgorithm, QVariant::fromValue(QDBusVariant(QString()))};
        reply = co_await sendToService(m_bus, ServicePath, ServiceInterface, QStringLiteral("OpenSession"),
                                       plain);
    }
    // Checks whichever reply came last, the encrypted attempt's or the plain one's. Answer 0 is
    // the service's key, used only with a cipher; answer 1 is the session's path.
    throwIfError(reply, "opening a session with the keyring failed", 2);
    if (opened->cipher) {
        const QByteArray theirKey = qdbus_cast<QDBusVariant>(reply.arguments().at(0)).variant().toByteArray();
        if (!opened->cipher->agree(theirKey))
            throw SecretStoreError("opening a session with the keyring failed: its key is not valid");
    }
    opened->path = pathAt(reply, 1);
    // Stored only once the key agreement has succeeded, so a failure on the way leaves no
    // half-open session and the next call starts afresh.
    m_session = opened;
    co_return opened;
}

QCoro::Task<QList<QDBusObjectPath>> SecretServiceStore::unlock(QList<QDBusObjectPath> objects)
{
    // Without this, looking up a key that has no locked items would cost a needless call to the
    // service.
    if (objects.isEmpty())
        co_return objects;
    const QVariantList arguments{QVariant::fromValue(objects)};
    const QDBusMessage reply =
        co_await callService(m_bus, ServicePath, ServiceInterface, QStringLiteral("Unlock"), arguments,
                             "unlocking the keyring failed", 2);
    // The service lists what it could unlock at once and gives a prompt for the rest. With two
    // locked items, A opened at once and B after the dialog, the answer is A from here plus B from
    // the prompt's result. A dismissed prompt throws, so A is not answered alone.
    QList<QDBusObjectPath> unlocked = pathsAt(reply, 0);
    const QDBusObjectPath prompt = pathAt(reply, 1);
    const std::optional<QVariant> result = co_await answerPrompt(m_bus, prompt, "the keyring stayed locked");
    if (result)
        unlocked += qdbus_cast<QList<QDBusObjectPath>>(*result);
    co_return unlocked;
}

QCoro::Task<QList<QDBusObjectPath>> SecretServiceStore::unlockedItems(QString key)
{
    const QVariantList arguments{QVariant::fromValue(attributesOf(key, m_scope))};
    const QDBusMessage reply =
        co_await callService(m_bus, ServicePath, ServiceInterface, QStringLiteral("SearchItems"), arguments,
                             "searching the keyring failed", 2);
    // Answer 0 holds the unlocked matches and answer 1 the locked ones. Unlocked items therefore
    // come first in the list, and `read` takes the first.
    QList<QDBusObjectPath> items = pathsAt(reply, 0);
    items += co_await unlock(pathsAt(reply, 1));
    co_return items;
}

QCoro::Task<QDBusObjectPath> SecretServiceStore::defaultCollection()
{
    const QVariantList name{QStringLiteral("default")};
    const QDBusMessage alias =
        co_await callService(m_bus, ServicePath, ServiceInterface, QStringLiteral("ReadAlias"), name,
                             "finding the default keyring failed", 1);
    if (pathAt(alias, 0).path() != NoObject)
        co_return pathAt(alias, 0);
    // No default keyring yet (a fresh account): the service asks the user for its password.
    const QVariantMap properties{
        {QStringLiteral("org.freedesktop.Secret.Collection.Label"), QStringLiteral("Default keyring")}};
    const QVariantList arguments{properties, QStringLiteral("default")};
    const QDBusMessage created =
        co_await callService(m_bus, ServicePath, ServiceInterface, QStringLiteral("CreateCollection"),
                             arguments, "creating the default keyring failed", 2);
    // The service answers either the new keyring's path or "/" with a prompt, in which case the
    // path arrives as the prompt's result.
    if (pathAt(created, 0).path() != NoObject)
        co_return pathAt(created, 0);
    const std::optional<QVariant> result =
        co_await answerPrompt(m_bus, pathAt(created, 1), "creating the default keyring was declined");
    // Neither a path nor a prompt came back, so there is no keyring to store into.
    if (!result)
        throw SecretStoreError("creating the default keyring failed: the keyring made none");
    co_return qdbus_cast<QDBusObjectPath>(*result);
}

// Opens a real session, which stays for later calls, but touches no item or keyring. A true answer
// therefore does not promise that the default keyring exists or is unlocked.
QCoro::Task<bool> SecretServiceStore::probe()
{
    if (!m_bus.isConnected())
        co_return false;
    try {
        co_await session();
    } catch (const SecretStoreError &) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<QString>> SecretServiceStore::read(QString key)
{
    const QList<QDBusObjectPath> items = co_await unlockedItems(key);
    if (items.isEmpty())
        co_return std::nullopt;
    // Held locally across the call: the reply is encrypted for this session, so it must be
    // decrypted with this session's cipher.
    const std::shared_ptr<Session> open = co_await session();
    const QVariantList arguments{QVariant::fromValue(open->path)};
    QDBusMessage reply;
    try {
        reply = co_await callService(m_bus, items.first().path(), ItemInterface, QStringLiteral("GetSecret"),
                                     arguments, "reading the secret failed", 1);
    } catch (const SecretStoreError &) {
        // The service may have restarted, taking the session with it: the next call opens another.
        m_session.reset();
        throw;
    }
    const auto secret = qdbus_cast<SecretWire::Secret>(reply.arguments().at(0));
    if (!open->cipher)
        co_return QString::fromUtf8(secret.value);
    const std::optional<QByteArray> plain = open->cipher->open(secret.parameters, secret.value);
    if (!plain)
        throw SecretStoreError("reading the secret failed: the keyring's answer could not be decrypted");
    co_return QString::fromUtf8(*plain);
}

// The value is replaced when an item with the same attributes exists. The order matters: the
// keyring must be found and unlocked before an item can be created in it, and both steps may show
// a dialog.
QCoro::Task<> SecretServiceStore::write(QString key, QString secret)
{
    const std::shared_ptr<Session> open = co_await session();
    const QDBusObjectPath collection = co_await defaultCollection();
    const QList<QDBusObjectPath> wanted{collection};
    const QList<QDBusObjectPath> unlocked = co_await unlock(wanted);
    // A keyring that was already unlocked is also listed in the answer, so its absence means that
    // it is still locked.
    if (!unlocked.contains(collection))
        throw SecretStoreError("storing the secret failed: the keyring stayed locked");

    SecretWire::Secret sealed;
    sealed.session = open->path;
    sealed.value = secret.toUtf8();
    sealed.contentType = QStringLiteral("text/plain");
    if (open->cipher) {
        const SecretSessionCipher::Sealed encrypted = open->cipher->seal(sealed.value);
        sealed.parameters = encrypted.iv;
        sealed.value = encrypted.ciphertext;
    }
    const SecretWire::Attributes attributes = attributesOf(key, m_scope);
    const QVariantMap properties{
        {QStringLiteral("org.freedesktop.Secret.Item.Label"), ItemLabel},
        {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributes)}};
    // The final true asks the service to replace an item with equal attributes, which keeps
    // repeated writes of one key from piling up duplicates.
    const QVariantList arguments{properties, QVariant::fromValue(sealed), true};
    QDBusMessage reply;
    try {
        reply = co_await callService(m_bus, collection.path(), CollectionInterface,
                                     QStringLiteral("CreateItem"), arguments, "storing the secret failed", 2);
    } catch (const SecretStoreError &) {
        // As in `read`, the session may be what failed. Dropping it after any error costs at most
        // one more OpenSession.
        m_session.reset();
        throw;
    }
    // Creating the item may itself need a prompt. Its result is not used, but waiting here makes a
    // dismissal throw instead of passing for a stored secret.
    co_await answerPrompt(m_bus, pathAt(reply, 1), "storing the secret was declined");
}

// Deletes every match, not just the one `read` would pick, so no duplicate reappears afterwards.
// With no match it finishes quietly. An error or a declined prompt stops the loop, leaving the
// remaining items in place.
QCoro::Task<> SecretServiceStore::remove(QString key)
{
    const QList<QDBusObjectPath> items = co_await unlockedItems(key);
    for (const QDBusObjectPath &item : items) {
        const QDBusMessage reply =
            co_await callService(m_bus, item.path(), ItemInterface, QStringLiteral("Delete"), QVariantList(),
                                 "removing the secret failed", 1);
        co_await answerPrompt(m_bus, pathAt(reply, 0), "removing the secret was declined");
    }
}
