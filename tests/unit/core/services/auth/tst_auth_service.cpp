// The account service against the fake panel over real HTTP: what it sends, what it stores, and how each
// failure reaches the screens.

#include "core/constants/store_keys.h"
#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/google_auth_service.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/services/vpn/vpn_disclosure.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "support/fake_browser.h"
#include "support/fake_panel.h"
#include "support/scratch_store.h"
#include "support/test_api_client.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// Calls the account singletons and then checks three things: the result they return, the requests
// the panel recorded and what is left in the session store. A fresh store and panel are built
// before each test, the shared services are reset, the API client is pointed at the new panel, and
// one bootstrap refresh sets the starting configuration. Slots ending in _data supply rows to the
// slot of the same name, and the metatype declarations let replies and results travel as columns.
// Tests that need a signed-in user write the session straight to the store, so the panel's record
// holds only the calls under test.
Q_DECLARE_METATYPE(AuthResult)
Q_DECLARE_METATYPE(FakeReply)

namespace {

const QString Login = u"/api/v1/auth/login"_s;
const QString Register = u"/api/v1/auth/register"_s;
const QString BootstrapPath = u"/api/v1/bootstrap"_s;

// The session sits inside a "data" wrapper here, while other tests answer with the same fields at
// the top level; the service has to read both. The device id is a number, although the session
// store hands it back as text.
Json sessionAnswer()
{
    return Json{{"data",
                 {{"token", "tok-1"},
                  {"expiresAt", "2027-03-04T05:06:07.000Z"},
                  {"user", {{"email", "ada@example.com"}, {"emailVerified", false}}},
                  {"device", {{"id", 77}}}}}};
}

// The configuration that makes attestation obtainable: required, with a method and a page to open.
// Compare the answer in init, where "required" is false and neither of the others is given.
Json bootstrapWithTurnstile(const QString &challengeUrl)
{
    return Json{
        {"security",
         {{"attestation",
           {{"required", true}, {"method", "TURNSTILE"}, {"challengeUrl", challengeUrl.toStdString()}}}}}};
}

} // namespace

class TestAuthService : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchStore> m_store;
    std::unique_ptr<FakePanel> m_panel;
    // Looked up on each call, so the fixture keeps no reference across the reset in init.
    AuthService &auth() { return AuthService::instance(); }
    SessionStore &session() { return SessionStore::instance(); }

    // Stores a session without any HTTP call, so request counts stay at zero. The user is entitled
    // to premium on purpose: later tests check whether that entitlement survives or is
    // overwritten.
    void signIn()
    {
        waitForTask(session().saveSession(u"tok"_s, std::nullopt,
                                          Json{{"email", "a@b.c"}, {"entitlements", {{"premium", true}}}}));
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<ScratchStore>();
        m_panel = std::make_unique<FakePanel>();
        ServiceLocator::instance().reset();
        // Needs the new panel's address, so the panel must be built first. Tests that aim the
        // client elsewhere depend on this line to bring the next test back to a working panel.
        useTestApiClient(m_panel->baseUrl());
        // Start every test from the built-in configuration: attestation not required.
        m_panel->on(u"GET"_s, BootstrapPath,
                    FakeReply::json(200, Json{{"security", {{"attestation", {{"required", false}}}}}}));
        waitForTask(BootstrapService::instance().refresh());
        // Drops the refresh above from the panel's record. Otherwise it would be counted by tests
        // that expect exactly zero or one bootstrap request.
        m_panel->reset();
    }
    void cleanup()
    {
        // Both are released here, in reverse order of creation. Assigning a new object in init
        // builds it before the old one is destroyed, so without this cleanup two stores or two
        // panels would exist at once for a moment.
        m_panel.reset();
        m_store.reset();
    }

    void loginOpensTheSession()
    {
        m_panel->on(u"POST"_s, Login, FakeReply::json(200, sessionAnswer()));
        QCOMPARE(waitForTask(auth().login(u"ada@example.com"_s, u"secret-pw"_s)), AuthResult::success());

        const Json body = m_panel->requests(u"POST"_s, Login).front().json();
        std::vector<std::string> keys;
        for (const auto &[key, value] : body.items())
            keys.push_back(key);
        // The expected order is not alphabetical, so this holds only while Json keeps insertion
        // order. The dump() comparisons further down depend on field order in the same way.
        QCOMPARE(keys, (std::vector<std::string>{"email", "password", "device"}));
        QVERIFY(body["device"].is_object());

        QCOMPARE(session().token(), u"tok-1"_s);
        QCOMPARE(session().deviceId(), u"77"_s);
        // The expiry is read from the raw store and must be the panel's own text, milliseconds and
        // "Z" included, not a reformatted date.
        QCOMPARE(*Store::box().get(QString::fromLatin1(StoreKeys::TokenExpiresAt)),
                 StoreValue(u"2027-03-04T05:06:07.000Z"_s));
        QVERIFY(!auth().isEmailVerified());
        QCOMPARE(session().email(), u"ada@example.com"_s);
    }

    void sessionAnswersThatStoreNothing_data()
    {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<AuthResult>("expected");
        // A 200 without a usable token is still a failure. It carries no code, and the slot below
        // uses that to decide whether a warning is expected.
        QTest::newRow("no token") << FakeReply::json(200, Json{{"data", {{"user", {{"email", "x"}}}}}})
                                  << AuthResult::failure(u"The server did not return a session token."_s);
        QTest::newRow("empty token") << FakeReply::json(200, Json{{"token", ""}})
                                     << AuthResult::failure(u"The server did not return a session token."_s);
        // For this code the first field message, "Email is taken", replaces the general "Invalid
        // input". A field may hold a list or a single string: "Too short" becomes a list of one.
        QTest::newRow("validation with fields")
            << FakeReply::json(
                   422, Json{{"message", "Invalid input"},
                             {"code", "VALIDATION_FAILED"},
                             {"errors", {{"email", {"Email is taken", "Other"}}, {"password", "Too short"}}}})
            << AuthResult::failure(
                   u"Email is taken"_s, u"VALIDATION_FAILED"_s,
                   {{u"email"_s, {u"Email is taken"_s, u"Other"_s}}, {u"password"_s, {u"Too short"_s}}});
        // With no field errors to pick from, the text falls back to the panel's message.
        QTest::newRow("validation without fields")
            << FakeReply::json(422, Json{{"message", "Invalid input"}, {"code", "VALIDATION_FAILED"}})
            << AuthResult::failure(u"Invalid input"_s, u"VALIDATION_FAILED"_s);
        // The second code whose field message wins over the general one: "Domain blocked" is
        // shown, not "m".
        QTest::newRow("blocked domain")
            << FakeReply::json(400, Json{{"message", "m"},
                                         {"code", "EMAIL_DOMAIN_BLOCKED"},
                                         {"errors", {{"email", {"Domain blocked"}}}}})
            << AuthResult::failure(u"Domain blocked"_s, u"EMAIL_DOMAIN_BLOCKED"_s,
                                   {{u"email"_s, {u"Domain blocked"_s}}});
        // For this code the field errors are still passed on, but the text stays "Wrong password"
        // rather than the field's "x".
        QTest::newRow("other code keeps the message")
            << FakeReply::json(401, Json{{"message", "Wrong password"},
                                         {"code", "BAD_CREDENTIALS"},
                                         {"errors", {{"password", {"x"}}}}})
            << AuthResult::failure(u"Wrong password"_s, u"BAD_CREDENTIALS"_s, {{u"password"_s, {u"x"_s}}});
    }

    void sessionAnswersThatStoreNothing()
    {
        QFETCH(FakeReply, answer);
        QFETCH(AuthResult, expected);
        m_panel->on(u"POST"_s, Login, answer);
        // An expected message that does not appear fails the test, so it is announced only for the
        // rows where the panel refuses. Those are the rows with a code.
        if (!expected.code.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Auth: request failed"_s));
        QCOMPARE(waitForTask(auth().login(u"a@b.c"_s, u"pw"_s)), expected);
        QVERIFY(!session().isLoggedIn());
    }

    void userThatIsNotAnObjectKeepsTheStoredOne()
    {
        // Stores a user but no token, so the logged-in state checked at the end can only come from
        // the login.
        waitForTask(session().saveUser(Json{{"email", "kept@example.com"}}));
        m_panel->on(u"POST"_s, Login, FakeReply::json(200, Json{{"token", "t"}, {"user", "nonsense"}}));
        // A "user" of the wrong type does not fail the login: the token is saved and the earlier
        // record stays.
        QVERIFY(waitForTask(auth().login(u"a"_s, u"b"_s)).ok);
        QCOMPARE(session().email(), u"kept@example.com"_s);
        QVERIFY(session().isLoggedIn());
    }

    void unreachablePanel()
    {
        // Replaces the client from init with one aimed at a loopback port where no server is
        // expected. The request then fails without an answer, and the result has general text and
        // no code.
        useTestApiClient(u"http://127.0.0.1:9"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Auth: request failed"_s));
        QCOMPARE(waitForTask(auth().login(u"a"_s, u"b"_s)),
                 AuthResult::failure(u"Something went wrong. Please check your internet connection."_s));
    }

    void registrationRetriesOnceWithProof()
    {
        // The configuration in force did not ask for proof; the panel does, and the refreshed one agrees.
        FakeBrowser browser;
        // The scripted browser builds its redirect from the query of the page that was opened. It
        // has to copy "state" from there, because the value is not known when the script is
        // written.
        browser.setScript({FakeBrowser::toRedirect([](const QUrlQuery &opened) {
            QUrlQuery q;
            q.addQueryItem(u"token"_s, u"turnstile-token"_s);
            q.addQueryItem(u"state"_s, opened.queryItemValue(u"state"_s));
            return q;
        })});
        // A queued reply is used once and before the standing one. The first attempt therefore
        // gets the 403 and the second gets the session.
        m_panel->enqueue(
            u"POST"_s, Register,
            FakeReply::json(403, Json{{"message", "Proof needed"}, {"code", "ATTESTATION_REQUIRED"}}));
        m_panel->on(u"POST"_s, Register, FakeReply::json(200, sessionAnswer()));
        m_panel->on(
            u"GET"_s, BootstrapPath,
            FakeReply::json(200, bootstrapWithTurnstile(u"https://challenge.example/page?theme=dark"_s)));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Auth: request failed"_s));
        // One call covers the whole path: refused POST, bootstrap refresh, challenge page in the
        // browser, then a second POST with the token. Only the refusal is expected to be logged.
        QCOMPARE(waitForTask(auth().registerAccount(u"ada@example.com"_s, QString(), u"pw12345678"_s)),
                 AuthResult::success());

        const auto attempts = m_panel->requests(u"POST"_s, Register);
        QCOMPARE(attempts.size(), 2);
        QVERIFY(!attempts[0].json().contains("attestation"));
        QVERIFY(!attempts[0].json().contains("name")); // an empty name is not sent
        // The token the browser brought back is sent on unchanged, together with the method named
        // by the refreshed configuration.
        QCOMPARE(attempts[1].json()["attestation"].dump(),
                 Json({{"type", "TURNSTILE"}, {"token", "turnstile-token"}}).dump());
        // The refresh happens once, after the refusal. The one in init is not counted, since the
        // record was cleared there.
        QCOMPARE(m_panel->count(u"GET"_s, BootstrapPath), 1);
        // The challenge page kept its own query next to ours.
        const QUrlQuery opened(browser.opened().front());
        QCOMPARE(opened.queryItemValue(u"theme"_s), u"dark"_s);
        // The redirect address is a URL inside a query, so it is fully decoded before its ending
        // is compared.
        QVERIFY(opened.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded).endsWith(u"/turnstile"_s));
    }

    void registrationWithoutObtainableProofReturnsTheFirstFailure()
    {
        const FakeReply refusal =
            FakeReply::json(403, Json{{"message", "Proof needed"}, {"code", "ATTESTATION_REQUIRED"}});
        m_panel->on(u"POST"_s, Register, refusal);
        m_panel->on(u"GET"_s, BootstrapPath, // still not required
                    FakeReply::json(200, Json{{"security", {{"attestation", {{"required", false}}}}}}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Auth: request failed"_s));
        QCOMPARE(waitForTask(auth().registerAccount(u"a@b.c"_s, u"Ada"_s, u"pw"_s)),
                 AuthResult::failure(u"Proof needed"_s, u"ATTESTATION_REQUIRED"_s));
        // Without proof a second POST would only repeat the first, so the caller gets the original
        // refusal. The single bootstrap request shows that the configuration was still checked for
        // a way to obtain proof.
        QCOMPARE(m_panel->count(u"POST"_s, Register), 1);
        QCOMPARE(m_panel->count(u"GET"_s, BootstrapPath), 1);
        // A name that is not empty is sent, unlike the empty one in the test before.
        QCOMPARE(m_panel->requests(u"POST"_s, Register).front().json()["name"].dump(), Json("Ada").dump());
    }

    void loginNeverAsksForProof()
    {
        m_panel->on(u"POST"_s, Login,
                    FakeReply::json(403, Json{{"message", "m"}, {"code", "ATTESTATION_REQUIRED"}}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Auth: request failed"_s));
        QVERIFY(!waitForTask(auth().login(u"a"_s, u"b"_s)).ok);
        QCOMPARE(m_panel->count(u"POST"_s, Login), 1);
        // The same code that makes registration refresh the configuration and try again is an
        // ordinary failure for login: one POST and no bootstrap request.
        QCOMPARE(m_panel->count(u"GET"_s, BootstrapPath), 0);
    }

    void socialSignInOutcomes()
    {
        QCOMPARE(waitForTask(auth().signInWithApple()),
                 AuthResult::failure(u"Sign in with Apple is not available on this device."_s));

        // The user refuses consent in the browser: cancelled, with no text for the screen.
        FakeBrowser browser;
        browser.setScript({FakeBrowser::callbackWith({{u"error"_s, u"access_denied"_s}})});
        // All three Google addresses point at the panel, so the token exchange and the Firebase
        // trade are answered there as well. The change is made on a shared instance and is undone
        // at the end of the test.
        GoogleAuthService::instance().setOptions(
            {u"client"_s, u"key"_s, m_panel->baseUrl(), m_panel->baseUrl(), m_panel->baseUrl()});
        QCOMPARE(waitForTask(auth().signInWithGoogle()), AuthResult::cancelled());
        // Cancelling must stop before the panel's own sign-in endpoint is reached.
        QCOMPARE(m_panel->count(u"POST"_s, u"/api/v1/auth/social"_s), 0);

        // Google succeeds; the panel's answer decides.
        browser.setScript({FakeBrowser::callbackWith({{u"code"_s, u"c"_s}})});
        m_panel->on(u"POST"_s, u"/token"_s, FakeReply::json(200, Json{{"id_token", "g"}}));
        // The chain hands values on: the code "c" buys the Google token "g", which is traded for
        // the Firebase token "fb" and a display name. That name appears again in the panel request
        // checked below.
        m_panel->on(u"POST"_s, u"/v1/accounts:signInWithIdp"_s,
                    FakeReply::json(200, Json{{"idToken", "fb"}, {"displayName", "Ada L"}}));
        m_panel->on(u"POST"_s, u"/api/v1/auth/social"_s, FakeReply::json(200, sessionAnswer()));
        QCOMPARE(waitForTask(auth().signInWithGoogle()), AuthResult::success());
        // The panel is told "FIREBASE", not Google, because the token it receives was issued by
        // the Firebase trade.
        QCOMPARE(m_panel->requests(u"POST"_s, u"/api/v1/auth/social"_s).front().json()["provider"].dump(),
                 Json("FIREBASE").dump());
        QCOMPARE(m_panel->requests(u"POST"_s, u"/api/v1/auth/social"_s).front().json()["name"].dump(),
                 Json("Ada L").dump());
        // init sets no Google options, so the platform's own are put back for the tests that
        // follow.
        GoogleAuthService::instance().setOptions(DefaultFirebaseOptions::currentPlatform());
    }

    void verifyingTheEmailKeepsEntitlements()
    {
        signIn();
        m_panel->enqueue(u"POST"_s, u"/api/v1/auth/email/verify"_s, FakeReply::json(200, Json::object()));
        // The record written by signIn does not mention verification, so the flag is set to false
        // first. Otherwise the check after the empty 200 would not show that verifying changed it.
        waitForTask(session().setEmailVerified(false));
        QVERIFY(waitForTask(auth().verifyEmailCode(u"123456"_s)).ok);
        QVERIFY(auth().isEmailVerified());

        // This answer brings a whole user. Its email is taken over, but its "premium": false must
        // not replace the stored true.
        m_panel->enqueue(u"POST"_s, u"/api/v1/auth/email/verify"_s,
                         FakeReply::json(200, Json{{"data",
                                                    {{"email", "new@b.c"},
                                                     {"emailVerified", true},
                                                     {"entitlements", {{"premium", false}}}}}}));
        QVERIFY(waitForTask(auth().verifyEmailCode(u"654321"_s)).ok);
        QCOMPARE(session().email(), u"new@b.c"_s);
        QVERIFY(auth().isPremium()); // the stored entitlements win over the answer's
    }

    void requestingACode_data()
    {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("alreadyVerified");
        QTest::addColumn<int>("resendIn");
        // No wait is given in this answer, so the default of 60 applies, as it does in the failing
        // rows.
        QTest::newRow("already verified")
            << FakeReply::json(200, Json{{"emailVerified", true}}) << true << true << 60;
        // The fraction is cut off, not rounded: 42.9 gives 42, where rounding would give 43.
        QTest::newRow("panel's wait, truncated")
            << FakeReply::json(200, Json{{"resendInSeconds", 42.9}, {"codeLength", 6}}) << true << false
            << 42;
        QTest::newRow("no wait given") << FakeReply::json(200, Json::object()) << true << false << 60;
        // Text is not converted to a number. The whole request counts as failed even though the
        // status is 200, and 30 is not used.
        QTest::newRow("wait as text is malformed")
            << FakeReply::json(200, Json{{"resendInSeconds", "30"}}) << false << false << 60;
        QTest::newRow("refused") << FakeReply::json(429,
                                                    Json{{"message", "Slow down"}, {"code", "RATE_LIMITED"}})
                                 << false << false << 60;
    }

    void requestingACode()
    {
        QFETCH(FakeReply, answer);
        QFETCH(bool, ok);
        QFETCH(bool, alreadyVerified);
        QFETCH(int, resendIn);
        signIn();
        waitForTask(session().setEmailVerified(false));
        m_panel->on(u"POST"_s, u"/api/v1/auth/email/resend"_s, answer);
        if (!ok)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(u"^Auth: verification code request failed"_s));
        const EmailCodeRequest result = waitForTask(auth().requestEmailCode());
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.alreadyVerified, alreadyVerified);
        QCOMPARE(result.resendInSeconds, resendIn);
        // The flag was set to false above, so it is true only if the service stored the panel's
        // "already verified" answer.
        QCOMPARE(auth().isEmailVerified(), alreadyVerified);
        // A failed request must carry some text for the screen, but the wording is left open here.
        if (!ok)
            QVERIFY(result.message && !result.message->isEmpty());
    }

    void profileUpdate()
    {
        signIn();
        m_panel->enqueue(u"PATCH"_s, u"/api/v1/me"_s,
                         FakeReply::json(200, Json{{"email", "a@b.c"}, {"country", "DE"}}));
        QVERIFY(waitForTask(auth().updateProfile(u"DE"_s, QString())).ok);
        // An empty name is sent as null here, whereas registration leaves the field out.
        QCOMPARE(m_panel->requests(u"PATCH"_s, u"/api/v1/me"_s).front().json().dump(),
                 Json({{"name", nullptr}, {"country", "DE"}}).dump());
        QVERIFY(auth().isPremium()); // entitlements kept

        // A 200 with an empty object counts as a failure, because there is no profile in it to
        // store.
        m_panel->enqueue(u"PATCH"_s, u"/api/v1/me"_s, FakeReply::json(200, Json::object()));
        QCOMPARE(waitForTask(auth().updateProfile(u"DE"_s, u"Ada"_s)),
                 AuthResult::failure(u"The server did not return a profile."_s));
    }

    void profileSync()
    {
        // Signed out: nothing is asked.
        waitForTask(auth().syncProfile());
        QCOMPARE(m_panel->requests().size(), 0);

        signIn();
        m_panel->on(u"GET"_s, u"/api/v1/me"_s,
                    FakeReply::json(200, Json{{"data", {{"email", "synced@b.c"}, {"tier", "FREE"}}}}));
        m_panel->on(u"GET"_s, u"/api/v1/me/entitlements"_s,
                    FakeReply::json(200, Json{{"premium", false}, {"maxDevices", 5}}));
        // Two answers are joined into one record: the profile supplies the email, and the whole
        // entitlements body goes under "entitlements".
        waitForTask(auth().syncProfile());
        QCOMPARE(session().email(), u"synced@b.c"_s);
        // signIn stored premium as true, so a sync overwrites entitlements, where verifying an
        // email or editing the profile keeps them.
        QVERIFY(!auth().isPremium());
        QCOMPARE((*auth().currentUser())["entitlements"]["maxDevices"].dump(), Json(5).dump());

        // Entitlements failing: the profile is still stored, without them.
        m_panel->on(u"GET"_s, u"/api/v1/me/entitlements"_s, FakeReply::json(500, Json::object()));
        m_panel->on(u"GET"_s, u"/api/v1/me"_s, FakeReply::json(200, Json{{"email", "again@b.c"}}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Auth: entitlements sync failed"_s));
        waitForTask(auth().syncProfile());
        QCOMPARE(session().email(), u"again@b.c"_s);
        // The old entitlements are not carried over either: "maxDevices" from the previous sync is
        // gone, because the new profile replaced the record.
        QVERIFY(!auth().currentUser()->contains("entitlements"));

        // The profile failing changes nothing.
        m_panel->on(u"GET"_s, u"/api/v1/me"_s, FakeReply::json(503, Json::object()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Auth: profile sync failed"_s));
        waitForTask(auth().syncProfile());
        QCOMPARE(session().email(), u"again@b.c"_s);
    }

    void signOutClearsLocallyWhateverThePanelSays()
    {
        signIn();
        waitForTask(VpnDisclosure::accept());
        // Switched only after the session exists, so that logout is the call that finds no panel.
        // The failure is logged and the local session is cleared all the same.
        useTestApiClient(u"http://127.0.0.1:9"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Auth: sign-out call failed"_s));
        waitForTask(auth().logout());
        QVERIFY(!auth().isLoggedIn());
        QVERIFY(VpnDisclosure::accepted()); // signing out keeps the disclosure
    }

    void accountDeletion()
    {
        signIn();
        waitForTask(VpnDisclosure::accept());
        m_panel->enqueue(u"DELETE"_s, u"/api/v1/me"_s, FakeReply::json(500, Json{{"message", "Try later"}}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Auth: account deletion failed"_s));
        QCOMPARE(waitForTask(auth().deleteAccount()), AuthResult::failure(u"Try later"_s));
        // A refused deletion must leave the user signed in, so the session may be cleared only
        // after the panel confirms.
        QVERIFY(auth().isLoggedIn());

        // An empty 204 is enough to count as confirmation; no body is needed.
        m_panel->enqueue(u"DELETE"_s, u"/api/v1/me"_s, FakeReply::json(204, Json()));
        QCOMPARE(waitForTask(auth().deleteAccount()), AuthResult::success());
        QVERIFY(!auth().isLoggedIn());
        // Deleting the account also withdraws the accepted disclosure, which is the difference
        // from signing out.
        QVERIFY(!VpnDisclosure::accepted());
    }

    void premiumRule_data()
    {
        QTest::addColumn<QString>("user"); // empty: no record
        QTest::addColumn<bool>("premium");
        QTest::newRow("no record") << QString() << false;
        // Either source is enough on its own. The tier decides here, and the entitlement decides
        // in the next row.
        QTest::newRow("tier premium, entitlements say no")
            << u"{\"tier\":\"PREMIUM\",\"entitlements\":{\"premium\":false}}"_s << true;
        QTest::newRow("free tier, entitled")
            << u"{\"tier\":\"FREE\",\"entitlements\":{\"premium\":true}}"_s << true;
        // Only a real boolean counts; the text "true" does not.
        QTest::newRow("premium as text") << u"{\"entitlements\":{\"premium\":\"true\"}}"_s << false;
        // A renewing subscription does not grant premium without the "premium" flag or the tier.
        QTest::newRow("subscription alone")
            << u"{\"entitlements\":{\"subscription\":{\"autoRenew\":true}}}"_s << false;
    }

    void premiumRule()
    {
        QFETCH(QString, user);
        QFETCH(bool, premium);
        // The rule takes just the user record, so neither a session nor the panel is involved. An
        // empty column stands for a missing record, since an empty string could not be parsed as
        // one.
        QCOMPARE(
            AuthService::isPremiumUser(user.isEmpty() ? std::nullopt : std::optional<Json>(parseJson(user))),
            premium);
    }
};

// Gives the tests a core application without a GUI, which is enough for the networking they do.
// The .moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAuthService)
#include "tst_auth_service.moc"
