// The session token in the desktop's keyring: a real GNOME Keyring, unlocked in a private D-Bus session
// (CTest runs this through tests/support/with_keyring.sh), and the fallback where no keyring answers
// (the same program, run again with a session bus that leads nowhere).

#include "core/constants/store_keys.h"
#include "core/services/security/secret_service_store.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "support/scratch_store.h"

#include <QFile>
#include <QRegularExpression>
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
