#include "app/router/routes.h"

namespace {

Route page(const char *path, const char *name, const char *component)
{
    return {QString::fromLatin1(path), QString::fromLatin1(name), QString::fromLatin1(component), {}, false};
}

Route placeholder(const char *path, const char *name, const char *title, bool inShell = false)
{
    return {QString::fromLatin1(path), QString::fromLatin1(name), QStringLiteral("PlaceholderPage"),
            QString::fromUtf8(title), inShell};
}

} // namespace

QList<Route> SplashRouter::routes() { return {page("/", "splash", "SplashPage")}; }

QList<Route> AppGateRouter::routes() { return {page("/blocked", "blocked", "BlockedPage")}; }

QList<Route> AuthRouter::routes()
{
    return {page("/login", "login", "LoginPage"), page("/register", "register", "RegisterPage"),
            page("/verify-email", "verify-email", "VerifyEmailPage")};
}

QList<Route> OnboardingRouter::routes() { return {page("/onboarding", "onboarding", "OnboardingPage")}; }

QList<Route> BottomNavigationRouter::routes()
{
    return {placeholder("/home", "home", "Home", true),
            placeholder("/network-info", "network-info", "Network information", true),
            placeholder("/speed-test", "speed-test", "Speed test", true)};
}

QList<Route> ServersRouter::routes() { return {placeholder("/servers", "servers", "Locations")}; }

QList<Route> ProfileRouter::routes()
{
    return {placeholder("/profile", "profile", "Profile"), placeholder("/profile/edit", "profile-edit", "Edit profile"),
            placeholder("/profile/devices", "profile-devices", "Devices"),
            placeholder("/profile/delete-account", "profile-delete-account", "Delete account")};
}

QList<Route> PaywallRouter::routes() { return {placeholder("/paywall", "paywall", "Premium")}; }

QList<Route> CommonRouter::routes() { return {page("/webview", "webview", "WebViewPage")}; }

const QList<Route> &Routes::table()
{
    static const QList<Route> all = [] {
        QList<Route> list;
        for (const QList<Route> &group :
             {SplashRouter::routes(), AppGateRouter::routes(), AuthRouter::routes(), OnboardingRouter::routes(),
              BottomNavigationRouter::routes(), ServersRouter::routes(), ProfileRouter::routes(),
              PaywallRouter::routes(), CommonRouter::routes()})
            list += group;
        return list;
    }();
    return all;
}

const Route *Routes::byPath(const QString &path)
{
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
