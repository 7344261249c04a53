#include "app/router/route_guard.h"

#include "core/services/auth/session_store.h"
#include "core/services/bootstrap/bootstrap_service.h"

#include <QStringList>

GuardFacts GuardFacts::current()
{
    const Bootstrap &config = BootstrapService::instance().current();
    const SessionStore &session = SessionStore::instance();
    return {config.maintenance.enabled, config.update.required, session.isLoggedIn(), session.isEmailVerified()};
}

std::optional<QString> RouteGuard::redirect(const QString &path, const GuardFacts &facts)
{
    static const QString blocked = QStringLiteral("/blocked");
    static const QString verify = QStringLiteral("/verify-email");
    // The screens a signed-out user may see.
    static const QStringList open{QStringLiteral("/"), QStringLiteral("/onboarding"), QStringLiteral("/login"),
                                  QStringLiteral("/register"), blocked};

    const bool isBlocked = facts.maintenance || facts.updateRequired;
    if (isBlocked && path != blocked)
        return blocked + (facts.maintenance ? QStringLiteral("?type=maintenance") : QStringLiteral("?type=update"));
    if (!isBlocked && path == blocked)
        return QStringLiteral("/");
    if (!facts.signedIn && !open.contains(path))
        return QStringLiteral("/login");
    if (facts.signedIn && !facts.emailVerified) {
        if (path == verify || path == QLatin1String("/"))
            return std::nullopt;
        return verify;
    }
    if (path == verify)
        return QStringLiteral("/home");
    return std::nullopt;
}
