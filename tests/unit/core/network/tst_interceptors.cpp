// The interceptor chain through the real client: request ids, the bearer token, the sliding expiry,
// the ended-session handling and the development log's masking.

#include "core/constants/store_keys.h"
#include "core/helpers/toast_model.h"
#include "core/network/api_client.h"
#include "core/network/auth_interceptor.h"
#include "core/network/logger_interceptor.h"
#include "core/network/request_id_interceptor.h"
#include "core/store/session_end.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "support/fake_panel.h"
#include "support/scratch_store.h"

#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs a request to its end when only its side effects matter: the result is dropped and a Failure
// is swallowed. An exception of another type still passes through to the caller.
template<class T> void ignoreFailure(QCoro::Task<T> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const Failure &) {
    }
}

} // namespace

// The tests send real requests from an ApiClient to a FakePanel, then look at what the panel
// recorded or at what the scratch store and SessionStore hold afterwards. SessionStore and
// ToastModel are process-wide singletons, so one test's session or toasts would show up in the
// next unless init() and cleanup() gave each run a new store and an empty toast list.
class TestInterceptors : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchStore> m_store;
    // Created before the client, which takes its base URL from here, and released after it.
    std::unique_ptr<FakePanel> m_panel;
    std::unique_ptr<ApiClient> m_client;

    // Saves a complete session and blocks until the save is done. The token tok-123 is the value
    // that the header and log tests look for, and the expiry lies a day ahead so the session stays
    // current during a test. Tests that count SessionStore::changed create their spy after this
    // call, so that anything the save emits is not counted.
    void signIn(const Json &user = Json{{"email", "a@b.c"}, {"emailVerified", true}})
    {
        waitForTask(SessionStore::instance().saveSession(
            u"tok-123"_s, QDateTime::currentDateTimeUtc().addDays(1), user, Json{{"id", "dev-1"}}));
    }

    /// Waits until the background store work started by a hook has settled.
    static void settle() { QTest::qWait(20); }

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row. Rows that expect a
    // signed-out client depend on it, because a new store holds no session from the row before.
    void init()
    {
        m_store = std::make_unique<ScratchStore>();
        m_panel = std::make_unique<FakePanel>();
        m_client = std::make_unique<ApiClient>(m_panel->baseUrl());
        // Logging is off by default here; logMasksSecrets() turns it on with a sink of its own.
        m_client->logger().setEnabled(false);
        ToastModel::instance().clear();
    }
    // Runs after each test function and data row, also after a failed one, and releases the
    // objects in the reverse order of init().
    void cleanup()
    {
        // The wait has to come first: work that a response hook left running still needs the
        // client and the store that are released next.
        settle();
        m_client.reset();
        m_panel.reset();
        m_store.reset();
        ToastModel::instance().clear();
    }

    // Sends one request with an id of the caller's and two without, then samples the generator
    // directly, because two generated ids say little about how the digits are spread.
    void requestIdKeptOrGenerated()
    {
        m_panel->on(u"GET"_s, u"/api/v1/me"_s, FakeReply::json(200, Json::object()));
        ApiOptions own;
        // The name is set in lower case and looked up below as X-Request-Id, so the check also
        // covers header names being matched without regard to case.
        Headers::set(own.headers, "x-request-id", "caller-chosen");
        waitForTask(m_client->get(u"/api/v1/me"_s, {}, own));
        waitForTask(m_client->get(u"/api/v1/me"_s));
        waitForTask(m_client->get(u"/api/v1/me"_s));
        const auto log = m_panel->requests();
        QCOMPARE(log[0].header("X-Request-Id"), std::optional<QByteArray>("caller-chosen"));
        const QRegularExpression format(u"^[0-9a-f]{32}$"_s);
        QVERIFY(format.match(QString::fromLatin1(*log[1].header("X-Request-Id"))).hasMatch());
        QVERIFY(log[1].header("X-Request-Id") != log[2].header("X-Request-Id"));

        // Every digit position takes every value; no id repeats.
        QSet<QByteArray> ids;
        // One set for each digit position, collecting the characters seen there. With 2000 random
        // ids the chance that a given digit never turns up at a given position is (15/16)^2000,
        // about 10^-56, so a missing digit means a biased generator and not bad luck. An id with a
        // fixed digit, such as the version digit of a UUID, would leave a set of size 1.
        QList<QSet<char>> seen(32);
        for (int i = 0; i < 2000; ++i) {
            const QByteArray id = RequestIdInterceptor::generate();
            // A mismatch ends the test here, so the loop below can index positions 0 to 31 without
            // checking the length again.
            QVERIFY2(format.match(QString::fromLatin1(id)).hasMatch(), id.constData());
            ids.insert(id);
            for (int p = 0; p < 32; ++p)
                seen[p].insert(id[p]);
        }
        QCOMPARE(ids.size(), 2000);
        for (const auto &digits : seen)
            QCOMPARE(digits.size(), 16);
    }

    // The rows cover three reasons for leaving the session's token out: nobody is signed in, the
    // path is one that goes without it, or the request was given as an absolute URL.
    void authorizationHeader_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("path"); // "@" stands for the fake panel's own base URL
        QTest::addColumn<bool>("carriesToken");
        QTest::newRow("signed in, private path") << true << u"/api/v1/me"_s << true;
        QTest::newRow("signed in, devices") << true << u"/api/v1/devices"_s << true;
        QTest::newRow("signed in, bootstrap") << true << u"/api/v1/bootstrap"_s << false;
        // The extra segment shows that the exception also holds for a path below plans.
        QTest::newRow("signed in, below plans") << true << u"/api/v1/plans/monthly"_s << false;
        QTest::newRow("signed in, login") << true << u"/api/v1/auth/login"_s << false;
        QTest::newRow("signed in, password reset") << true << u"/api/v1/auth/password/reset"_s << false;
        // Reaches the same panel and path as the first row, so the form of the address alone
        // decides that the token stays off.
        QTest::newRow("signed in, absolute URL") << true << u"@/api/v1/me"_s << false;
        QTest::newRow("signed out, private path") << false << u"/api/v1/me"_s << false;
    }

    // Requests each path twice, first without an Authorization header and then with one from the
    // caller, so that a row shows both whether the token is added and what happens to a value
    // already there.
    void authorizationHeader()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, path);
        QFETCH(bool, carriesToken);
        if (signedIn)
            signIn();
        // The panel is set up by path alone, so the marker is cut off for the route: "@/api/v1/me"
        // becomes "/api/v1/me", while the client is given the base URL followed by that path.
        const QString wirePath = path.startsWith(u'@') ? path.mid(1) : path;
        m_panel->on(u"GET"_s, wirePath, FakeReply::json(200, Json::object()));
        ApiOptions callerHeader;
        Headers::set(callerHeader.headers, "Authorization", "Bearer caller");
        waitForTask(m_client->get(path.startsWith(u'@') ? m_panel->baseUrl() + wirePath : path));
        waitForTask(
            m_client->get(path.startsWith(u'@') ? m_panel->baseUrl() + wirePath : path, {}, callerHeader));
        const auto log = m_panel->requests();
        QCOMPARE(log.size(), 2);
        // nullopt stands for a header that was not sent at all, which is stricter than an empty
        // value.
        QCOMPARE(log[0].header("Authorization"),
                 carriesToken ? std::optional<QByteArray>("Bearer tok-123") : std::nullopt);
        // The session's token replaces a caller's value where authorisation applies.
        QCOMPARE(log[1].header("Authorization"),
                 std::optional<QByteArray>(carriesToken ? "Bearer tok-123" : "Bearer caller"));
    }

    // A usable date is expected back as ISO text with milliseconds; the other rows expect the
    // stored value to be left alone.
    void expiryHeader_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("stored"); // empty: the earlier value stays
        QTest::newRow("UTC with milliseconds")
            << QByteArray("2027-01-02T03:04:05.678Z") << u"2027-01-02T03:04:05.678Z"_s;
        // The value is parsed and written again, not copied: it gains ".000" but keeps its +02:00
        // offset and is not converted to UTC.
        QTest::newRow("offset") << QByteArray("2027-01-02T05:04:05+02:00")
                                << u"2027-01-02T05:04:05.000+02:00"_s;
        // An empty QByteArray made from "" is not null, so the header is sent with an empty value.
        // The default-constructed one in the last row is null, and the header is left out.
        QTest::newRow("empty") << QByteArray("") << QString();
        QTest::newRow("not a date") << QByteArray("next tuesday") << QString();
        QTest::newRow("absent") << QByteArray() << QString();
    }

    // Puts a marker in place of the stored expiry, lets one response pass through the client and
    // reads the entry back.
    void expiryHeader()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, stored);
        signIn();
        // Overwrites the expiry that signIn() has just saved. "earlier" cannot be the result of
        // parsing a date, so finding it afterwards proves that nothing was written.
        waitForTask(m_store->box().put(QString::fromLatin1(StoreKeys::TokenExpiresAt), u"earlier"_s));
        FakeReply reply = FakeReply::json(200, Json::object());
        // Tests for null and not for empty, or the "empty" row would turn into a second "absent"
        // row.
        if (!header.isNull())
            reply.withHeader("X-Token-Expires-At", header);
        m_panel->on(u"GET"_s, u"/api/v1/me"_s, reply);
        QSignalSpy changed(&SessionStore::instance(), &SessionStore::changed);
        waitForTask(m_client->get(u"/api/v1/me"_s));
        // Read straight after the request without settling, so the new expiry must be visible in
        // the store by the time the caller has its response.
        const StoreValue *value = m_store->box().get(QString::fromLatin1(StoreKeys::TokenExpiresAt));
        QVERIFY(value && value->text());
        QCOMPARE(*value->text(), stored.isEmpty() ? u"earlier"_s : stored);
        // Moving the expiry is silent; otherwise listeners would be notified by every response
        // that carries the header.
        QCOMPARE(changed.count(), 0);
    }

    // A 401 ends the session depending on the path, a 403 only together with the code
    // ACCOUNT_SUSPENDED, and neither does so on the login path. An empty code means that the body
    // has no "code" member.
    void endedSession_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("signedOutAfter");
        QTest::addColumn<int>("notifications");
        QTest::newRow("401 on a private path") << true << u"/api/v1/me"_s << 401 << QString() << true << 1;
        QTest::newRow("401 on login keeps the session")
            << true << u"/api/v1/auth/login"_s << 401 << QString() << false << 0;
        QTest::newRow("403 suspended on servers")
            << true << u"/api/v1/servers"_s << 403 << u"ACCOUNT_SUSPENDED"_s << true << 1;
        QTest::newRow("403 suspended on login")
            << true << u"/api/v1/auth/login"_s << 403 << u"ACCOUNT_SUSPENDED"_s << false << 0;
        QTest::newRow("403 other code") << true << u"/api/v1/me"_s << 403 << u"FORBIDDEN"_s << false << 0;
        QTest::newRow("500 changes nothing") << true << u"/api/v1/me"_s << 500 << QString() << false << 0;
        QTest::newRow("401 while signed out is silent")
            << false << u"/api/v1/me"_s << 401 << QString() << false << 0;
    }

    // Checks the outcome in two steps: first whether the session still counts as signed in, then,
    // for rows that end it, that its stored keys disappear and the listeners are told.
    void endedSession()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(bool, signedOutAfter);
        QFETCH(int, notifications);
        if (signedIn)
            signIn();
        Json body{{"message", "no"}};
        if (!code.isEmpty())
            body["code"] = code.toStdString();
        m_panel->on(u"GET"_s, path, FakeReply::json(status, body));
        QSignalSpy changed(&SessionStore::instance(), &SessionStore::changed);
        ignoreFailure(m_client->get(path, {}, ApiClient::silent()));
        // The request may fail back to the caller before the hook's own work has finished, so the
        // session is looked at only after a short wait.
        settle();
        // Covers three cases in one expression: a kept session gives true, an ended one false, and
        // the row that never signed in false as well.
        QCOMPARE(SessionStore::instance().isLoggedIn(), signedIn && !signedOutAfter);
        if (signedOutAfter) {
            // The clearing runs in the background, one key after the other.
            for (const char *key :
                 {StoreKeys::ApiToken, StoreKeys::TokenExpiresAt, StoreKeys::AuthUser, StoreKeys::DeviceId})
                QVERIFY2(QTest::qWaitFor(
                             [&] { return !m_store->box().containsKey(QString::fromLatin1(key)); }, 2000),
                         key);
            // Awaited separately, because the missing keys do not prove that the notification has
            // been sent. The comparison after the block then applies to all rows, including those
            // that expect none.
            QVERIFY(QTest::qWaitFor([&] { return changed.count() == notifications; }, 2000));
        }
        QCOMPARE(changed.count(), notifications);
    }

    // Several 401s at once: one sign-out, one notification.
    void concurrentUnauthorized()
    {
        signIn();
        // The 30 ms delay keeps the first 401 from arriving before the other two requests have
        // started.
        m_panel->on(u"GET"_s, u"/api/v1/me"_s, FakeReply::json(401, Json::object()).after(30));
        QSignalSpy changed(&SessionStore::instance(), &SessionStore::changed);
        // The closure has a name because a coroutine lambda reads its captures from the closure
        // object while it runs; a temporary would be gone after the first suspension. QCoro tasks
        // start when they are called, so all three requests are under way before the first
        // co_await.
        auto all = [this]() -> QCoro::Task<> {
            auto a = m_client->get(u"/api/v1/me"_s);
            auto b = m_client->get(u"/api/v1/me"_s);
            auto c = m_client->get(u"/api/v1/me"_s);
            // Each task has its own try block, so the Failure of the first does not skip waiting
            // for the others.
            for (auto *task : {&a, &b, &c}) {
                try {
                    co_await std::move(*task);
                } catch (const Failure &) {
                }
            }
        };
        waitForTask(all());
        QVERIFY(!SessionStore::instance().isLoggedIn());
        QVERIFY(QTest::qWaitFor(
            [&] { return !m_store->box().containsKey(QString::fromLatin1(StoreKeys::DeviceId)); }, 2000));
        // Leaves time for a second notification to arrive, which the exact count below would then
        // catch.
        settle();
        QCOMPARE(changed.count(), 1);
        // These requests did not ask for silence, so an empty list shows that a 401 which ends the
        // session raises no toast.
        QCOMPARE(ToastModel::instance().count(), 0);
    }

    // No tunnel outlives its session: the 401's sign-out takes it down before the session is cleared,
    // and the 401 that the tunnel's release earns with the dead token starts no second sign-out.
    void unauthorizedTakesTheTunnelDownFirst()
    {
        signIn();
        const QString Tunnel = u"/api/v1/vpn/tunnel"_s;
        m_panel->on(u"GET"_s, u"/api/v1/me"_s, FakeReply::json(401, Json::object()));
        m_panel->on(u"DELETE"_s, Tunnel, FakeReply::json(401, Json::object()));
        int teardowns = 0;
        bool signedInDuringTeardown = false;
        // The hook refers to local variables of this test, so it must be replaced before the
        // function returns; installing an empty one below does that.
        SessionEnd::installTeardown([&]() -> QCoro::Task<> {
            ++teardowns;
            // Read before the first co_await, so it captures the state at the moment the teardown
            // begins.
            signedInDuringTeardown = SessionStore::instance().isLoggedIn();
            try {
                // Goes through the same client and interceptors as the request that started the
                // sign-out, and its 401 arrives while that sign-out is still waiting for this
                // hook. The Failure is caught so that the teardown ends normally.
                co_await m_client->del(Tunnel, ApiClient::silent());
            } catch (const Failure &) {
            }
        });
        QSignalSpy changed(&SessionStore::instance(), &SessionStore::changed);
        ignoreFailure(m_client->get(u"/api/v1/me"_s, {}, ApiClient::silent()));
        // Polled, because the sign-out goes on after the GET has already failed back to its
        // caller.
        QTRY_VERIFY(!SessionStore::instance().isLoggedIn());
        QTRY_COMPARE(changed.count(), 1);
        settle();
        SessionEnd::installTeardown({});
        QCOMPARE(teardowns, 1);
        QVERIFY(signedInDuringTeardown);
        // One DELETE together with one teardown shows that the nested 401 did not run the hook
        // again.
        QCOMPARE(m_panel->count(u"DELETE"_s, Tunnel), 1);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!SessionEnd::running());
    }

    // signIn() stores a user whose email is verified. The 403 with this code must turn that flag
    // off and notify once, yet leave the user signed in, unlike the codes that end a session.
    void emailNotVerified()
    {
        signIn();
        m_panel->on(u"GET"_s, u"/api/v1/servers"_s,
                    FakeReply::json(403, Json{{"code", "EMAIL_NOT_VERIFIED"}}));
        QSignalSpy changed(&SessionStore::instance(), &SessionStore::changed);
        ignoreFailure(m_client->get(u"/api/v1/servers"_s, {}, ApiClient::silent()));
        // The flag is changed in the background after the request has failed, so the notification
        // is the sign that it can be read.
        QVERIFY(QTest::qWaitFor([&] { return changed.count() == 1; }, 2000));
        QVERIFY(SessionStore::instance().isLoggedIn());
        QVERIFY(!SessionStore::instance().isEmailVerified());

        // Without a user record there is nothing to mark.
        waitForTask(m_store->box().remove(QString::fromLatin1(StoreKeys::AuthUser)));
        // The same 403 again, now with a session but no user record.
        ignoreFailure(m_client->get(u"/api/v1/servers"_s, {}, ApiClient::silent()));
        settle();
        // The handler must not create a record just to hold the flag.
        QVERIFY(!m_store->box().containsKey(QString::fromLatin1(StoreKeys::AuthUser)));
        // Still the one notification from the first request: with nothing changed, nobody is told.
        QCOMPARE(changed.count(), 1);
    }

    // The development log: entries are written, in order, and no secret reaches them.
    void logMasksSecrets()
    {
        signIn();
        QStringList lines;
        QList<QtMsgType> types;
        m_client->logger().setEnabled(true);
        // Collects the entries instead of printing them. The sink refers to the two local lists,
        // and the logger is switched off again before they go out of scope.
        m_client->logger().setSink([&](QtMsgType type, const QString &text) {
            types << type;
            lines << text;
        });
        // Each secret has a value of its own, so a failed check names the place that leaked. They
        // sit in the request body at the top level and inside a list, in nested response data, in
        // an error body and in the Authorization header.
        m_panel->on(
            u"POST"_s, u"/api/v1/auth/social"_s,
            FakeReply::json(
                200, Json::parse(R"({"data":{"token":"resp-secret","user":{"idToken":"id-secret"}}})")));
        m_panel->on(u"PATCH"_s, u"/api/v1/me"_s,
                    FakeReply::json(422, Json::parse(R"({"message":"bad","password":"err-secret"})")));
        waitForTask(m_client->post(
            u"/api/v1/auth/social"_s,
            Json::parse(R"({"email":"a@b.c","password":"pw-secret","nested":[{"idToken":"g-secret"}]})"),
            ApiClient::silent()));
        // Pairs a secret with a harmless field, so the checks below can tell masking one value
        // from dropping the whole body.
        ignoreFailure(m_client->patch(u"/api/v1/me"_s, Json{{"token", "body-secret"}, {"name", "Ann"}},
                                      ApiClient::silent()));

        // Two requests give two entries, as request and outcome are written together once the
        // outcome is known. The answered one is logged as information, the failed one as critical.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(types, QList<QtMsgType>({QtInfoMsg, QtCriticalMsg}));
        const QString all = lines.join(u'\n');
        for (const char *secret :
             {"tok-123", "resp-secret", "id-secret", "err-secret", "pw-secret", "g-secret", "body-secret"})
            QVERIFY2(!all.contains(QLatin1String(secret)), secret);
        QVERIFY(lines[0].startsWith(u"➡️ POST Request\n🔗 URI: "_s));
        QVERIFY(lines[0].contains(u"📍 Endpoint: /api/v1/auth/social\n"_s));
        QVERIFY(lines[0].contains(u"\"email\": \"a@b.c\""_s));
        QVERIFY(lines[0].contains(u"⬅️ Response\nSTATUS: 200 OK  ⏱️ "_s));
        // Checked on the second entry because /api/v1/me is a path that carries the token. The
        // header name stays readable and only its value is replaced.
        QVERIFY(lines[1].contains(u"Authorization: ***"_s));
        QVERIFY(lines[1].contains(u"\"name\": \"Ann\""_s));
        QVERIFY(lines[1].contains(u"❌ ERROR  ⏱️ "_s));
        QVERIFY(lines[1].contains(u"TYPE: badResponse\n"_s));

        // A disabled logger (release builds) writes nothing.
        m_client->logger().setEnabled(false);
        ignoreFailure(m_client->patch(u"/api/v1/me"_s, Json::object(), ApiClient::silent()));
        QCOMPARE(lines.size(), 2);
    }

    // The values are escaped twice: once for C++ and once for JSON. In the first row parseJson()
    // yields a string whose content is {"a":1}, not an object, so the row shows that JSON held
    // inside a string is recognised, indented and, in the next row, masked.
    void prettyJson_data()
    {
        QTest::addColumn<QString>("value"); // a JSON text of the value handed to prettyJson
        QTest::addColumn<QString>("expected");
        QTest::newRow("JSON text is re-indented") << u"\"{\\\"a\\\":1}\""_s << u"{\n  \"a\": 1\n}"_s;
        QTest::newRow("JSON text with a secret")
            << u"\"{\\\"token\\\":\\\"t\\\"}\""_s << u"{\n  \"token\": \"***\"\n}"_s;
        // A string that is not JSON comes out as it is, without the quotes.
        QTest::newRow("plain text") << u"\"hello\""_s << u"hello"_s;
        QTest::newRow("number") << u"42"_s << u"42"_s;
        QTest::newRow("list") << u"[1]"_s << u"[\n  1\n]"_s;
    }

    void prettyJson()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(LoggerInterceptor::prettyJson(parseJson(value)), expected);
    }
};

// Provides main() and the application object whose event loop the waits depend on. The moc output
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestInterceptors)
#include "tst_interceptors.moc"
