/*
 * Runs the account operations against the panel and records their results in the session store.
 * Login, registration and social sign-in pass through _authRequest, which obtains a proof where
 * asked, to _openSession, which posts the request and saves the session. Social sign-in first gets
 * an identity token from a provider. Errors from panel calls become result objects or log lines,
 * and Failure has its own handler so that its message, code and field errors can be used. Sign-out
 * takes the tunnel down before the panel call and clears the stored session last.
 */
#include "core/services/auth/auth_service.h"

#include "core/constants/api_urls.h"
#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "core/services/auth/apple_auth_service.h"
#include "core/services/auth/google_auth_service.h"
#include "core/services/auth/user_record.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/services/device/device_info_service.h"
#include "core/services/security/attestation_service.h"
#include "core/services/vpn/vpn_disclosure.h"
#include "core/store/session_end.h"
#include "core/store/session_store.h"

#include <QLoggingCategory>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcAuth, "quorvel.auth")

namespace {

using namespace Qt::StringLiterals;

const QString SomethingWentWrong = u"Something went wrong."_s;

// The parameters named path in _authRequest and _openSession hide this helper, so inside those two
// the name means the endpoint string.
QString path(const char *p) { return QString::fromLatin1(p); }

// A value that is not a string or does not parse counts as no date, so a bad expiry does not fail
// the whole answer.
std::optional<QDateTime> parseDateTime(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(toQString(value.get<std::string>()), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

// Returns a copy. A member of another type is treated like a missing one, so a malformed user or
// device does not stop a session from being saved.
std::optional<Json> objectMember(const Json &object, const char *member)
{
    auto it = object.find(member);
    if (it == object.end() || !it->is_object())
        return std::nullopt;
    return *it;
}

/// A numeric member as a whole number of seconds; nothing when absent. Throws when present but not a
/// number: the answer is malformed.
std::optional<int> wholeNumber(const Json &object, const char *member)
{
    auto it = object.find(member);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number())
        throw std::runtime_error(std::string(member) + " is not a number");
    const double value = it->get<double>();
    if (!std::isfinite(value))
        throw std::runtime_error(std::string(member) + " is not a finite number");
    // The clamp works on doubles because converting an out-of-range double to int is undefined.
    // The fraction is cut, not rounded: 59.9 gives 59, and 1e12 gives the largest int.
    return int(std::clamp(std::trunc(value), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

} // namespace

AuthService &AuthService::instance()
{
    // The ApiClient must be registered before the first call, or sl() throws std::logic_error. The
    // other collaborators are singletons fetched here at the same moment.
    static AuthService service({sl<ApiClient>(), SessionStore::instance(), AttestationService::instance(),
                                BootstrapService::instance(), DeviceInfoService::instance(),
                                GoogleAuthService::instance(), AppleAuthService::instance()});
    return service;
}

AuthService::AuthService(Collaborators collaborators)
    : m_api(collaborators.api)
    , m_session(collaborators.session)
    , m_attestation(collaborators.attestation)
    , m_bootstrap(collaborators.bootstrap)
    , m_device(collaborators.device)
    , m_google(collaborators.google)
    , m_apple(collaborators.apple)
{
}

// ---- Reading the session ---------------------------------------------------------------------------

std::optional<Json> AuthService::currentUser() const { return m_session.user(); }

bool AuthService::isLoggedIn() const { return m_session.isLoggedIn(); }

bool AuthService::isEmailVerified() const { return m_session.isEmailVerified(); }

bool AuthService::isPremium() const { return isPremiumUser(m_session.user()); }

bool AuthService::isPremiumUser(const std::optional<Json> &user) { return UserRecord::isPremium(user); }

// ---- Failures ---------------------------------------------------------------------------------------

QString AuthService::_humanize(const Failure &apiFailure)
{
    const QString &code = apiFailure.code();
    // For these two codes the first message of the first field replaces the general one. Both
    // emptiness checks must come before first(), which may not be called on an empty list; if
    // either list is empty, the general message is used.
    if ((code == u"VALIDATION_FAILED"_s || code == u"EMAIL_DOMAIN_BLOCKED"_s)
        && !apiFailure.errors().isEmpty() && !apiFailure.errors().first().second.isEmpty())
        return apiFailure.errors().first().second.first();
    return apiFailure.message();
}

AuthResult AuthService::_failure(const Failure &failure)
{
    // Only an API failure passes its code and field errors on. Other failures give a text with an
    // empty code, so a check for a certain code, such as the one in _authRequest, does not match
    // them.
    if (failure.isApi())
        return AuthResult::failure(_humanize(failure), failure.code(), failure.errors());
    return AuthResult::failure(failure.message());
}

// ---- Opening a session ------------------------------------------------------------------------------

QCoro::Task<AuthResult> AuthService::login(QString email, QString password)
{
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    co_return co_await _authRequest(path(ApiUrls::AuthLogin), std::move(body));
}

QCoro::Task<AuthResult> AuthService::registerAccount(QString email, QString name, QString password)
{
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    // An empty name is left out of the body rather than sent as an empty string.
    if (!name.isEmpty())
        body["name"] = name.toStdString();
    // The last argument asks _authRequest to obtain an attestation proof for this request.
    co_return co_await _authRequest(path(ApiUrls::AuthRegister), std::move(body), true);
}

QCoro::Task<AuthResult> AuthService::social(QString idToken, QString name)
{
    Json body = Json::object();
    body["provider"] = "FIREBASE";
    body["idToken"] = idToken.toStdString();
    if (!name.isEmpty())
        body["name"] = name.toStdString();
    co_return co_await _authRequest(path(ApiUrls::AuthSocial), std::move(body), true);
}

QCoro::Task<AuthResult> AuthService::_authRequest(QString path, Json body, bool attest)
{
    std::optional<Json> proof;
    if (attest)
        proof = co_await m_attestation.obtain();
    // The body is copied here, not moved, because the second attempt below may need it again.
    AuthResult result = co_await _openSession(path, body, proof);
    // A second attempt needs all three: a proof was asked for, none could be obtained, and the
    // panel demanded one. A refusal despite a proof is final, and so is the second answer, so the
    // panel gets at most two posts.
    if (!attest || proof || result.code != u"ATTESTATION_REQUIRED"_s)
        co_return result;

    // The panel wants proof that the configuration we had did not ask for: reload it and try once more.
    co_await m_bootstrap.refresh();
    std::optional<Json> retryProof = co_await m_attestation.obtain();
    // Still without a proof, another post would only repeat the first, so the first refusal is
    // returned.
    if (!retryProof)
        co_return result;
    co_return co_await _openSession(path, std::move(body), std::move(retryProof));
}

QCoro::Task<AuthResult> AuthService::_openSession(QString path, Json body, std::optional<Json> attestation)
{
    Json request = std::move(body);
    // Added here rather than by the callers, so that every attempt carries the device payload.
    request["device"] = m_device.devicePayload();
    if (attestation)
        request["attestation"] = *attestation;
    try {
        const ApiResponse response = co_await m_api.post(path, request, ApiClient::silent());
        const Json data = response.object();
        auto token = data.find("token");
        // Without a usable token nothing is saved. The type is tested before get_ref, which throws
        // on a value that is not a string. This failure has an empty code, so it does not set off
        // the attestation retry.
        if (token == data.end() || !token->is_string() || token->get_ref<const std::string &>().empty())
            co_return AuthResult::failure(u"The server did not return a session token."_s);
        std::optional<QDateTime> expiresAt;
        if (auto it = data.find("expiresAt"); it != data.end())
            expiresAt = parseDateTime(*it);
        // Success is returned only once this has completed; an exception from saving ends in the
        // handlers below like one from the request.
        co_await m_session.saveSession(toQString(token->get<std::string>()), expiresAt,
                                       objectMember(data, "user"), objectMember(data, "device"));
        co_return AuthResult::success();
    } catch (const Failure &failure) {
        qCWarning(lcAuth).noquote() << "Auth: request failed:" << failure.message();
        co_return _failure(failure);
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "Auth: request failed:" << error.what();
        co_return AuthResult::failure(SomethingWentWrong);
    }
}

QCoro::Task<AuthResult> AuthService::signInWithGoogle() { co_return co_await _socialOutcome(true); }

QCoro::Task<AuthResult> AuthService::signInWithApple() { co_return co_await _socialOutcome(false); }

QCoro::Task<AuthResult> AuthService::_socialOutcome(bool google)
{
    GoogleSignInOutcome outcome;
    if (google)
        outcome = co_await m_google.signIn();
    else
        outcome = co_await m_apple.signIn();
    // Tested before the token, so a cancelled sign-in reaches the caller as CANCELLED with no text
    // instead of as a failure with the fallback message.
    if (outcome.cancelled)
        co_return AuthResult::cancelled();
    if (!outcome.idToken) {
        QString fallback = google ? u"Google sign-in failed."_s : u"Apple sign-in failed."_s;
        co_return AuthResult::failure(outcome.error.value_or(fallback));
    }
    // A missing display name becomes an empty string, which social() then leaves out of the
    // request.
    AuthResult result = co_await social(*outcome.idToken, outcome.displayName.value_or(QString()));
    if (!result.ok) {
        // The panel refused the identity: do not leave the provider signed in behind it.
        if (google)
            co_await m_google.signOut();
        else
            co_await m_apple.signOut();
    }
    co_return result;
}

// ---- E-mail address and password ----------------------------------------------------------------------

Json AuthService::_keepEntitlements(Json record) const
{
    // A stored entitlements member overwrites the one in the new record. With no stored user, or
    // none of that name in it, the record comes back unchanged. Used where an answer from the
    // panel is about to be saved as the user record.
    if (const auto stored = m_session.user()) {
        if (auto it = stored->find("entitlements"); it != stored->end())
            record["entitlements"] = *it;
    }
    return record;
}

QCoro::Task<AuthResult> AuthService::verifyEmailCode(QString code)
{
    try {
        // Bodies are built before the co_await: g++ 12 mishandles braced temporaries inside it.
        const Json body = Json{{"code", code.toStdString()}};
        const ApiResponse response =
            co_await m_api.post(path(ApiUrls::AuthEmailVerify), body, ApiClient::silent());
        const Json record = response.object();
        // The call succeeded, so an empty answer still means the address is verified. Only the
        // flag is set then, since there is no record to save.
        if (record.empty())
            co_await m_session.setEmailVerified(true);
        else
            co_await m_session.saveUser(_keepEntitlements(record));
        co_return AuthResult::success();
    } catch (const Failure &failure) {
        qCWarning(lcAuth).noquote() << "Auth: email verification failed:" << failure.message();
        co_return _failure(failure);
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "Auth: email verification failed:" << error.what();
        co_return AuthResult::failure(SomethingWentWrong);
    }
}

QCoro::Task<EmailCodeRequest> AuthService::requestEmailCode()
{
    // Starts as a failure with a wait of 60 seconds from the defaults; the handlers add only the
    // message and, for a Failure, the code.
    EmailCodeRequest failed;
    try {
        const ApiResponse response =
            co_await m_api.post(path(ApiUrls::AuthEmailResend), std::nullopt, ApiClient::silent());
        const Json data = response.object();
        // Only a JSON true counts here; a missing member or any other value goes on to the reading
        // of the code's details.
        if (auto verified = data.find("emailVerified"); verified != data.end() && *verified == true) {
            co_await m_session.setEmailVerified(true);
            co_return EmailCodeRequest{true, std::nullopt, {}, std::nullopt, 60, true};
        }
        // A missing or null delay becomes 60 below, while one of another type throws and ends in
        // the std::exception handler.
        const std::optional<int> resendIn = wholeNumber(data, "resendInSeconds");
        wholeNumber(data, "codeLength"); // unused, but a malformed one makes the answer malformed
        std::optional<QDateTime> expiresAt;
        if (auto it = data.find("expiresAt"); it != data.end())
            expiresAt = parseDateTime(*it);
        co_return EmailCodeRequest{true, std::nullopt, {}, expiresAt, resendIn.value_or(60), false};
    } catch (const Failure &failure) {
        qCWarning(lcAuth).noquote() << "Auth: verification code request failed:" << failure.message();
        // Goes through _failure to get the same choice of message as the other operations; the
        // field errors are dropped because EmailCodeRequest has no place for them.
        const AuthResult mapped = _failure(failure);
        failed.message = mapped.message;
        failed.code = mapped.code;
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "Auth: verification code request failed:" << error.what();
        failed.message = SomethingWentWrong;
    }
    co_return failed;
}

QCoro::Task<AuthResult> AuthService::forgotPassword(QString email)
{
    try {
        const Json body = Json{{"email", email.toStdString()}};
        // The content of the answer is not looked at: a call that does not throw is a success.
        co_await m_api.post(path(ApiUrls::AuthPasswordForgot), body, ApiClient::silent());
        co_return AuthResult::success();
    } catch (const Failure &failure) {
        co_return _failure(failure);
    } catch (const std::exception &) {
        co_return AuthResult::failure(SomethingWentWrong);
    }
}

// ---- Profile ----------------------------------------------------------------------------------------

QCoro::Task<AuthResult> AuthService::updateProfile(QString country, QString name)
{
    // Both parameters are strings and the country comes first, so swapped arguments would still
    // compile.
    Json body = Json::object();
    // An empty value is sent as null, not left out, so both members are in every update and a
    // caller has to pass the one it does not mean to change as well.
    body["name"] = name.isEmpty() ? Json(nullptr) : Json(name.toStdString());
    body["country"] = country.isEmpty() ? Json(nullptr) : Json(country.toStdString());
    try {
        const ApiResponse response = co_await m_api.patch(path(ApiUrls::Me), body, ApiClient::silent());
        const Json record = response.object();
        // Stops before saving, since storing an empty record would replace the profile with one
        // that holds at most the entitlements.
        if (record.empty())
            co_return AuthResult::failure(u"The server did not return a profile."_s);
        co_await m_session.saveUser(_keepEntitlements(record));
        co_return AuthResult::success();
    } catch (const Failure &failure) {
        qCWarning(lcAuth).noquote() << "Auth: profile update failed:" << failure.message();
        co_return _failure(failure);
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "Auth: profile update failed:" << error.what();
        co_return AuthResult::failure(SomethingWentWrong);
    }
}

QCoro::Task<> AuthService::syncProfile()
{
    // Signed out, there is no profile to ask for. From here on failures are logged and not
    // reported, so a caller cannot tell from the return whether anything was updated.
    if (!isLoggedIn())
        co_return;
    Json profile;
    try {
        const ApiResponse me = co_await m_api.get(path(ApiUrls::Me), {}, ApiClient::silent());
        profile = me.object();
    } catch (const Failure &failure) {
        qCWarning(lcAuth).noquote() << "Auth: profile sync failed:" << failure.message();
        co_return;
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "Auth: profile sync failed:" << error.what();
        co_return;
    }
    // An empty answer ends the sync before saveUser, so the stored record stays as it was.
    if (profile.empty())
        co_return;
    // Has its own try block so that a failure here is only logged and the profile fetched above is
    // still saved.
    try {
        const ApiResponse entitlements =
            co_await m_api.get(path(ApiUrls::MeEntitlements), {}, ApiClient::silent());
        profile["entitlements"] = entitlements.object();
    } catch (const Failure &failure) {
        qCWarning(lcAuth).noquote() << "Auth: entitlements sync failed:" << failure.message();
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "Auth: entitlements sync failed:" << error.what();
    }
    try {
        co_await m_session.saveUser(std::move(profile));
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "Auth: profile sync failed:" << error.what();
    }
}

// ---- Ending sessions ----------------------------------------------------------------------------------

QCoro::Task<> AuthService::logout()
{
    // Differs from logoutEverywhere() only in the endpoint and the log text; the steps and their
    // order are in _signOut.
    co_await _signOut(path(ApiUrls::AuthSession), "Auth: sign-out call failed");
}

QCoro::Task<> AuthService::logoutEverywhere()
{
    co_await _signOut(path(ApiUrls::AuthSessions), "Auth: global sign-out call failed");
}

QCoro::Task<> AuthService::_signOut(QString endpoint, const char *failureLog)
{
    SessionEnd end;
    // When this is not active, the function returns before the panel call and leaves the stored
    // session alone.
    if (!end.active())
        co_return;
    // While the token still lets the panel release the tunnel.
    co_await end.takeDownTunnel();
    try {
        // A failure is logged and the sign-out goes on, so the local session can be ended while
        // the panel is out of reach.
        co_await m_api.del(endpoint, ApiClient::silent());
    } catch (const Failure &failure) {
        qCWarning(lcAuth).noquote() << failureLog << failure.message();
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << failureLog << error.what();
    }
    co_await m_google.signOut();
    try {
        // Comes after the panel call because that call needs the session still in place, and runs
        // whether or not the call succeeded.
        co_await m_session.clear();
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "Auth: clearing the session failed:" << error.what();
    }
}

QCoro::Task<AuthResult> AuthService::deleteAccount()
{
    try {
        // Unlike in _signOut, a failure here ends the operation: the account still stands, so the
        // session is kept and the user can try again.
        co_await m_api.del(path(ApiUrls::Me), ApiClient::silent());
    } catch (const Failure &failure) {
        qCWarning(lcAuth).noquote() << "Auth: account deletion failed:" << failure.message();
        co_return _failure(failure);
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "Auth: account deletion failed:" << error.what();
        co_return AuthResult::failure(SomethingWentWrong);
    }
    try {
        // The panel has accepted the deletion by now, so an exception from here on concerns local
        // state only. If clear() throws, the disclosure is not reset.
        co_await m_session.clear();
        co_await VpnDisclosure::reset();
    } catch (const std::exception &error) {
        qCWarning(lcAuth) << "Auth: account deletion failed:" << error.what();
        co_return AuthResult::failure(SomethingWentWrong);
    }
    co_return AuthResult::success();
}
