/*
 * Decides whether a navigation may proceed. `GuardFacts::current()` copies four flags out of two
 * singletons, and `RouteGuard::redirect()` works from those flags and the path alone, so any state
 * can be tried with a hand-filled `GuardFacts`. The checks return early, so a later one relies on
 * those above it.
 */
#include "app/router/route_guard.h"

#include "core/navigation/route_paths.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/store/session_store.h"

#include <QStringList>

GuardFacts GuardFacts::current()
{
    const Bootstrap &config = BootstrapService::instance().current();
    const SessionStore &session = SessionStore::instance();
    return {config.maintenance.enabled, config.update.required, session.isLoggedIn(),
            session.isEmailVerified()};
}

std::optional<QString> RouteGuard::redirect(const QString &path, const GuardFacts &facts)
{
    using namespace RoutePaths;
    const QString &blocked = Blocked;
    const QString &verify = VerifyEmail;
    // The screens a signed-out user may see.
    static const QStringList open{Splash, Onboarding, Login, Register, Blocked};

    const bool isBlocked = facts.maintenance || facts.updateRequired;
    // With both flags set, maintenance decides the query.
    if (isBlocked && path != blocked)
        return blocked
               + (facts.maintenance ? QStringLiteral("?type=maintenance") : QStringLiteral("?type=update"));
    if (!isBlocked && path == blocked)
        return Splash;
    if (!facts.signedIn && !open.contains(path))
        return Login;
    if (facts.signedIn && !facts.emailVerified) {
        if (path == verify || path == Splash)
            return std::nullopt;
        return verify;
    }
    // Only a verified user gets here with this path: a signed-out one went to `Login`, since
    // `VerifyEmail` is not in `open`.
    if (path == verify)
        return Home;
    return std::nullopt;
}
