#pragma once

#include <QString>

#include <optional>

/// What the guard looks at, read synchronously from the configuration and the session record.
struct GuardFacts
{
    bool maintenance = false;
    bool updateRequired = false;
    bool signedIn = false;
    bool emailVerified = false;

    /// The facts as they stand now: `BootstrapService::instance()` and `SessionStore::instance()`.
    static GuardFacts current();
};

/// The one redirect rule of the router: the maintenance and update gate first, then sign-in, then
/// e-mail verification. The first rule that answers wins.
namespace RouteGuard {

/// Where a navigation to `path` (without its query) must go instead, or nothing to let it through.
std::optional<QString> redirect(const QString &path, const GuardFacts &facts);

} // namespace RouteGuard
