/*
 * Offers QML two moves of the root navigator through a singleton that keeps no navigator of its
 * own and asks `rootNavigator()` afresh on each call.
 */
#include "core/navigation/navigation.h"

#include "core/navigation/navigator.h"
#include "core/navigation/route_paths.h"

#include <QQmlEngine>

Navigation &Navigation::instance()
{
    static Navigation navigation;
    return navigation;
}

Navigation *Navigation::create(QQmlEngine *, QJSEngine *)
{
    // Keeps the QML engine from deleting the static instance.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void Navigation::pop() { rootNavigator().pop(); }

void Navigation::goToStart() { rootNavigator().go(RoutePaths::Splash); }
