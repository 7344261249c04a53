// Google sign-in in the browser, end to end over loopback: a fake browser follows the redirect, the fake
// panel stands in for Google's token endpoint and the identity toolkit.

#include "core/services/auth/google_auth_service.h"
#include "core/services/auth/google_desktop_oauth.h"
#include "core/utils/crypto.h"
#include "core/utils/wait_for.h"
#include "support/fake_browser.h"
#include "support/fake_panel.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

using QueryItems = QList<QPair<QString, QString>>;
// Runs whole sign-in attempts and checks both ends: the address the browser was sent to and the
// pages it got back, then the two requests that trade the code for a Firebase token. The default
// replies set before each test describe a sign-in that works, so a test changes just the step it
// wants to fail. The browser script must be in place before the attempt starts, because the
// attempt opens the browser itself. Most tests build an attempt directly; the last one goes
// through the shared service to check its availability rule.
Q_DECLARE_METATYPE(GoogleSignInOutcome)
Q_DECLARE_METATYPE(FakeReply)

namespace {

const QString TokenPath = u"/token"_s;
const QString ExchangePath = u"/v1/accounts:signInWithIdp"_s;

} // namespace

class TestGoogleDesktopOAuth : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakePanel> m_google;
    std::unique_ptr<FakeBrowser> m_browser;

    // One server plays all three endpoints, so requests are told apart by path alone. It reads the
    // panel's address, so it can be called only after init has created the panel.
    DefaultFirebaseOptions options() const
    {
        return {u"client-123.apps"_s, u"key-abc"_s, m_google->baseUrl(), m_google->baseUrl(),
                m_google->baseUrl()};
    }
    // The attempt lives just for this call and is destroyed before the caller looks at the result.
    // "silence" is how long it waits for a browser that does not come back.
    GoogleSignInOutcome signIn(std::chrono::milliseconds silence = 10s)
    {
        GoogleDesktopOAuth attempt(options(), silence);
        return waitForTask(attempt.signIn());
    }
    // Calling this again replaces the earlier replies, which is how the failure rows override the
    // defaults from init.
    void googleAnswers(FakeReply token, FakeReply exchange)
    {
        m_google->on(u"POST"_s, TokenPath, std::move(token));
        m_google->on(u"POST"_s, ExchangePath, std::move(exchange));
    }
    // Valid only once a page has been opened, since front() on an empty list is undefined.
    QUrlQuery openedQuery() const { return QUrlQuery(m_browser->opened().front()); }

private Q_SLOTS:
    void init()
    {
        m_google = std::make_unique<FakePanel>();
        m_browser = std::make_unique<FakeBrowser>();
        googleAnswers(FakeReply::json(200, Json{{"id_token", "google-id"}}),
                      FakeReply::json(200, Json{{"idToken", "firebase-id"}, {"displayName", "Ada"}}));
    }
    void cleanup()
    {
        m_browser.reset();
        m_google.reset();
    }

    void successfulSignIn()
    {
        // The first request goes to another path on the listener without any parameters, as
        // browsers do for an icon. It must not be taken for the callback or end the attempt.
        m_browser->setScript(
            {FakeBrowser::toRedirect([](const QUrlQuery &) { return QUrlQuery(); }, u"/favicon.ico"_s),
             FakeBrowser::callbackWith({{u"code"_s, u"auth-code/1"_s}})});
        const GoogleSignInOutcome outcome = signIn();
        QCOMPARE(outcome, GoogleSignInOutcome::success(u"firebase-id"_s, u"Ada"_s));

        // The authorization request, parameters in order.
        QCOMPARE(m_browser->opened().size(), std::size_t(1));
        const QUrl opened = m_browser->opened().front();
        QCOMPARE(opened.path(), u"/o/oauth2/v2/auth"_s);
        const auto items = openedQuery().queryItems(QUrl::FullyDecoded);
        QStringList names;
        for (const auto &item : items)
            names << item.first;
        // Both the names and their order are fixed, so an added, missing or moved parameter fails
        // here.
        QCOMPARE(names,
                 (QStringList{u"client_id"_s, u"redirect_uri"_s, u"response_type"_s, u"scope"_s,
                              u"code_challenge"_s, u"code_challenge_method"_s, u"state"_s, u"prompt"_s}));
        const QUrl redirect(openedQuery().queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
        QCOMPARE(redirect.scheme(), u"http"_s);
        QCOMPARE(redirect.host(), u"localhost"_s);
        // QUrl gives -1 when an address names no port, so this proves that the listener's port is
        // part of the redirect.
        QVERIFY(redirect.port() > 0);
        QVERIFY(redirect.path().isEmpty());
        QCOMPARE(openedQuery().queryItemValue(u"scope"_s, QUrl::FullyDecoded), u"openid email profile"_s);
        QCOMPARE(openedQuery().queryItemValue(u"prompt"_s), u"select_account"_s);
        QCOMPARE(openedQuery().queryItemValue(u"state"_s).size(), 43);

        // The icon request got 404 and the callback the "Signed in" page.
        QTRY_COMPARE(m_browser->responses().size(), std::size_t(2));
        QCOMPARE(m_browser->responses()[0].status, 404);
        QCOMPARE(m_browser->responses()[1].status, 200);
        QVERIFY(m_browser->responses()[1].body.contains(
            "<h2 style=\"color:#2F7A1E;margin-bottom:8px\">Signed in</h2>"));
        QVERIFY(m_browser->responses()[1].body.contains("You can close this window and return to Quorvel."));

        // The code exchange: a form, fields in order, the verifier behind the challenge, no secret.
        const FakeRequest token = m_google->requests(u"POST"_s, TokenPath).front();
        QCOMPARE(token.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        const QUrlQuery form(QString::fromUtf8(token.body));
        const auto fields = form.queryItems(QUrl::FullyDecoded);
        // Exactly five fields: a client secret would make a sixth.
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields[0], qMakePair(u"grant_type"_s, u"authorization_code"_s));
        // The slash in the code shows that the value survives form encoding and decoding.
        QCOMPARE(fields[1], qMakePair(u"code"_s, u"auth-code/1"_s));
        QCOMPARE(fields[2], qMakePair(u"client_id"_s, u"client-123.apps"_s));
        // Must be the same address the browser was given, port included, because OAuth compares
        // the two.
        QCOMPARE(fields[3], qMakePair(u"redirect_uri"_s, redirect.toString()));
        QCOMPARE(fields[4].first, u"code_verifier"_s);
        // PKCE allows verifiers of 43 to 128 characters, so 86 is within range.
        QCOMPARE(fields[4].second.size(), 86);
        // Recomputes the challenge from the verifier and compares it with the one sent to the
        // browser, which ties the two requests to the same attempt.
        QCOMPARE(Crypto::codeChallenge(fields[4].second), openedQuery().queryItemValue(u"code_challenge"_s));

        // The identity-toolkit trade.
        const FakeRequest exchange = m_google->requests(u"POST"_s, ExchangePath).front();
        QCOMPARE(exchange.query.queryItemValue(u"key"_s), u"key-abc"_s);
        QCOMPARE(exchange.json().dump(), Json({{"postBody", "id_token=google-id&providerId=google.com"},
                                               {"requestUri", "http://localhost"},
                                               {"returnIdpCredential", true},
                                               {"returnSecureToken", true}})
                                             .dump());

        // The listener is gone: the redirect address no longer answers.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
        QVERIFY(!probe.waitForConnected(1000));
    }

    void browserAnswersThatEndTheAttempt_data()
    {
        QTest::addColumn<QueryItems>("callback");
        QTest::addColumn<bool>("echoState");
        QTest::addColumn<GoogleSignInOutcome>("expected");
        QTest::addColumn<QByteArray>("heading");
        // A refusal by the user counts as cancelled and has no error text, while other provider
        // errors become failures that quote the error code.
        QTest::newRow("consent refused")
            << QueryItems{{u"error"_s, u"access_denied"_s}} << true << GoogleSignInOutcome::wasCancelled()
            << QByteArray("Sign-in not completed");
        QTest::newRow("provider error")
            << QueryItems{{u"error"_s, u"server_error"_s}} << true
            << GoogleSignInOutcome::failure(u"Google refused the request (server_error)."_s)
            << QByteArray("Sign-in not completed");
        // Echoing is switched off so that the browser does not add the real state and "forged" is
        // the value that arrives.
        QTest::newRow("altered state")
            << QueryItems{{u"code"_s, u"c"_s}, {u"state"_s, u"forged"_s}} << false
            << GoogleSignInOutcome::failure(u"The sign-in response could not be trusted."_s)
            << QByteArray("Signed in");
    }

    // None of these reaches Google's token endpoint.
    void browserAnswersThatEndTheAttempt()
    {
        QFETCH(QueryItems, callback);
        QFETCH(bool, echoState);
        QFETCH(GoogleSignInOutcome, expected);
        QFETCH(QByteArray, heading);
        m_browser->setScript({FakeBrowser::callbackWith(callback, echoState)});
        QCOMPARE(signIn(), expected);
        QTRY_COMPARE(m_browser->responses().size(), std::size_t(1));
        QVERIFY(m_browser->responses()[0].body.contains(heading));
        // A code that arrives with the wrong state must not be exchanged, and an error has no code
        // to exchange.
        QCOMPARE(m_google->count(u"POST"_s, TokenPath), 0);
    }

    void googleSideFailures_data()
    {
        QTest::addColumn<FakeReply>("token");
        QTest::addColumn<FakeReply>("exchange");
        QTest::addColumn<QString>("error");
        const FakeReply good = FakeReply::json(200, Json{{"idToken", "f"}});
        // The toolkit reply is good here and in the next row, so the failure can only come from
        // the token step.
        QTest::newRow("token endpoint refuses")
            << FakeReply::json(400, Json{{"error", "invalid_grant"}}) << good << u"Google sign-in failed."_s;
        QTest::newRow("no id_token") << FakeReply::json(200, Json{{"access_token", "a"}}) << good
                                     << u"Google sign-in failed."_s;
        QTest::newRow("toolkit refuses")
            << FakeReply::json(200, Json{{"id_token", "g"}}) << FakeReply::json(500, Json{{"error", "x"}})
            << u"Google sign-in failed."_s;
        // The one row with its own text: both requests succeed, but the last answer has no token
        // in it.
        QTest::newRow("toolkit without idToken") << FakeReply::json(200, Json{{"id_token", "g"}})
                                                 << FakeReply::json(200, Json{{"displayName", "Ada"}})
                                                 << u"Firebase did not return an ID token."_s;
    }

    void googleSideFailures()
    {
        QFETCH(FakeReply, token);
        QFETCH(FakeReply, exchange);
        QFETCH(QString, error);
        googleAnswers(token, exchange);
        m_browser->setScript({FakeBrowser::callbackWith({{u"code"_s, u"c"_s}})});
        // The rows with the general text also log a warning, from either the exchange or the
        // sign-in step. An announced message that stays away fails the test, so the remaining row
        // must not announce one.
        if (error == u"Google sign-in failed."_s)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(u"^Google: desktop (token exchange|sign-in) failed"_s));
        QCOMPARE(signIn(), GoogleSignInOutcome::failure(error));
    }

    void silentBrowserCancels()
    {
        m_browser->setScript({}); // the user never comes back
        // The short limit replaces the default of ten seconds. Running out of time is reported as
        // a cancel, not as an error, and Google is not contacted.
        QCOMPARE(signIn(200ms), GoogleSignInOutcome::wasCancelled());
        QCOMPARE(m_google->requests().size(), 0);
    }

    void browserThatCannotOpen()
    {
        m_browser->setOpens(false);
        QCOMPARE(signIn(), GoogleSignInOutcome::failure(u"Could not open the browser."_s));
    }

    void unavailableWithoutAClientId()
    {
        GoogleAuthService &service = GoogleAuthService::instance();
        DefaultFirebaseOptions unconfigured = options();
        // Only the client id is removed and the rest stays usable, so the id alone makes the
        // service unavailable.
        unconfigured.desktopClientId.clear();
        service.setOptions(unconfigured);
        QVERIFY(!service.isAvailable());
        QCOMPARE(waitForTask(service.signIn()),
                 GoogleSignInOutcome::failure(u"Google sign-in is not available in this build."_s));
        // The refusal comes before the browser is opened.
        QVERIFY(m_browser->opened().empty());

        // Setting complete options on the same instance makes it available again, so the answer
        // follows the current options.
        service.setOptions(options());
        QVERIFY(service.isAvailable());
    }
};

QTEST_GUILESS_MAIN(TestGoogleDesktopOAuth)
#include "tst_google_desktop_oauth.moc"
