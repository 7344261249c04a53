/*
 * Gates Google sign-in on a configured client id, runs each attempt in a fresh GoogleDesktopOAuth,
 * and passes sign-out to the identity session.
 */
#include "core/services/auth/google_auth_service.h"

#include "core/services/auth/firebase_session.h"
#include "core/services/auth/google_desktop_oauth.h"

GoogleAuthService &GoogleAuthService::instance()
{
    static GoogleAuthService service(FirebaseSession::instance());
    return service;
}

GoogleAuthService::GoogleAuthService(FirebaseSession &session)
    : m_session(session)
    , m_options(DefaultFirebaseOptions::currentPlatform())
{
}

bool GoogleAuthService::isAvailable() const { return !m_options.desktopClientId.isEmpty(); }

QCoro::Task<GoogleSignInOutcome> GoogleAuthService::signIn()
{
    if (!isAvailable())
        co_return GoogleSignInOutcome::failure(
            QStringLiteral("Google sign-in is not available in this build."));
    // The attempt lives in this coroutine's frame, so it stays valid until the awaited flow has
    // finished.
    GoogleDesktopOAuth attempt(m_options);
    co_return co_await attempt.signIn();
}

QCoro::Task<> GoogleAuthService::signOut() { co_await m_session.signOut(); }
