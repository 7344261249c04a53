// The session record: what it stores under which key, what its getters make of odd records, and exactly
// when it notifies.

#include "core/constants/store_keys.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "support/scratch_store.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

/// A keyring that answers at once and logs what it was asked.
class LoggingSecretStore : public SecretStore
{
public:
    // The calls in the order they came. Tests compare the whole list, so an extra or reordered
    // call fails them.
    QStringList asked;
    // One slot for whatever name is asked, as the methods ignore their name argument. Without a
    // value, read reports that nothing is stored.
    std::optional<QString> secret;

    QCoro::Task<bool> probe() override
    {
        asked.append(u"probe"_s);
        co_return true;
    }
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        asked.append(u"read"_s);
        co_return secret;
    }
    QCoro::Task<> write(QString, QString value) override
    {
        asked.append(u"write"_s);
        secret = value;
        co_return;
    }
    QCoro::Task<> remove(QString) override
    {
        asked.append(u"remove"_s);
        secret.reset();
        co_return;
    }
};

} // namespace

// Looks at the session from two sides: through SessionStore's getters, and through the raw entries
// in Store::box(). Each test gets a new ScratchStore, while the session is reached through a
// shared instance, so a test that changes more than the box has to undo it.
class TestSessionStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchStore> m_store;
    SessionStore &session() { return SessionStore::instance(); }
    // Null means that the key is absent. A key that exists and holds null gives a valid pointer to
    // a null value, and some tests depend on that difference.
    const StoreValue *stored(const char *key) { return Store::box().get(QString::fromLatin1(key)); }
    // Writes the user record past SessionStore, which makes it possible to store text that
    // saveSession would not produce, such as broken JSON.
    void putUserText(const QString &text)
    {
        waitForTask(Store::box().put(QString::fromLatin1(StoreKeys::AuthUser), text));
    }

private Q_SLOTS:
    void init() { m_store = std::make_unique<ScratchStore>(); }
    void cleanup() { m_store.reset(); }

    void saveSessionWritesEveryKeyAndNotifiesOnce()
    {
        QSignalSpy changed(&session(), &SessionStore::changed);
        const QDateTime expiry(QDate(2027, 1, 2), QTime(3, 4, 5), Qt::UTC);
        waitForTask(session().saveSession(u"tok"_s, expiry,
                                          Json::object({{"email", "a@b.c"}, {"emailVerified", true}}),
                                          Json::object({{"id", 42}})));
        // Token, expiry, user and device are saved in one call, and listeners hear of it once, not
        // once per key.
        QCOMPARE(changed.count(), 1);
        QVERIFY(session().isLoggedIn());
        QCOMPARE(session().token(), u"tok"_s);
        // The expiry is kept as ISO 8601 text in UTC, with milliseconds and a closing Z even when
        // they are zero.
        QCOMPARE(*stored(StoreKeys::TokenExpiresAt), StoreValue(u"2027-01-02T03:04:05.000Z"_s));
        QCOMPARE(session().email(), u"a@b.c"_s);
        QCOMPARE(session().deviceId(), u"42"_s); // a numeric id is kept as text
        // Durable: a restart sees the same session.
        m_store->reopen();
        QCOMPARE(session().token(), u"tok"_s);
        QCOMPARE(session().deviceId(), u"42"_s);
    }

    void saveSessionWithoutOptionalParts()
    {
        // Sets an id first, so that the test can tell "left alone" from "never set" after the save
        // below.
        waitForTask(session().saveDeviceId(u"dev-1"_s));
        waitForTask(
            session().saveSession(u"tok"_s, std::nullopt, std::nullopt, Json::object({{"name", "laptop"}})));
        QVERIFY(stored(StoreKeys::TokenExpiresAt));
        QVERIFY(stored(StoreKeys::TokenExpiresAt)->isNull()); // the key exists, holding null
        QVERIFY(!session().user());
        QCOMPARE(session().deviceId(), u"dev-1"_s); // a device without "id" leaves the earlier id
    }

    void emptyTokenIsSignedOut()
    {
        waitForTask(session().saveSession(QString()));
        // The token decides whether someone is signed in, and an empty one counts as none.
        QVERIFY(!session().isLoggedIn());
    }

    // Verification is assumed unless the record says otherwise: without a readable record, or with
    // the field missing or null, the answer is true. Once the field has a value, only the JSON
    // boolean true counts, so the text "true" and the number 1 both read as not verified.
    void userRecordReading_data()
    {
        QTest::addColumn<QString>("stored"); // null string: no record at all
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<bool>("verified");
        QTest::newRow("no record") << QString() << false << true;
        QTest::newRow("not JSON") << u"{oops"_s << false << true;
        QTest::newRow("JSON but not an object") << u"[1,2]"_s << false << true;
        QTest::newRow("no emailVerified field") << u"{\"email\":\"a@b.c\"}"_s << true << true;
        QTest::newRow("emailVerified null") << u"{\"emailVerified\":null}"_s << true << true;
        QTest::newRow("emailVerified true") << u"{\"emailVerified\":true}"_s << true << true;
        QTest::newRow("emailVerified false") << u"{\"emailVerified\":false}"_s << true << false;
        QTest::newRow("emailVerified as text") << u"{\"emailVerified\":\"true\"}"_s << true << false;
        QTest::newRow("emailVerified as number") << u"{\"emailVerified\":1}"_s << true << false;
    }

    void userRecordReading()
    {
        QFETCH(QString, stored);
        QFETCH(bool, hasUser);
        QFETCH(bool, verified);
        // A null QString stands for "no record" and skips the write, so the getter meets an absent
        // key and not an empty text.
        if (!stored.isNull())
            putUserText(stored);
        QCOMPARE(session().user().has_value(), hasUser);
        QCOMPARE(session().isEmailVerified(), verified);
        if (!hasUser)
            QVERIFY(!session().email());
    }

    // A missing record is not created just to hold the flag. A record without the field differs
    // from true, so it is written and announced once.
    void setEmailVerifiedOnlyWritesAChange_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("value");
        QTest::addColumn<int>("notifications");
        QTest::newRow("no record: nothing") << QString() << true << 0;
        QTest::newRow("same value: nothing") << u"{\"emailVerified\":true}"_s << true << 0;
        QTest::newRow("missing field counts as null") << u"{\"email\":\"x\"}"_s << true << 1;
        QTest::newRow("false to true") << u"{\"emailVerified\":false}"_s << true << 1;
    }

    void setEmailVerifiedOnlyWritesAChange()
    {
        QFETCH(QString, stored);
        QFETCH(bool, value);
        QFETCH(int, notifications);
        if (!stored.isNull())
            putUserText(stored);
        // Created after the record is in place, so the count covers setEmailVerified alone.
        QSignalSpy changed(&session(), &SessionStore::changed);
        waitForTask(session().setEmailVerified(value));
        QCOMPARE(changed.count(), notifications);
        if (notifications) {
            // Compared as serialised JSON, where the boolean true and the text "true" look
            // different.
            QCOMPARE((*session().user())["emailVerified"].dump(), Json(value).dump());
            if (stored.contains(u"email\":\"x"_s))
                QCOMPARE((*session().user())["email"].dump(),
                         Json("x").dump()); // the rest of the record is kept
        }
    }

    // Recording an expiry or a device id is bookkeeping and tells listeners nothing, in contrast
    // to saveSession and clear.
    void quietWrites()
    {
        QSignalSpy changed(&session(), &SessionStore::changed);
        session().touchExpiry(QDateTime(QDate(2030, 5, 6), QTime(7, 8, 9), Qt::UTC));
        session().touchExpiry(std::nullopt); // nothing to record: the earlier value stays
        waitForTask(session().saveDeviceId(u"d"_s));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(*stored(StoreKeys::TokenExpiresAt), StoreValue(u"2030-05-06T07:08:09.000Z"_s));
    }

    void clearRemovesTheSessionOnly()
    {
        // Two entries that do not belong to the session and must outlive the sign-out.
        waitForTask(Store::box().put(QString::fromLatin1(StoreKeys::VpnDisclosureAccepted), true));
        waitForTask(Store::box().put(QString::fromLatin1(StoreKeys::InstallationId), u"inst"_s));
        waitForTask(session().saveSession(u"tok"_s, QDateTime::currentDateTimeUtc(),
                                          Json::object({{"email", "e"}}), Json::object({{"id", "d"}})));

        // The spy starts after saveSession, whose own notification would otherwise be counted
        // here.
        QSignalSpy changed(&session(), &SessionStore::changed);
        waitForTask(session().clear());
        QCOMPARE(changed.count(), 1);
        for (const char *key :
             {StoreKeys::ApiToken, StoreKeys::TokenExpiresAt, StoreKeys::AuthUser, StoreKeys::DeviceId})
            QVERIFY2(!stored(key), key);
        QVERIFY(stored(StoreKeys::VpnDisclosureAccepted));
        QVERIFY(stored(StoreKeys::InstallationId));

        // Already signed out: silent, even with leftovers such as a device id.
        waitForTask(session().saveDeviceId(u"orphan"_s));
        waitForTask(session().clear());
        // Still 1 from the first clear: the second one removed the orphaned device id without
        // notifying.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!stored(StoreKeys::DeviceId));
    }

    // A keyring may ask the user to unlock it before it answers: only a store that records a session
    // gives a reason to ask it anything at start, and a signed-out user is never asked.
    void keyringIsAskedOnlyForARecordedSession_data()
    {
        // The first column lists what the box holds before the keyring is attached, the second the
        // exact calls the keyring should then receive.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("signedIn");
        const QStringList probeRead{u"probe"_s, u"read"_s};
        QTest::newRow("nothing stored") << QStringList() << QStringList() << false;
        QTest::newRow("leftovers outside the session")
            << QStringList{QString::fromLatin1(StoreKeys::InstallationId)} << QStringList() << false;
        QTest::newRow("session with an expiry")
            << QStringList{QString::fromLatin1(StoreKeys::TokenExpiresAt)} << probeRead << true;
        QTest::newRow("session with a user")
            << QStringList{QString::fromLatin1(StoreKeys::AuthUser)} << probeRead << true;
        // A token found in the box itself is handed to the keyring: the calls are a probe and then
        // a write, with no read, since the token is already known.
        QTest::newRow("token of an earlier version") << QStringList{QString::fromLatin1(StoreKeys::ApiToken)}
                                                     << QStringList{u"probe"_s, u"write"_s} << true;
    }
    void keyringIsAskedOnlyForARecordedSession()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, asked);
        QFETCH(bool, signedIn);
        // What counts is that a key is present. The expiry gets the text "tok", which is no date,
        // and its row still expects a probe and a read. The user record gets an empty JSON object.
        for (const QString &key : keys)
            waitForTask(Store::box().put(key, key == QString::fromLatin1(StoreKeys::AuthUser)
                                                  ? StoreValue(u"{}"_s)
                                                  : StoreValue(u"tok"_s)));
        auto keyring = std::make_shared<LoggingSecretStore>();
        // Filled for each row, the signed-out ones too. There isLoggedIn must stay false although
        // the keyring holds a token, which shows that it was not consulted.
        keyring->secret = u"tok"_s;
        // The session instance outlives this test, so the keyring has to be detached even when a
        // check below returns early. Detaching logs a warning, which is announced first to keep it
        // out of the output.
        const auto dropKeyring = qScopeGuard([&] {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no Secret Service answers"_s));
            waitForTask(session().useSecretStore(nullptr));
        });
        waitForTask(session().useSecretStore(keyring));
        QCOMPARE(keyring->asked, asked);
        QCOMPARE(session().isLoggedIn(), signedIn);
        // Holds for the signed-out rows as well, where the keyring has not been asked anything
        // yet.
        QVERIFY(session().tokenInSecretStore());

        // Signing out of nothing asks nothing either; a sign-in keeps its token in the keyring.
        const qsizetype before = keyring->asked.size();
        if (!signedIn) {
            waitForTask(session().clear());
            QCOMPARE(keyring->asked.size(), before);
            waitForTask(session().saveSession(u"new"_s));
            // Taking the list from the earlier size on leaves just the calls made by the sign-in:
            // one write, with no further probe.
            QCOMPARE(keyring->asked.mid(before), QStringList{u"write"_s});
            QCOMPARE(keyring->secret, u"new"_s);
            // The token must live in one place, so nothing of it may remain in the box file.
            QVERIFY(!stored(StoreKeys::ApiToken));
        }
    }
};

QTEST_GUILESS_MAIN(TestSessionStore)
#include "tst_session_store.moc"
