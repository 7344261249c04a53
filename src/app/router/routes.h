#pragma once

#include <QList>
#include <QString>

/// One entry of the route table.
struct Route
{
    /// The whole path, matched exactly (the query is not part of it).
    QString path;
    QString name;
    /// The QML component of the page, a file of the `Quorvel` module without ".qml".
    QString page;
    /// The page's title where the page shows one it is not given otherwise.
    QString title;
    /// A child of the tab shell rather than a page of the root navigator.
    bool inShell = false;
    /// For a shell child: its entry on the navigation rail (a Material icon name and a label).
    QString railIcon;
    QString railLabel;
    /// For a shell child: it fills the whole tab area instead of the constrained body.
    bool fillsShell = false;
};

// The route groups, registered in this order.
struct SplashRouter
{
    static QList<Route> routes();
};
struct AppGateRouter
{
    static QList<Route> routes();
};
struct AuthRouter
{
    static QList<Route> routes();
};
struct OnboardingRouter
{
    static QList<Route> routes();
};
struct BottomNavigationRouter
{
    static QList<Route> routes();
};
struct ServersRouter
{
    static QList<Route> routes();
};
struct ProfileRouter
{
    static QList<Route> routes();
};
struct PaywallRouter
{
    static QList<Route> routes();
};
struct CommonRouter
{
    static QList<Route> routes();
};

namespace Routes {

/// Every route, groups in registration order.
const QList<Route> &table();
/// The route whose path is `path`, or nullptr.
const Route *byPath(const QString &path);
/// The route named `name`, or nullptr.
const Route *byName(const QString &name);
/// The tab shell's children, in rail order.
QList<const Route *> shellTabs();

} // namespace Routes
