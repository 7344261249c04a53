/*
 * Ties HTTP traffic to the stored session. Outgoing requests on non-public paths pick up the
 * stored token, accepted answers may move the session's expiry, and certain 401 and 403 answers
 * sign the user out or mark the email as unverified. Each hook first checks that the store is
 * open, since the session is reached through it.
 */
#include "core/network/auth_interceptor.h"

#include "core/constants/api_urls.h"
#include "core/store/session_end.h"
#include "core/store/session_store.h"
#include "core/store/store.h"

#include <QDateTime>

bool AuthInterceptor::needsAuth(const QString &path)
{
    if (path.startsWith(QLatin1String("http")))
        return false;
    static const char *const publicPrefixes[] = {
        ApiUrls::Bootstrap,          ApiUrls::Plans,
        ApiUrls::AuthRegister,       ApiUrls::AuthLogin,
        ApiUrls::AuthSocial,         ApiUrls::AuthAttestNonce,
        ApiUrls::AuthPasswordForgot, ApiUrls::AuthPasswordReset,
    };
    // This is a prefix match, so whatever follows a listed path is public too, such as a query or
    // a deeper segment.
    for (const char *prefix : publicPrefixes)
        if (path.startsWith(QLatin1String(prefix)))
            return false;
    return true;
}

void AuthInterceptor::onRequest(ApiRequest &request)
{
    // Without an open store there is no session (tools, benchmarks).
    if (!Store::isOpen() || !needsAuth(request.path))
        return;
    const auto token = SessionStore::instance().token();
    if (!token || token->isEmpty())
        return;
    Headers::set(request.headers, "Authorization", "Bearer " + token->toUtf8());
}

void AuthInterceptor::onResponse(const ApiRequest &, const ApiResponse &response)
{
    if (!Store::isOpen())
        return;
    const auto header = response.header("X-Token-Expires-At");
    if (!header || header->trimmed().isEmpty())
        return;
    // Text that does not parse gives an invalid date, which leaves the recorded expiry as it was.
    const QDateTime expiresAt = QDateTime::fromString(header->trimmed(), Qt::ISODateWithMs);
    if (expiresAt.isValid())
        SessionStore::instance().touchExpiry(expiresAt);
}

void AuthInterceptor::onError(const ApiRequest &request, const ApiError &error)
{
    // Time-outs and connection errors carry no response, so being offline never ends the session.
    if (!error.response || !Store::isOpen())
        return;
    const int status = error.response->statusCode;
    // Stays empty when the body is not an object or has no "code"; a 403 like that changes
    // nothing.
    QString code;
    if (const Json &body = error.response->body; body.is_object()) {
        if (auto it = body.find("code"); it != body.end())
            code = jsonTextForm(*it);
    }
    SessionStore &session = SessionStore::instance();
    if (status == 401 || (status == 403 && code == QLatin1String("ACCOUNT_SUSPENDED"))) {
        // The sign-out takes the tunnel down first; its own requests' 401s start no second one.
        if (needsAuth(request.path)) [[maybe_unused]]
            auto ending = SessionEnd::signOut(session);
    } else if (status == 403 && code == QLatin1String("EMAIL_NOT_VERIFIED")) {
        // The hook does not wait for this result; the variable is there only to take it.
        [[maybe_unused]] auto marking = session.setEmailVerified(false);
    }
}
