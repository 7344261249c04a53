#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class SessionStore;

/// Signing out on this device, wherever it starts: the profile's sign-out, removing this device, or the
/// panel's 401. No tunnel outlives its session: the installed teardown (the app installs one that takes
/// a connected tunnel down, bounded) runs first, while the token still lets the panel release the
/// tunnel; then the caller says goodbye to the panel, and the session record is cleared.
///
/// One sign-out at a time: while one runs, a new guard is inactive, so the 401 that a request of the
/// dying session earns (the tunnel's release, say) starts no second sign-out.
class SessionEnd
{
public:
    using Teardown = std::function<QCoro::Task<>()>;

    /// Replaces the teardown; an empty one (the default) does nothing.
    static void installTeardown(Teardown teardown);
    /// Whether a sign-out is running.
    static bool running();

    /// Marks a sign-out as running for this guard's life, unless one already runs.
    SessionEnd();
    ~SessionEnd();
    SessionEnd(const SessionEnd &) = delete;
    SessionEnd &operator=(const SessionEnd &) = delete;

    /// False when another sign-out was already running: the caller leaves the work to that one.
    bool active() const { return m_active; }
    /// Runs the installed teardown; never throws (its failures are logged and the sign-out goes on).
    QCoro::Task<> takeDownTunnel();

    /// A whole sign-out without a goodbye to the panel (its session is already gone): the teardown, then
    /// the session record is cleared. Does nothing while another sign-out runs.
    static QCoro::Task<> signOut(SessionStore &session);

private:
    bool m_active;
};
