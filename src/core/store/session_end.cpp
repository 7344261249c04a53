/*
 * Runs a sign-out in a fixed order, teardown first and session record second, and lets only one
 * run at a time. The process-wide flag `g_running` is claimed by the first guard and released when
 * that guard dies; a guard built meanwhile stays inactive. Failures of the teardown are logged, so
 * clearing the session still follows.
 */
#include "core/store/session_end.h"

#include "core/store/session_store.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSessionEnd, "quorvel.session", QtWarningMsg)

namespace {

SessionEnd::Teardown &installed()
{
    static SessionEnd::Teardown teardown;
    return teardown;
}

bool g_running = false;

} // namespace

void SessionEnd::installTeardown(Teardown teardown) { installed() = std::move(teardown); }

bool SessionEnd::running() { return g_running; }

SessionEnd::SessionEnd()
    : m_active(!g_running)
{
    g_running = true;
}

SessionEnd::~SessionEnd()
{
    // An inactive guard must leave the flag alone, or it would end the claim of the sign-out still
    // running.
    if (m_active)
        g_running = false;
}

QCoro::Task<> SessionEnd::takeDownTunnel()
{
    // Copied: a teardown installed meanwhile must not pull the running one from under it.
    const Teardown teardown = installed();
    if (!m_active || !teardown)
        co_return;
    try {
        co_await teardown();
    } catch (const std::exception &error) {
        qCWarning(lcSessionEnd) << "Sign-out: taking the tunnel down failed:" << error.what();
    } catch (...) {
        qCWarning(lcSessionEnd) << "Sign-out: taking the tunnel down failed";
    }
}

QCoro::Task<> SessionEnd::signOut(SessionStore &session)
{
    SessionEnd end;
    if (!end.active())
        co_return;
    co_await end.takeDownTunnel();
    try {
        co_await session.clear();
    } catch (const std::exception &error) {
        qCWarning(lcSessionEnd) << "Sign-out: clearing the session failed:" << error.what();
    }
}
