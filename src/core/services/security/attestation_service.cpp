/*
 * Turns the configured attestation method into a JSON proof, or into nothing. The entry point
 * picks one route by the method's name and awaits it inside a try block, so an exception thrown in
 * a route ends there as a logged warning. The browser route starts a loopback listener, opens the
 * challenge page with the listener's port and a random state, then waits for a request that
 * carries both that state and a token. The two channel routes first fetch a nonce from the panel,
 * pass it to the native call and repeat it in the proof.
 */
#include "core/services/security/attestation_service.h"

#include "core/constants/api_urls.h"
#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/services/desktop/browser_opener.h"
#include "core/services/security/browser_return_page.h"
#include "core/services/security/loopback_listener.h"
#include "core/utils/crypto.h"
#include "core/utils/method_channel.h"

#include <QLoggingCategory>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcAttestation, "quorvel.attestation")

namespace {

using namespace Qt::StringLiterals;

const QString AttestationChannel = u"quorvel/attestation"_s;

// A missing member, a value that is not a string and an empty string all come back as an empty
// QString, so callers need a single isEmpty() check: {"nonce": 7} counts as no nonce. The type is
// tested before get, which would throw on a number.
QString nonEmptyText(const Json &object, const char *member)
{
    auto it = object.find(member);
    if (it == object.end() || !it->is_string())
        return {};
    return toQString(it->get<std::string>());
}

} // namespace

AttestationService &AttestationService::instance()
{
    // Both arguments are evaluated on the first call only, so the ApiClient must be in the service
    // locator before then.
    static AttestationService service(sl<ApiClient>(), BootstrapService::instance());
    return service;
}

AttestationService::AttestationService(ApiClient &api, BootstrapService &bootstrap)
    : m_api(api)
    , m_bootstrap(bootstrap)
{
}

QString AttestationService::_randomState() { return Crypto::randomToken(32); }

QCoro::Task<std::optional<Json>> AttestationService::obtain()
{
    const SecurityConfig security = m_bootstrap.current().security;
    if (!security.attestationRequired)
        co_return std::nullopt;
    const QString method = security.method.value_or(QString());
    try {
        if (method == u"PLAY_INTEGRITY"_s)
            co_return co_await _playIntegrity();
        if (method == u"APP_ATTEST"_s)
            co_return co_await _appAttest();
        if (method == u"TURNSTILE"_s)
            co_return co_await _turnstile(security.challengeUrl.value_or(QString()));
    } catch (const Failure &failure) {
        qCWarning(lcAttestation).noquote() << "Attestation: " + method + " failed" << failure.message();
        co_return std::nullopt;
    } catch (const std::exception &error) {
        qCWarning(lcAttestation).noquote() << "Attestation: " + method + " failed" << error.what();
        co_return std::nullopt;
    }
    // Reached only when no name matched, which includes a configuration that requires attestation
    // but names no method; the logged text then ends after "unknown method".
    qCWarning(lcAttestation).noquote() << "Attestation: unknown method " + method;
    co_return std::nullopt;
}

QCoro::Task<std::optional<Json>> AttestationService::_turnstile(QString challengeUrl)
{
    if (challengeUrl.isEmpty())
        co_return std::nullopt;
    // Listening starts before the browser opens, because the page needs the port in its query and
    // may answer at once.
    LoopbackListener listener; // closed by its destructor on every path, exceptions included
    const QString state = _randomState();

    QUrl page(challengeUrl);
    QUrlQuery query(page);
    // Values already in the configured URL are removed first, so each name occurs once: a query of
    // lang=en&state=old keeps lang=en, loses the old state and gains the new one.
    query.removeAllQueryItems(u"redirect_uri"_s);
    query.removeAllQueryItems(u"state"_s);
    query.addQueryItem(u"redirect_uri"_s, u"http://127.0.0.1:%1/turnstile"_s.arg(listener.port()));
    query.addQueryItem(u"state"_s, state);
    page.setQuery(query);

    if (!BrowserOpener::current().open(page))
        co_return std::nullopt;
    const std::optional<QString> token = co_await _awaitToken(listener, state);
    listener.close();
    if (!token)
        co_return std::nullopt;
    co_return Json{{"type", "TURNSTILE"}, {"token", token->toStdString()}};
}

QCoro::Task<std::optional<QString>> AttestationService::_awaitToken(LoopbackListener &listener, QString state)
{
    for (;;) {
        // Each call gets the full silence limit again: with 180 s, a stray request at 170 s lets
        // the wait run until 350 s.
        const LoopbackListener::Next next = co_await listener.next(m_silence);
        if (next.outcome == LoopbackListener::Outcome::TimedOut)
            throw std::runtime_error("no answer from the challenge page");
        if (next.outcome == LoopbackListener::Outcome::Closed)
            co_return std::nullopt;
        // The path is not checked: only the state proves the answer is ours.
        const QString token = next.request.query.queryItemValue(u"token"_s, QUrl::FullyDecoded);
        // A missing item reads as an empty string, so isEmpty() also covers a request without a
        // token. A request that fails either test, such as a browser asking for an icon, gets a
        // 404 and the wait goes on.
        if (next.request.query.queryItemValue(u"state"_s, QUrl::FullyDecoded) == state && !token.isEmpty()) {
            listener.respond(
                200, "text/html; charset=utf-8",
                browserReturnPage(u"Verified"_s, u"You can close this tab and return to Quorvel."_s));
            co_return token;
        }
        listener.respond(404);
    }
}

QCoro::Task<QString> AttestationService::_nonce()
{
    const Json body = Json{{"platform", "DESKTOP"}};
    const ApiResponse response =
        co_await m_api.post(QString::fromLatin1(ApiUrls::AuthAttestNonce), body, ApiClient::silent());
    const QString nonce = nonEmptyText(response.object(), "nonce");
    if (nonce.isEmpty())
        throw std::runtime_error("The panel returned no nonce");
    co_return nonce;
}

QCoro::Task<std::optional<Json>> AttestationService::_playIntegrity()
{
    const QString nonce = co_await _nonce();
    const Json arguments = Json{{"nonce", nonce.toStdString()}};
    const Json answer =
        co_await MethodChannel(AttestationChannel).invokeMethod(u"playIntegrity"_s, arguments);
    // The type check has to come first, since get_ref throws when the value is not a string.
    if (!answer.is_string() || answer.get_ref<const std::string &>().empty())
        co_return std::nullopt;
    co_return Json{{"type", "PLAY_INTEGRITY"}, {"token", answer}, {"nonce", nonce.toStdString()}};
}

QCoro::Task<std::optional<Json>> AttestationService::_appAttest()
{
    const QString nonce = co_await _nonce();
    const Json arguments = Json{{"nonce", nonce.toStdString()}};
    const Json answer = co_await MethodChannel(AttestationChannel).invokeMethod(u"appAttest"_s, arguments);
    if (!answer.is_object())
        co_return std::nullopt;
    const QString token = nonEmptyText(answer, "token");
    const QString keyId = nonEmptyText(answer, "keyId");
    if (token.isEmpty() || keyId.isEmpty())
        co_return std::nullopt;
    co_return Json{{"type", "APP_ATTEST"},
                   {"token", token.toStdString()},
                   {"keyId", keyId.toStdString()},
                   {"nonce", nonce.toStdString()}};
}
