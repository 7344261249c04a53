#pragma once

#include <QString>
#include <QVariantMap>

/// Navigation by location ("/path?query"), as the screens' controllers need it. The app's router
/// implements it; controllers reach it through `rootNavigator()`, so nothing below the app knows the
/// router. Every operation passes the router's guard first.
class Navigator
{
public:
    virtual ~Navigator() = default;

    /// Replaces the whole stack with `location`.
    virtual void go(const QString &location) = 0;
    /// Stacks `location` on top.
    virtual void push(const QString &location) = 0;
    /// Stacks the route named `name`, with `query` as its query parameters.
    virtual void pushNamed(const QString &name, const QVariantMap &query = {}) = 0;
    /// Replaces the top page with the route named `name`.
    virtual void pushReplacementNamed(const QString &name, const QVariantMap &query = {}) = 0;
    /// Removes the top page; the last page stays.
    virtual void pop() = 0;
};

/// The root navigator (the router once it exists). Until one is installed, a navigator that logs each
/// call as a warning and drops it: a controller that navigates before the root view has loaded is a
/// wiring fault, not something to crash on.
Navigator &rootNavigator();

/// Installs `navigator` as the root navigator (the router does so when it is created); nullptr goes
/// back to the dropping one. Not owned.
void installRootNavigator(Navigator *navigator);

/// Stacks the in-app web page on the root navigator, showing `url` under `title` (the legal pages).
void openWebPage(const QString &title, const QString &url);
