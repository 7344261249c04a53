// The sign-in, registration and confirmation screens' state against the fake panel over real HTTP:
// validation, the requests sent, the inline error line, and where each outcome leads.

#include "app/router/app_router.h"
#include "core/helpers/toast_model.h"
#include "core/registry/service_locator.h"
#include "core/services/auth/default_firebase_options.h"
#include "core/services/auth/google_auth_service.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "features/auth/presentation/login_form.h"
#include "features/auth/presentation/register_form.h"
#include "features/auth/presentation/verify_email_form.h"
#include "support/fake_browser.h"
#include "support/panel_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Login = u"/api/v1/auth/login"_s;
const QString Register = u"/api/v1/auth/register"_s;
const QString Verify = u"/api/v1/auth/email/verify"_s;
const QString Resend = u"/api/v1/auth/email/resend"_s;

// The success body that login and registration share. Only emailVerified varies, and it decides
// whether the form leads to /home or /verify-email.
Json sessionAnswer(bool verified)
{
    // Json reads a braced list as an object only if every element is a pair that starts with a
    // string, which is why even the single id needs double braces: {"id", 77} alone would be an
    // array.
    return Json{{"data",
                 {{"token", "tok-1"},
                  {"user", {{"email", "ada@example.com"}, {"emailVerified", verified}}},
                  {"device", {{"id", 77}}}}}};
}

} // namespace

// Drives each form as its screen would: set the properties, run the action, then look at the
// request the panel received, the form's own state and the router's path. The router and the
// session store are singletons shared by all the tests.
class TestSignInForms : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    // Points into m_fixture and is owned by it, so it is valid only between init() and cleanup().
    FakePanel *m_panel = nullptr;
    AppRouter &router() { return AppRouter::instance(); }

    // Lets every started task and the store writes behind it finish.
    static void settle(const std::function<bool()> &done) { QVERIFY(QTest::qWaitFor(done, 3000)); }

    // Puts a session straight into the store without going through the login form, so the
    // confirmation tests can start signed in. The address is the one the form's texts show later.
    void signIn(bool verified)
    {
        waitForTask(SessionStore::instance().saveSession(
            u"tok"_s, std::nullopt, Json{{"email", "ada@example.com"}, {"emailVerified", verified}}));
    }

private Q_SLOTS:
    // Runs before each test and each data row. The bootstrap answer has to be registered before
    // refresh() asks for it, and the panel is reset afterwards, before the test registers its own
    // answers. Going to /login gives the path that the failure tests expect to find unchanged.
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        m_panel = &m_fixture->panel();
        m_panel->on(u"GET"_s, u"/api/v1/bootstrap"_s,
                    FakeReply::json(200, Json{{"security", {{"attestation", {{"required", false}}}}}}));
        waitForTask(BootstrapService::instance().refresh());
        m_panel->reset();
        router().go(u"/login"_s);
    }
    void cleanup() { m_fixture.reset(); }

    void loginValidation_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sent");
        // The email is judged and sent trimmed, so three spaces count as blank. The password goes
        // out with its spaces, since they may be part of it.
        QTest::newRow("blank email") << u"   "_s << u"secret"_s << false;
        QTest::newRow("empty password") << u"ada@example.com"_s << QString() << false;
        QTest::newRow("padded email, spaced password") << u"  ada@example.com "_s << u" pw "_s << true;
    }

    void loginValidation()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, sent);
        m_panel->on(u"POST"_s, Login, FakeReply::json(401, Json{{"message", "Wrong email or password."}}));
        LoginForm form;
        form.setProperty("email", email);
        form.setProperty("password", password);
        waitForTask(form.login());
        QCOMPARE(m_panel->count(u"POST"_s, Login), sent ? 1 : 0);
        if (!sent) {
            QCOMPARE(form.error(), u"Enter your email and password."_s);
            return;
        }
        const Json body = m_panel->requests(u"POST"_s, Login).front().json();
        QCOMPARE(body["email"].dump(), Json("ada@example.com").dump());
        QCOMPARE(body["password"].dump(), Json(" pw ").dump());
        QCOMPARE(form.error(), u"Wrong email or password."_s);
        QVERIFY(!form.signingIn());
    }

    // "Forgot password?" signed out: the address comes from the e-mail field, and every answer is a line
    // under the form (good news or the panel's reason, which says when to try again when rate-limited).
    void forgotPassword_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("status"); // 0: nothing is sent
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("blank") << u"  "_s << 0 << u"Enter your email address."_s << false;
        QTest::newRow("sent") << u" ada@example.com "_s << 200 << u"Reset link sent. Check your inbox."_s
                              << true;
        QTest::newRow("rate limited") << u"ada@example.com"_s << 429
                                      << u"Please wait 42 seconds before asking for another link."_s << false;
    }

    void forgotPassword()
    {
        QFETCH(QString, email);
        QFETCH(int, status);
        QFETCH(QString, answer);
        QFETCH(bool, sent);
        const QString Forgot = u"/api/v1/auth/password/forgot"_s;
        // The blank row, with status 0, gets the 200 answer registered too, but its request count
        // below shows that the form never asks.
        m_panel->on(u"POST"_s, Forgot,
                    status == 429 ? FakeReply::json(
                        429, Json{{"message", answer.toStdString()}, {"code", "RATE_LIMITED"}})
                                  : FakeReply::json(200, Json{{"data", Json::object()}}));
        LoginForm form;
        form.setProperty("email", email);
        form.openReset();
        QVERIFY(form.resetOpen());
        QCOMPARE(form.property("resetEmail").toString(), email.trimmed());
        waitForTask(form.requestReset());
        QCOMPARE(m_panel->count(u"POST"_s, Forgot), status ? 1 : 0);
        if (status)
            QCOMPARE(m_panel->requests(u"POST"_s, Forgot).front().json()["email"].dump(),
                     Json("ada@example.com").dump());
        // On 429 the line is the panel's message word for word. On 200 the body holds only an
        // empty data object, so the success text is the form's own.
        QCOMPARE(form.resetMessage(), answer);
        QCOMPARE(form.resetSent(), sent);
        QVERIFY(!form.sendingReset());
        QCOMPARE(form.error(), QString()); // the sign-in line is left alone
        QCOMPARE(ToastModel::instance().count(), 0);
        form.closeReset();
        QVERIFY(!form.resetOpen());
        QCOMPARE(form.resetMessage(), QString());
    }

    void signInLeadsByVerification_data()
    {
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("target");
        QTest::newRow("verified") << true << u"/home"_s;
        QTest::newRow("unverified") << false << u"/verify-email"_s;
    }

    void signInLeadsByVerification()
    {
        QFETCH(bool, verified);
        QFETCH(QString, target);
        m_panel->on(u"POST"_s, Login, FakeReply::json(200, sessionAnswer(verified)));
        LoginForm form;
        form.setProperty("email", u"ada@example.com"_s);
        form.setProperty("password", u"password1"_s);
        waitForTask(form.login());
        QCOMPARE(form.error(), QString());
        QCOMPARE(router().path(), target);
        // A depth of 1 means the login page was replaced and not stacked, so there is no way back
        // to it after signing in.
        QCOMPARE(router().depth(), 1);
    }

    void loginFailureWithoutMessage()
    {
        // The body is not JSON and holds no message to show, so the form has to supply a line
        // itself. Its wording is left open.
        m_panel->on(u"POST"_s, Login, FakeReply::text(500, "oops"));
        LoginForm form;
        form.setProperty("email", u"ada@example.com"_s);
        form.setProperty("password", u"password1"_s);
        waitForTask(form.login());
        QVERIFY(!form.error().isEmpty());
        QCOMPARE(router().path(), u"/login"_s);
    }

    void registerValidation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sent");
        // Seven characters is one short of the minimum. Eight spaces pass, because the password is
        // measured untrimmed, while a name of spaces counts as not given.
        QTest::newRow("7 characters") << QString() << u"ada@example.com"_s << u"1234567"_s << false;
        QTest::newRow("blank email") << QString() << u"  "_s << u"12345678"_s << false;
        QTest::newRow("8 spaces, blank name") << u"   "_s << u"ada@example.com"_s << u"        "_s << true;
        QTest::newRow("named") << u" Ada "_s << u"ada@example.com"_s << u"12345678"_s << true;
    }

    void registerValidation()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, sent);
        m_panel->on(u"POST"_s, Register, FakeReply::json(200, sessionAnswer(false)));
        router().push(u"/register"_s);
        RegisterForm form;
        form.setProperty("name", name);
        form.setProperty("email", email);
        form.setProperty("password", password);
        waitForTask(form.create());
        QCOMPARE(m_panel->count(u"POST"_s, Register), sent ? 1 : 0);
        if (!sent) {
            QCOMPARE(form.error(), u"Enter a valid email and a password of at least 8 characters."_s);
            QCOMPARE(router().path(), u"/register"_s);
            return;
        }
        const Json body = m_panel->requests(u"POST"_s, Register).front().json();
        // A blank name is left out of the body instead of being sent as an empty string. The guard
        // matters for the read as well: operator[] on a const Json must not be asked for a missing
        // key.
        QCOMPARE(body.contains("name"), !name.trimmed().isEmpty());
        if (body.contains("name"))
            QCOMPARE(body["name"].dump(), Json("Ada").dump());
        QCOMPARE(body["password"].dump(), Json(password.toStdString()).dump());
        QCOMPARE(router().path(), u"/verify-email"_s);
    }

    // Closing the Google prompt is not an error; the buttons come back.
    void cancelledGooglePromptShowsNothing()
    {
        FakeBrowser browser;
        // The scripted browser answers with error=access_denied, the OAuth answer for a user who
        // declines. The three addresses in the options all point at the fake panel.
        browser.setScript({FakeBrowser::callbackWith({{u"error"_s, u"access_denied"_s}})});
        GoogleAuthService::instance().setOptions(
            {u"client"_s, u"key"_s, m_panel->baseUrl(), m_panel->baseUrl(), m_panel->baseUrl()});
        LoginForm form;
        QVERIFY(form.googleAvailable());
        // Returns while the sign-in is still running, so the busy flags can be seen set before
        // settle() runs the event loop.
        form.signInWithGoogle();
        QVERIFY(form.googleBusy());
        QVERIFY(form.busy());
        settle([&] { return !form.googleBusy(); });
        QCOMPARE(form.error(), QString());
        QVERIFY(!form.busy());
        QCOMPARE(router().path(), u"/login"_s);
        GoogleAuthService::instance().setOptions(DefaultFirebaseOptions::currentPlatform());
    }

    void codeFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("dashes") << u"12-34-56"_s << u"123456"_s;
        QTest::newRow("spaces and letters") << u" 1a2 b3"_s << u"123"_s;
        QTest::newRow("capped at six") << u"1234567890"_s << u"123456"_s;
        // These are Arabic-Indic digits, which QChar::isDigit() would accept. The filter keeps
        // only 0 to 9, so nothing is left.
        QTest::newRow("other digits are not digits here") << u"١٢٣"_s << QString();
    }

    void codeFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        signIn(false);
        VerifyEmailForm form;
        form.setCode(typed);
        QCOMPARE(form.code(), kept);
    }

    // The filter runs first: 12-3 is kept as 123, three digits, and is refused without a request.
    // Four are enough, even though the form's intro speaks of a six-digit code.
    void confirmNeedsFourDigits()
    {
        signIn(false);
        router().go(u"/verify-email"_s);
        m_panel->on(u"POST"_s, Verify, FakeReply::json(200, Json::object()));
        VerifyEmailForm form;
        form.setCode(u"12-3"_s);
        waitForTask(form.verify());
        QCOMPARE(form.error(), u"Enter the code from the email."_s);
        QCOMPARE(m_panel->count(u"POST"_s, Verify), 0);

        form.setCode(u"1234"_s);
        waitForTask(form.verify());
        QCOMPARE(m_panel->count(u"POST"_s, Verify), 1);
        QCOMPARE(m_panel->requests(u"POST"_s, Verify).front().json()["code"].dump(), Json("1234").dump());
        QCOMPARE(form.error(), QString());
        QCOMPARE(router().path(), u"/home"_s);
    }

    // A new form starts its 60 s wait at once, and resend() sends nothing while it runs. The wait
    // counts down by one per tick.
    void resendCountdown()
    {
        signIn(false);
        VerifyEmailForm form;
        QCOMPARE(form.intro(), u"Enter the six-digit code we sent to ada@example.com."_s);
        QCOMPARE(form.cooldown(), 60);
        QCOMPARE(form.resendLabel(), u"Send a new code (60s)"_s);
        QVERIFY(!form.canResend());
        form.resend();
        QCOMPARE(m_panel->count(u"POST"_s, Resend), 0);

        // With a tick of 1 ms the 60 steps fit well inside the 3 s that settle() allows.
        form.setTickInterval(1);
        settle([&] { return form.cooldown() == 0; });
        QCOMPARE(form.resendLabel(), u"Send a new code"_s);
        QVERIFY(form.canResend());

        m_panel->on(u"POST"_s, Resend, FakeReply::json(200, Json{{"resendInSeconds", 30}}));
        // Back to a slow tick before asking, or the new count could drop below 30 before it is
        // checked. The 30 comes from resendInSeconds in the answer, not from the starting 60.
        form.setTickInterval(1000);
        waitForTask(form.requestCode());
        QCOMPARE(form.info(), u"We sent a new code to ada@example.com."_s);
        QCOMPARE(form.cooldown(), 30);
        QVERIFY(!form.canResend());
    }

    void resendWhenAlreadyVerifiedGoesHome()
    {
        signIn(false);
        router().go(u"/verify-email"_s);
        // An address that is already confirmed needs no new code, so this answer leads home
        // instead of starting another wait.
        m_panel->on(u"POST"_s, Resend, FakeReply::json(200, Json{{"emailVerified", true}}));
        VerifyEmailForm form;
        waitForTask(form.requestCode());
        settle([&] { return router().path() == u"/home"_s; });
        QCOMPARE(form.error(), QString());
    }

    void differentAccountSignsOut()
    {
        signIn(false);
        router().go(u"/verify-email"_s);
        VerifyEmailForm form;
        // Besides clearing the session, this has to replace the page: at depth 1 nobody can go
        // back to the confirmation screen without an account.
        waitForTask(form.switchAccount());
        QVERIFY(!SessionStore::instance().isLoggedIn());
        QCOMPARE(router().path(), u"/login"_s);
        QCOMPARE(router().depth(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSignInForms)
#include "tst_sign_in_forms.moc"
