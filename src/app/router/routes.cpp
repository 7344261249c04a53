/*
 * Builds the route table and answers lookups in it. Each group function makes its entries with
 * `page()`, and the shell's children pass through `tab()` as well. `Routes::table()` joins the
 * groups on first use, and the lookups walk that one list and hand out pointers into it.
 */
#include "app/router/routes.h"

#include "core/navigation/route_paths.h"

namespace {

// Leaves `title` empty and the shell fields at their defaults, so the result is a root page unless
// `tab()` changes it.
Route page(const QString &path, const QString &name, const char *component)
{
    Route route;
    route.path = path;
    route.name = name;
    route.page = QString::fromLatin1(component);
    return route;
}

// Works on its own copy of the route and returns it, so it can wrap a `page()` call directly.
// `fillsShell` stays false unless the caller asks for it.
Route tab(Route route, const char *railIcon, const char *railLabel, bool fillsShell = false)
{
    route.inShell = true;
    route.railIcon = QString::fromLatin1(railIcon);
    route.railLabel = QString::fromUtf8(railLabel);
    route.fillsShell = fillsShell;
    return route;
}

} // namespace

using namespace RoutePaths;
namespace Name = RouteNames;

QList<Route> SplashRouter::routes() { return {page(Splash, Name::Splash, "SplashPage")}; }

QList<Route> AppGateRouter::routes() { return {page(Blocked, Name::Blocked, "BlockedPage")}; }

QList<Route> AuthRouter::routes()
{
    return {page(Login, Name::Login, "LoginPage"), page(Register, Name::Register, "RegisterPage"),
            page(VerifyEmail, Name::VerifyEmail, "VerifyEmailPage")};
}

QList<Route> OnboardingRouter::routes() { return {page(Onboarding, Name::Onboarding, "OnboardingPage")}; }

QList<Route> BottomNavigationRouter::routes()
{
    // Only `Home` passes true and fills the whole tab area.
    return {tab(page(Home, Name::Home, "HomePage"), "shield", "VPN", true),
            tab(page(NetworkInfo, Name::NetworkInfo, "NetworkInfoPage"), "signal_cellular_alt", "Network"),
            tab(page(SpeedTest, Name::SpeedTest, "SpeedTestPage"), "speed", "Speed")};
}

QList<Route> ServersRouter::routes() { return {page(Servers, Name::Servers, "ServersPage")}; }

QList<Route> ProfileRouter::routes()
{
    return {page(Profile, Name::Profile, "ProfilePage"),
            page(ProfileEdit, Name::ProfileEdit, "EditProfilePage"),
            page(ProfileDevices, Name::ProfileDevices, "DevicesPage"),
            page(ProfileDeleteAccount, Name::ProfileDeleteAccount, "DeleteAccountPage")};
}

QList<Route> PaywallRouter::routes() { return {page(Paywall, Name::Paywall, "PaywallPage")}; }

QList<Route> CommonRouter::routes() { return {page(WebView, Name::WebView, "WebViewPage")}; }

const QList<Route> &Routes::table()
{
    // Built once and const from then on, which keeps the pointers from `byPath()` and `byName()`
    // valid until the program exits.
    static const QList<Route> all = [] {
        QList<Route> list;
        for (const QList<Route> &group :
             {SplashRouter::routes(), AppGateRouter::routes(), AuthRouter::routes(),
              OnboardingRouter::routes(), BottomNavigationRouter::routes(), ServersRouter::routes(),
              ProfileRouter::routes(), PaywallRouter::routes(), CommonRouter::routes()})
            list += group;
        return list;
    }();
    return all;
}

const Route *Routes::byPath(const QString &path)
{
    // The first match wins, so a second route with the same path would never be found here.
    for (const Route &route : table())
        if (route.path == path)
            return &route;
    return nullptr;
}

const Route *Routes::byName(const QString &name)
{
    for (const Route &route : table())
        if (route.name == name)
            return &route;
    return nullptr;
}

QList<const Route *> Routes::shellTabs()
{
    // The rail shows VPN, Speed, Network: the speed test before the network page.
    QList<const Route *> tabs;
    // This list is separate from the one in `BottomNavigationRouter`, so a new tab has to be added
    // in both. A path missing from the table would put a nullptr among the tabs.
    for (const QString &path : {Home, SpeedTest, NetworkInfo})
        tabs.append(byPath(path));
    return tabs;
}
