#pragma once

#include <QCoro/QCoroTask>

/// The identity SDK's session. This desktop client signs in without the SDK, so there is no session to
/// keep: both operations complete at once.
class FirebaseSession
{
public:
    static FirebaseSession &instance();

    /// Whether an identity SDK backs the session; never on this platform.
    bool usesSdk() const { return false; }
    QCoro::Task<> initialize();
    QCoro::Task<> signOut();

private:
    FirebaseSession() = default;
};
