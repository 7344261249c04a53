#pragma once

#include "core/network/api_request.h"

/// Attaches the bearer token to every request that needs authorisation, records the sliding expiry the
/// panel reports, and ends the local session when the panel says it has ended. It never navigates: the
/// route guard follows `SessionStore`.
///
/// - on request: "Authorization: Bearer <token>" when `needsAuth(path)` and a non-empty token is stored
///   (replacing any value the caller set); public paths, absolute URLs and signed-out requests go bare.
/// - on response: a non-empty, parseable ISO-8601 "X-Token-Expires-At" goes to
///   `SessionStore::touchExpiry`; anything else records nothing.
/// - on error: 401, or 403 with code "ACCOUNT_SUSPENDED", on a path that needs authorisation starts
///   `SessionStore::clear()`; 403 with code "EMAIL_NOT_VERIFIED" starts `setEmailVerified(false)`.
///   Both run in the background; their failures are not reported.
class AuthInterceptor : public Interceptor
{
public:
    void onRequest(ApiRequest &request) override;
    void onResponse(const ApiRequest &request, const ApiResponse &response) override;
    void onError(const ApiRequest &request, const ApiError &error) override;

    /// False for absolute URLs (beginning with "http") and for the public path prefixes (bootstrap,
    /// plans, register, login, social sign-in, attestation nonce, password forgot and reset).
    static bool needsAuth(const QString &path);
};
