/*
 * Defines the routes twice, as locations and as names, under the same identifiers in two
 * namespaces. Locations are for calls such as `go` and `push`, names for `pushNamed` and
 * `pushReplacementNamed`. The constants are `inline`, so all source files that include them share
 * one object for each.
 */
#pragma once

#include <QString>

/// Every path and route name of the navigation map, in one place: the route table is built from them
/// and controllers navigate by them. QML never spells one; it is handed what it shows.
namespace RoutePaths {

inline const QString Splash = QStringLiteral("/");
inline const QString Blocked = QStringLiteral("/blocked");
inline const QString Login = QStringLiteral("/login");
inline const QString Register = QStringLiteral("/register");
inline const QString VerifyEmail = QStringLiteral("/verify-email");
inline const QString Onboarding = QStringLiteral("/onboarding");
inline const QString Home = QStringLiteral("/home");
inline const QString NetworkInfo = QStringLiteral("/network-info");
inline const QString SpeedTest = QStringLiteral("/speed-test");
inline const QString Servers = QStringLiteral("/servers");
inline const QString Profile = QStringLiteral("/profile");
// The profile's sub-pages nest under "/profile" here, while their names join the words with a
// hyphen: "/profile/edit" goes with "profile-edit".
inline const QString ProfileEdit = QStringLiteral("/profile/edit");
inline const QString ProfileDevices = QStringLiteral("/profile/devices");
inline const QString ProfileDeleteAccount = QStringLiteral("/profile/delete-account");
inline const QString Paywall = QStringLiteral("/paywall");
inline const QString WebView = QStringLiteral("/webview");

} // namespace RoutePaths

namespace RouteNames {

// Names have no leading slash. Both sets are plain QStrings, so the compiler does not notice a
// name passed where a location is expected, or the reverse.
inline const QString Splash = QStringLiteral("splash");
inline const QString Blocked = QStringLiteral("blocked");
inline const QString Login = QStringLiteral("login");
inline const QString Register = QStringLiteral("register");
inline const QString VerifyEmail = QStringLiteral("verify-email");
inline const QString Onboarding = QStringLiteral("onboarding");
inline const QString Home = QStringLiteral("home");
inline const QString NetworkInfo = QStringLiteral("network-info");
inline const QString SpeedTest = QStringLiteral("speed-test");
inline const QString Servers = QStringLiteral("servers");
inline const QString Profile = QStringLiteral("profile");
inline const QString ProfileEdit = QStringLiteral("profile-edit");
inline const QString ProfileDevices = QStringLiteral("profile-devices");
inline const QString ProfileDeleteAccount = QStringLiteral("profile-delete-account");
inline const QString Paywall = QStringLiteral("paywall");
// `openWebPage` pushes this name with `title` and `url` as query parameters.
inline const QString WebView = QStringLiteral("webview");

} // namespace RouteNames
