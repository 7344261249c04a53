/*
 * Holds the process-wide pointer to the root navigator and substitutes a logging, do-nothing one
 * while the pointer is null. `rootNavigator()` reads the pointer at each call, so callers should
 * ask again for each move instead of keeping the reference across an install.
 */
#include "core/navigation/navigator.h"

#include "core/navigation/route_paths.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNavigator, "quorvel.navigator")

namespace {

class DroppingNavigator final : public Navigator
{
public:
    void go(const QString &location) override { drop("go", location); }
    void push(const QString &location) override { drop("push", location); }
    // Only the route name is logged; the query parameters are left out.
    void pushNamed(const QString &name, const QVariantMap &) override { drop("pushNamed", name); }
    void pushReplacementNamed(const QString &name, const QVariantMap &) override
    {
        drop("pushReplacementNamed", name);
    }
    void pop() override { drop("pop", {}); }

private:
    static void drop(const char *operation, const QString &target)
    {
        qCWarning(lcNavigator) << "Navigation: no router yet, dropped" << operation << target;
    }
};

DroppingNavigator &dropping()
{
    static DroppingNavigator navigator;
    return navigator;
}

// Returns a reference to the static pointer, so the same function serves for reading and for
// assigning.
Navigator *&installed()
{
    static Navigator *navigator = nullptr;
    return navigator;
}

} // namespace

Navigator &rootNavigator()
{
    Navigator *navigator = installed();
    return navigator ? *navigator : dropping();
}

// Whoever installs a navigator must replace it or install nullptr before destroying it, or later
// calls would use a dangling pointer.
void installRootNavigator(Navigator *navigator) { installed() = navigator; }

void openWebPage(const QString &title, const QString &url)
{
    rootNavigator().pushNamed(RouteNames::WebView,
                              {{QStringLiteral("title"), title}, {QStringLiteral("url"), url}});
}
