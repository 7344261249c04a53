// The session token in the desktop's keyring: a real GNOME Keyring, unlocked in a private D-Bus session
// (CTest runs this through tests/support/with_keyring.sh), and the fallback where no keyring answers
// (the same program, run again with a session bus that leads nowhere).

#include "core/constants/store_keys.h"
#include "core/services/security/secret_service_store.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "support/scratch_store.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Token = u"tok-3f9a1c77e2b54d0c"_s;

bool keyringPresent() { return qEnvironmentVariableIsSet("QUORVEL_TEST_KEYRING"); }

QByteArray fileBytes(const Box &box)
{
    QFile file(box.dataPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A Secret Service with one locked item, plain transfers only, and one prompt whose `Completed` it sends
/// before it answers the `Prompt` call itself.
class PlainLockedService : public QDBusVirtualObject
{
public:
    explicit PlainLockedService(bool dismiss)
        : m_dismiss(dismiss)
    {
    }

    QStringList algorithms;
    QMap<QString, QString> searched;

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QDBusObjectPath item(u"/org/freedesktop/secrets/collection/login/1"_s);
        const QDBusObjectPath prompt(u"/org/freedesktop/secrets/prompt/1"_s);
        const QString method = message.member();
        QVariantList answer;
        if (method == u"OpenSession"_s) {
            algorithms.append(message.arguments().value(0).toString());
            if (algorithms.last() != u"plain"_s) {
                connection.send(message.createErrorReply(u"org.freedesktop.DBus.Error.NotSupported"_s,
                                                         u"Algorithm is not supported"_s));
                return true;
            }
            answer = {QVariant::fromValue(QDBusVariant(QString())),
                      QVariant::fromValue(QDBusObjectPath(u"/org/freedesktop/secrets/session/1"_s))};
        } else if (method == u"SearchItems"_s) {
            searched = qdbus_cast<QMap<QString, QString>>(message.arguments().value(0));
            answer = {QVariant::fromValue(QList<QDBusObjectPath>()),
                      QVariant::fromValue(QList<QDBusObjectPath>{item})};
        } else if (method == u"Unlock"_s) {
            answer = {QVariant::fromValue(QList<QDBusObjectPath>()), QVariant::fromValue(prompt)};
        } else if (method == u"Prompt"_s) {
            QDBusMessage completed =
                QDBusMessage::createSignal(prompt.path(), u"org.freedesktop.Secret.Prompt"_s, u"Completed"_s);
            const QList<QDBusObjectPath> unlocked = m_dismiss ? QList<QDBusObjectPath>() : QList{item};
            completed << m_dismiss << QVariant::fromValue(QDBusVariant(QVariant::fromValue(unlocked)));
            connection.send(completed);
        } else if (method == u"GetSecret"_s) {
            QDBusArgument secret;
            secret.beginStructure();
            secret << message.arguments().value(0).value<QDBusObjectPath>() << QByteArray()
                   << QByteArray("tok-plain") << u"text/plain"_s;
            secret.endStructure();
            answer = {QVariant::fromValue(secret)};
        } else {
            connection.send(message.createErrorReply(u"org.freedesktop.DBus.Error.UnknownMethod"_s, method));
            return true;
        }
        connection.send(message.createReply(answer));
        return true;
    }

private:
    bool m_dismiss;
};

} // namespace

class TestSecretServiceStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchStore> m_store;
    SessionStore &session() { return SessionStore::instance(); }
    std::shared_ptr<SecretServiceStore> keyring()
    {
        return std::make_shared<SecretServiceStore>(m_store->directory());
    }

private Q_SLOTS:
    void init() { m_store = std::make_unique<ScratchStore>(); }
    void cleanup()
    {
        waitForTask(session().useSecretStore(nullptr));
        m_store.reset();
    }

    void tokenLivesInTheKeyringNeverInTheFile()
    {
        if (!keyringPresent())
            QSKIP("needs the private keyring CTest starts (tests/support/with_keyring.sh)");
        waitForTask(session().useSecretStore(keyring()));
        QVERIFY(session().tokenInSecretStore());
        QVERIFY(!session().isLoggedIn());

        waitForTask(session().saveSession(Token, std::nullopt, Json::object({{"email", "a@b.c"}})));
        QCOMPARE(session().token(), Token);
        QCOMPARE(session().email(), u"a@b.c"_s);
        waitForTask(m_store->box().flush());
        QVERIFY(!m_store->box().containsKey(QString::fromLatin1(StoreKeys::ApiToken)));
        QVERIFY(!fileBytes(m_store->box()).contains(Token.toUtf8()));

        // A restart reads it back from the keyring.
        m_store->reopen();
        waitForTask(session().useSecretStore(keyring()));
        QCOMPARE(session().token(), Token);

        // Signing out removes it from the keyring too.
        waitForTask(session().clear());
        QVERIFY(!session().isLoggedIn());
        QCOMPARE(waitForTask(keyring()->read(QString::fromLatin1(StoreKeys::ApiToken))), std::nullopt);
    }

    void tokenOfAnEarlierVersionMovesOutOfTheFile()
    {
        if (!keyringPresent())
            QSKIP("needs the private keyring CTest starts (tests/support/with_keyring.sh)");
        waitForTask(m_store->box().put(QString::fromLatin1(StoreKeys::ApiToken), Token));
        QVERIFY(fileBytes(m_store->box()).contains(Token.toUtf8()));

        waitForTask(session().useSecretStore(keyring()));
        QCOMPARE(session().token(), Token);
        QCOMPARE(waitForTask(keyring()->read(QString::fromLatin1(StoreKeys::ApiToken))),
                 std::optional(Token));
        QVERIFY(!m_store->box().containsKey(QString::fromLatin1(StoreKeys::ApiToken)));
        // Not just deleted: the file was rewritten without the old frame.
        QVERIFY(!fileBytes(m_store->box()).contains(Token.toUtf8()));

        // Two stores keep two tokens: another directory's session sees none of this one's.
        QTemporaryDir other;
        QCOMPARE(waitForTask(std::make_shared<SecretServiceStore>(other.path())
                                 ->read(QString::fromLatin1(StoreKeys::ApiToken))),
                 std::nullopt);
        waitForTask(session().clear());
    }

    // The items are libsecret's own for the schema: a token an earlier (libsecret-based) client stored is
    // read back, and one stored here reads back through libsecret, which proves the service decrypted
    // what crossed the bus. A removal leaves libsecret nothing to find.
    void itemsAreTheOnesLibsecretKeeps()
    {
        if (!keyringPresent())
            QSKIP("needs the private keyring CTest starts (tests/support/with_keyring.sh)");
        if (QStandardPaths::findExecutable(u"secret-tool"_s).isEmpty())
            QSKIP("needs secret-tool (Debian package libsecret-tools)");
        const QString key = QString::fromLatin1(StoreKeys::ApiToken);
        const QStringList attributes{u"xdg:schema"_s, u"com.kestrune.quorvel.Session"_s,
                                     u"key"_s,        key,
                                     u"scope"_s,      m_store->directory()};
        const auto secretTool = [&attributes](const QString &verb, const QByteArray &input = {}) {
            QProcess tool;
            QStringList arguments{verb};
            if (verb == u"store"_s)
                arguments << u"--label=Quorvel session"_s;
            tool.start(u"secret-tool"_s, arguments + attributes);
            tool.write(input);
            tool.closeWriteChannel();
            tool.waitForFinished(20000);
            return std::pair(tool.exitCode(), tool.readAllStandardOutput());
        };

        QCOMPARE(secretTool(u"store"_s, "tok-from-libsecret").first, 0);
        QCOMPARE(waitForTask(keyring()->read(key)), std::optional(u"tok-from-libsecret"_s));

        waitForTask(keyring()->write(key, Token));
        QCOMPARE(secretTool(u"lookup"_s), std::pair(0, Token.toUtf8()));

        waitForTask(keyring()->remove(key));
        QCOMPARE(secretTool(u"lookup"_s).second, QByteArray());
        QCOMPARE(waitForTask(keyring()->read(key)), std::nullopt);
    }

    // A service that speaks only plain transfers and keeps the item locked behind a prompt, on a bus of
    // the test's own: the store falls back to a plain session, waits for the prompt (whose answer comes
    // even before the call that shows it returns) and reads the item; a dismissed prompt is an error.
    void lockedItemsWaitForThePrompt_data()
    {
        QTest::addColumn<bool>("dismissed");
        QTest::newRow("unlocked") << false;
        QTest::newRow("dismissed") << true;
    }

    void lockedItemsWaitForThePrompt()
    {
        QFETCH(bool, dismissed);
        QProcess daemon;
        daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
        if (!daemon.waitForStarted(5000))
            QSKIP("needs dbus-daemon");
        const auto stop = qScopeGuard([&daemon] {
            daemon.kill();
            daemon.waitForFinished(5000);
        });
        QVERIFY(daemon.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        QDBusConnection serviceSide = QDBusConnection::connectToBus(address, u"fake-secrets"_s);
        QDBusConnection clientSide = QDBusConnection::connectToBus(address, u"client"_s);
        const auto disconnect = qScopeGuard([] {
            QDBusConnection::disconnectFromBus(u"fake-secrets"_s);
            QDBusConnection::disconnectFromBus(u"client"_s);
        });
        PlainLockedService fake(dismissed);
        QVERIFY(serviceSide.registerVirtualObject(u"/org/freedesktop/secrets"_s, &fake,
                                                  QDBusConnection::SubPath));
        QVERIFY(serviceSide.registerService(u"org.freedesktop.secrets"_s));

        SecretServiceStore store(u"/scope"_s, clientSide);
        QVERIFY(waitForTask(store.probe()));
        if (dismissed) {
            QVERIFY_THROWS_EXCEPTION(SecretStoreError, waitForTask(store.read(u"apiToken"_s)));
        } else {
            QCOMPARE(waitForTask(store.read(u"apiToken"_s)), std::optional(u"tok-plain"_s));
        }
        QCOMPARE(fake.algorithms, (QStringList{u"dh-ietf1024-sha256-aes128-cbc-pkcs7"_s, u"plain"_s}));
        QCOMPARE(fake.searched.value(u"key"_s), u"apiToken"_s);
        QCOMPARE(fake.searched.value(u"scope"_s), u"/scope"_s);
    }

    void withoutAServiceTheTokenStaysInTheFile()
    {
        if (keyringPresent())
            QSKIP("runs where no keyring answers");
        // Signed out, nothing is asked at start; the sign-in finds no keyring and keeps the token in the
        // file.
        waitForTask(session().useSecretStore(keyring()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"did not take the token"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"kept in the store file"_s));
        waitForTask(session().saveSession(Token));
        QVERIFY(!session().tokenInSecretStore());
        QCOMPARE(session().token(), Token);
        QVERIFY(m_store->box().containsKey(QString::fromLatin1(StoreKeys::ApiToken)));
        m_store->reopen();
        QCOMPARE(session().token(), Token);

        // Signed in, a start without a keyring reads the file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no Secret Service answers"_s));
        waitForTask(session().useSecretStore(keyring()));
        QVERIFY(!session().tokenInSecretStore());
        QCOMPARE(session().token(), Token);
    }
};

QTEST_GUILESS_MAIN(TestSecretServiceStore)
#include "tst_secret_service_store.moc"
