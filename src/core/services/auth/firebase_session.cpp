/*
 * Provides one process-wide session object whose coroutines finish without waiting or touching
 * state.
 */
#include "core/services/auth/firebase_session.h"

FirebaseSession &FirebaseSession::instance()
{
    static FirebaseSession session;
    return session;
}

QCoro::Task<> FirebaseSession::initialize() { co_return; }

QCoro::Task<> FirebaseSession::signOut() { co_return; }
