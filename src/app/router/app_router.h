#pragma once

#include "app/router/route_guard.h"
#include "app/router/routes.h"
#include "core/navigation/navigator.h"

#include <QObject>
#include <QUrlQuery>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

/// One page of the root navigator.
struct RouterPage
{
    /// Unique for the process; the view keys its page items by it.
    int key = 0;
    /// Path and query, as navigated to (after the guard).
    QString location;
    QString path;
    QUrlQuery query;
    /// The matched route; nullptr for a location without a route (the not-found page). For a page of
    /// the tab shell, the shell's current child.
    const Route *route = nullptr;

    bool isShell() const { return route && route->inShell; }
    /// The QML component this page is built from: the route's page, "ShellPage" for the tab shell,
    /// "ErrorPage" for an unknown location.
    QString component() const;
};

/// Navigation by paths, as in a web application. The router owns the stack of pages; the root view
/// (QuorvelApp.qml) only mirrors it, driven by `navigated`.
///
/// Every navigation passes the route guard first (bounded, in case rules ever chain): the user lands
/// where the guard sends them, with the operation kept. The guard also runs again on every change
/// notification of the session record and the remote configuration; when it redirects the current
/// location, the router goes there (the whole stack is replaced).
///
/// The three tab routes ("/home", "/network-info", "/speed-test") live inside one shell page with a
/// navigator of its own: going from one to another keeps the shell page and swaps only its child.
/// No navigation state survives the process; every start begins at "/".
///
/// The process's router is the root navigator (`rootNavigator()`) through which controllers navigate.
class AppRouter : public QObject, public Navigator
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QString path READ path NOTIFY locationChanged)
    Q_PROPERTY(int depth READ depth NOTIFY locationChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY locationChanged)
    /// The navigation rail's entries, from the route table: { location, icon, label }, in rail order.
    Q_PROPERTY(QVariantList shellTabs READ shellTabs CONSTANT)

public:
    using Facts = std::function<GuardFacts()>;

    /// The process's router: guard facts from the live services, refreshed on their notifications.
    /// Installs itself as the root navigator when it is created.
    static AppRouter &instance();
    static AppRouter *create(QQmlEngine *, QJSEngine *);

    /// A router of its own (tests). It starts at "/", guarded with `facts()`; it listens to nothing
    /// until `refresh()` is called.
    explicit AppRouter(Facts facts, QObject *parent = nullptr);

    /// The top page's location ("" never: there is always a page).
    QString location() const;
    QString path() const;
    int depth() const { return int(m_stack.size()); }
    bool canPop() const { return m_stack.size() > 1; }
    const QList<RouterPage> &stack() const { return m_stack; }
    const RouterPage &top() const { return m_stack.constLast(); }

    /// Replaces the whole stack with `location` (the shell page is kept between its tabs).
    Q_INVOKABLE void go(const QString &location) override;
    /// Stacks `location` on top.
    Q_INVOKABLE void push(const QString &location) override;
    /// Stacks the route named `name` with the query parameters `query` (values as text).
    Q_INVOKABLE void pushNamed(const QString &name, const QVariantMap &query = {}) override;
    /// Replaces the top page with the route named `name`.
    Q_INVOKABLE void pushReplacementNamed(const QString &name, const QVariantMap &query = {}) override;
    /// Removes the top page; the last page stays.
    Q_INVOKABLE void pop() override;
    /// The rail's Settings entry: stacks the profile.
    Q_INVOKABLE void openSettings();

    QVariantList shellTabs() const;
    /// The query parameter `name` of the top page's location, or "" when absent.
    Q_INVOKABLE QString queryParameter(const QString &name) const;

    /// Every page, bottom first, in the form `navigated` uses: the view's first build.
    Q_INVOKABLE QVariantList pages() const;
    /// The properties of the child shown by the shell page `shellKey`: { url, properties }.
    Q_INVOKABLE QVariantMap shellChild(int shellKey) const;

    /// Runs the guard on the current location and goes where it says, if anywhere.
    void refresh();

Q_SIGNALS:
    /// The stack changed: the lowest `kept` pages stayed, the pages in `added` (a flat list of
    /// component URL and initial properties, bottom first) now lie on top of them.
    void navigated(int kept, const QVariantList &added);
    /// The shell page `shellKey` now shows another tab; `shellChild(shellKey)` tells which.
    void shellChildChanged(int shellKey);
    void locationChanged();

private:
    /// The location after the guard, and its page (not yet keyed).
    RouterPage resolve(const QString &location) const;
    RouterPage makePage(const QString &location) const;
    static QString locationFor(const Route &route, const QVariantMap &query);
    void replaceFrom(int kept, QList<RouterPage> added);
    static QVariantList describe(const RouterPage &page);

    Facts m_facts;
    QList<RouterPage> m_stack;
    int m_nextKey = 1;
};
