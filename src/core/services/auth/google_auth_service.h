#pragma once

#include "core/services/auth/default_firebase_options.h"
#include "core/services/auth/google_sign_in_outcome.h"

#include <QCoro/QCoroTask>

class FirebaseSession;

/// Entry point of Google sign-in. On this desktop the browser flow (`GoogleDesktopOAuth`) is used, and
/// Google sign-in is available exactly when a desktop OAuth client id is configured.
class GoogleAuthService
{
public:
    static GoogleAuthService &instance();
    /// Over the identity session it signs out of; not owned, it must outlive the service.
    explicit GoogleAuthService(FirebaseSession &session);

    bool isAvailable() const;
    /// One browser sign-in attempt; answers at once with an error when Google sign-in is unavailable.
    QCoro::Task<GoogleSignInOutcome> signIn();
    QCoro::Task<> signOut();

    /// Replaces the options (tests point the flow at local fakes).
    void setOptions(DefaultFirebaseOptions options) { m_options = std::move(options); }

private:
    FirebaseSession &m_session;
    DefaultFirebaseOptions m_options;
};
