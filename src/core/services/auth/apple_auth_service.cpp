/*
 * Answers each sign-in with a fixed failure, so AuthService can drive this provider through the
 * same steps as Google; only signOut() reaches the identity session.
 */
#include "core/services/auth/apple_auth_service.h"

#include "core/services/auth/firebase_session.h"

AppleAuthService &AppleAuthService::instance()
{
    static AppleAuthService service(FirebaseSession::instance());
    return service;
}

QCoro::Task<> AppleAuthService::probe() { co_return; }

QCoro::Task<GoogleSignInOutcome> AppleAuthService::signIn()
{
    co_return GoogleSignInOutcome::failure(
        QStringLiteral("Sign in with Apple is not available on this device."));
}

QCoro::Task<> AppleAuthService::signOut() { co_await m_session.signOut(); }
