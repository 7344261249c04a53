#pragma once

#include "core/services/auth/google_sign_in_outcome.h"

#include <QCoro/QCoroTask>

class FirebaseSession;

/// Sign in with Apple. Never available on this platform: the probe finds nothing and a sign-in answers
/// with an error.
class AppleAuthService
{
public:
    static AppleAuthService &instance();
    /// Over the identity session it signs out of; not owned, it must outlive the service.
    explicit AppleAuthService(FirebaseSession &session)
        : m_session(session)
    {
    }

    bool isAvailable() const { return false; }
    QCoro::Task<> probe();
    QCoro::Task<GoogleSignInOutcome> signIn();
    QCoro::Task<> signOut();

private:
    FirebaseSession &m_session;
};
