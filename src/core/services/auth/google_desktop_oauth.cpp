/*
 * Takes a browser sign-in from the authorization request to an identity-toolkit ID token. signIn
 * opens the loopback listener, sends the browser to the provider and waits in _awaitCallback for
 * the redirect; _redeem then makes two HTTP posts through _post, the second carrying the token won
 * by the first. The redirect URI and verifier are made once per attempt and handed along, because
 * the token request must repeat the same URI and prove the same verifier. Failed exchanges are
 * logged in detail, while the outcome carries only a short text.
 */
#include "core/services/auth/google_desktop_oauth.h"

#include "core/services/desktop/browser_opener.h"
#include "core/services/security/browser_return_page.h"
#include "core/services/security/loopback_listener.h"
#include "core/utils/crypto.h"
#include "core/utils/json.h"

#include <QCoroNetworkReply>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcGoogle, "quorvel.auth.google")

namespace {

using namespace Qt::StringLiterals;

// Applies to each post separately and counts time without transferred bytes, so it allows 20
// seconds of silence rather than limiting the whole redemption.
constexpr int HttpTimeoutMs = 20000;
constexpr const char *GoogleProviderId = "google.com";

const QString SignInFailed = u"Google sign-in failed."_s;

QByteArray formEncode(std::initializer_list<std::pair<const char *, QString>> fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        // Names go out unescaped, so they must be plain literals that need no encoding.
        out += name;
        out += '=';
        // Encoding the value keeps its own separators from splitting the form: code "4/a b"
        // becomes "code=4%2Fa%20b".
        out += QUrl::toPercentEncoding(value);
    }
    return out;
}

// Treats a missing member, a member of another type and an empty text alike, so callers need a
// single check before using a token.
std::optional<QString> nonEmptyText(const Json &object, const char *member)
{
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(member);
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string &>().empty())
        return std::nullopt;
    return toQString(it->get<std::string>());
}

} // namespace

GoogleDesktopOAuth::GoogleDesktopOAuth(DefaultFirebaseOptions options,
                                       std::chrono::milliseconds callbackSilence)
    : m_options(std::move(options))
    , m_callbackSilence(callbackSilence)
{
}

QCoro::Task<GoogleSignInOutcome> GoogleDesktopOAuth::signIn()
{
    // Declared outside the try block so that it outlives it; only the construction is expected to
    // throw here.
    std::unique_ptr<LoopbackListener> listener;
    try {
        listener = std::make_unique<LoopbackListener>();
    } catch (const std::exception &error) {
        qCWarning(lcGoogle) << "Google: desktop sign-in failed" << error.what();
        co_return GoogleSignInOutcome::failure(SignInFailed);
    }

    // The redirect names "localhost", as registered for desktop clients, with the port we were given.
    const QString redirectUri = u"http://localhost:%1"_s.arg(listener->port());
    // The verifier stays in this process until _redeem sends it; the browser URL carries just the
    // challenge derived from it, so a code seen in the browser cannot be redeemed on its own.
    const QString verifier = Crypto::randomToken(64);
    // Ties the callback to this attempt: the provider echoes the value and _awaitCallback compares
    // it.
    const QString state = Crypto::randomToken(32);

    QUrl authorize(m_options.authorizationBaseUrl + u"/o/oauth2/v2/auth"_s);
    QUrlQuery query;
    query.setQueryItems({{u"client_id"_s, m_options.desktopClientId},
                         {u"redirect_uri"_s, redirectUri},
                         {u"response_type"_s, u"code"_s},
                         {u"scope"_s, u"openid email profile"_s},
                         {u"code_challenge"_s, Crypto::codeChallenge(verifier)},
                         {u"code_challenge_method"_s, u"S256"_s},
                         {u"state"_s, state},
                         {u"prompt"_s, u"select_account"_s}});
    authorize.setQuery(query);

    // Without a browser no callback can come, so the attempt ends here instead of waiting out the
    // silence limit.
    if (!BrowserOpener::current().open(authorize)) {
        listener->close();
        co_return GoogleSignInOutcome::failure(u"Could not open the browser."_s);
    }

    const Callback callback = co_await _awaitCallback(*listener, state);
    // A refusal and a time-out both end as cancelled, which carries no error text.
    if (callback.timedOut || callback.cancelled) {
        listener->close();
        co_return GoogleSignInOutcome::wasCancelled();
    }
    if (!callback.code) {
        listener->close();
        co_return GoogleSignInOutcome::failure(callback.error.value_or(SignInFailed));
    }

    // The redirect URI is passed on unchanged, port included, because the token endpoint compares
    // it with the one in the authorization request.
    GoogleSignInOutcome outcome = co_await _redeem(*callback.code, redirectUri, verifier);
    listener->close();
    co_return outcome;
}

QCoro::Task<GoogleDesktopOAuth::Callback> GoogleDesktopOAuth::_awaitCallback(LoopbackListener &listener,
                                                                             QString expectedState)
{
    for (;;) {
        // The limit is passed afresh for each request, so it measures the silence since the last
        // one, not the total wait.
        const LoopbackListener::Next next = co_await listener.next(m_callbackSilence);
        // Silence and a listener that stops delivering ("No browser callback") are both time-outs.
        if (next.outcome != LoopbackListener::Outcome::Received)
            co_return Callback{std::nullopt, std::nullopt, false, true};

        const QUrlQuery &query = next.request.query;
        const bool hasError = query.hasQueryItem(u"error"_s);
        // A request with neither item is not the redirect. Skipping it matters, because it would
        // otherwise fail the state check below and end the attempt before the real callback
        // arrives.
        if (!hasError && !query.hasQueryItem(u"code"_s)) {
            listener.respond(404); // browsers also ask for icons
            continue;
        }

        // The page depends only on whether the provider sent an error; the client judges the rest.
        listener.respond(200, "text/html; charset=utf-8",
                         browserReturnPage(hasError ? u"Sign-in not completed"_s : u"Signed in"_s,
                                           u"You can close this window and return to Quorvel."_s));

        const QString error = query.queryItemValue(u"error"_s, QUrl::FullyDecoded);
        // This error code means that the user declined, so it is reported as a cancellation; other
        // codes become an error text that names them.
        if (hasError && error == u"access_denied"_s)
            co_return Callback{std::nullopt, std::nullopt, true, false};
        if (hasError)
            co_return Callback{std::nullopt, u"Google refused the request (%1)."_s.arg(error), false, false};
        // On a mismatch the code is dropped without being redeemed. A missing state reads as empty
        // text and is compared like any other value.
        if (query.queryItemValue(u"state"_s, QUrl::FullyDecoded) != expectedState)
            co_return Callback{std::nullopt, u"The sign-in response could not be trusted."_s, false, false};
        co_return Callback{query.queryItemValue(u"code"_s, QUrl::FullyDecoded), std::nullopt, false, false};
    }
}

QCoro::Task<GoogleDesktopOAuth::Exchange> GoogleDesktopOAuth::_post(QNetworkRequest request, QByteArray body)
{
    // The request was taken by value, so the timeout changes this copy and not the caller's
    // request.
    request.setTransferTimeout(HttpTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(m_http.post(request, body));
    co_await reply.get();
    Exchange exchange;
    // Read on failure too, since an error answer usually explains more than the network error
    // text; that text is used only when the body is empty.
    exchange.body = reply->readAll();
    exchange.ok = reply->error() == QNetworkReply::NoError;
    if (!exchange.ok)
        exchange.failure = exchange.body.isEmpty() ? reply->errorString() : QString::fromUtf8(exchange.body);
    co_return exchange;
}

QCoro::Task<GoogleSignInOutcome> GoogleDesktopOAuth::_redeem(QString code, QString redirectUri,
                                                             QString verifier)
{
    QNetworkRequest tokenRequest(QUrl(m_options.tokenBaseUrl + u"/token"_s));
    tokenRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    const QByteArray form = formEncode({{"grant_type", u"authorization_code"_s},
                                        {"code", code},
                                        {"client_id", m_options.desktopClientId},
                                        {"redirect_uri", redirectUri},
                                        {"code_verifier", verifier}});
    const Exchange token = co_await _post(tokenRequest, form);
    if (!token.ok) {
        qCWarning(lcGoogle).noquote() << "Google: desktop token exchange failed" << token.failure;
        co_return GoogleSignInOutcome::failure(SignInFailed);
    }
    // A successful status is not enough: the answer must also hold a non-empty id_token, or there
    // is nothing to trade in the second exchange.
    const std::optional<QString> googleIdToken =
        nonEmptyText(parseJson(QString::fromUtf8(token.body)), "id_token");
    if (!googleIdToken) {
        qCWarning(lcGoogle) << "Google: desktop sign-in failed: Google returned no id_token";
        co_return GoogleSignInOutcome::failure(SignInFailed);
    }

    QUrl exchangeUrl(m_options.identityToolkitBaseUrl + u"/v1/accounts:signInWithIdp"_s);
    exchangeUrl.setQuery(QUrlQuery{{u"key"_s, m_options.identityToolkitKey}});
    QNetworkRequest exchangeRequest(exchangeUrl);
    exchangeRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // postBody is a form-encoded text inside the JSON. The Google token is a JWT, whose characters
    // need no escaping in a form, so it is joined as it is. returnSecureToken asks for the ID
    // token read from the answer below.
    const Json body = {
        {"postBody", "id_token=" + googleIdToken->toStdString() + "&providerId=" + GoogleProviderId},
        {"requestUri", "http://localhost"},
        {"returnIdpCredential", true},
        {"returnSecureToken", true},
    };
    const Exchange firebase = co_await _post(exchangeRequest, QByteArray::fromStdString(body.dump()));
    if (!firebase.ok) {
        qCWarning(lcGoogle).noquote() << "Google: desktop token exchange failed" << firebase.failure;
        co_return GoogleSignInOutcome::failure(SignInFailed);
    }
    const Json answer = parseJson(QString::fromUtf8(firebase.body));
    const std::optional<QString> idToken = nonEmptyText(answer, "idToken");
    if (!idToken)
        co_return GoogleSignInOutcome::failure(u"Firebase did not return an ID token."_s);
    // The display name is optional: when it is missing or empty the sign-in still succeeds,
    // without a name.
    co_return GoogleSignInOutcome::success(*idToken, nonEmptyText(answer, "displayName"));
}
