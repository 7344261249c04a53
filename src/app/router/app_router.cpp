/*
 * Keeps the stack of pages and tells the view about each change by signals. A location is split
 * into path, query and route by makePage(), and resolve() repeats that until the guard has no
 * further redirect. Nearly all changes then go through replaceFrom(), which cuts the stack, gives
 * the new pages their keys and emits the signals; a switch between tabs instead rewrites the
 * bottom page in place under its old key. The stack is never empty, which top() relies on.
 */
#include "app/router/app_router.h"

#include "core/navigation/route_paths.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/store/session_store.h"

#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcRouter, "quorvel.router")

namespace {

// The guard's rules settle in one or two steps; the bound only stops a future rule that loops.
constexpr int MaxRedirects = 5;

const QString ShellComponent = QStringLiteral("ShellPage");

// Every routed page is a feature's (module Quorvel.Features); the tab shell is the app's own.
QString componentUrl(const QString &component)
{
    const QLatin1String module(component == ShellComponent ? "App" : "Features");
    return QStringLiteral("qrc:/qt/qml/Quorvel/%1/%2.qml").arg(module, component);
}

// A key that occurs twice keeps its last value, because insert() overwrites.
QVariantMap queryMap(const QUrlQuery &query)
{
    QVariantMap map;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        map.insert(key, value);
    return map;
}

} // namespace

QString RouterPage::component() const
{
    if (!route)
        return QStringLiteral("ErrorPage");
    return route->inShell ? ShellComponent : route->page;
}

// Built on first use and never deleted, so no order of destruction at exit has to be kept. The
// connections are made after construction, so the first page is guarded by the constructor and not
// by refresh().
AppRouter &AppRouter::instance()
{
    static AppRouter *router = [] {
        auto *created = new AppRouter(&GuardFacts::current);
        QObject::connect(&SessionStore::instance(), &SessionStore::changed, created, &AppRouter::refresh);
        QObject::connect(&BootstrapService::instance(), &BootstrapService::changed, created,
                         &AppRouter::refresh);
        installRootNavigator(created);
        return created;
    }();
    return *router;
}

AppRouter *AppRouter::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine could take ownership and delete an object that C++ code still
    // uses.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

AppRouter::AppRouter(Facts facts, QObject *parent)
    : QObject(parent)
    , m_facts(std::move(facts))
{
    // Keyed by hand instead of through replaceFrom(), as nobody can be connected to the signals
    // yet; the view fetches this page with pages().
    RouterPage first = resolve(RoutePaths::Splash);
    first.key = m_nextKey++;
    m_stack.append(first);
}

QString AppRouter::location() const { return top().location; }

QString AppRouter::path() const { return top().path; }

// Splits at the first question mark only: "/a?b=c?d" gives the path "/a" and the query "b=c?d".
RouterPage AppRouter::makePage(const QString &location) const
{
    RouterPage page;
    page.location = location;
    const qsizetype mark = location.indexOf(QLatin1Char('?'));
    page.path = mark < 0 ? location : location.left(mark);
    if (mark >= 0)
        page.query = QUrlQuery(location.mid(mark + 1));
    page.route = Routes::byPath(page.path);
    return page;
}

RouterPage AppRouter::resolve(const QString &location) const
{
    // Read once, so that all steps of a redirect chain are judged by the same facts.
    const GuardFacts facts = m_facts();
    RouterPage page = makePage(location);
    for (int step = 0; step < MaxRedirects; ++step) {
        const std::optional<QString> target = RouteGuard::redirect(page.path, facts);
        if (!target)
            return page;
        page = makePage(*target);
    }
    qCWarning(lcRouter) << "Router: too many redirects from" << location;
    return page;
}

// The map is sorted by key, so equal parameters give equal locations. A value "a&b" is written as
// "a%26b" and read back whole by queryParameter().
QString AppRouter::locationFor(const Route &route, const QVariantMap &query)
{
    if (query.isEmpty())
        return route.path;
    QUrlQuery encoded;
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        // Delimiters inside a value (an address with its own query) must not split it.
        QString value = QString::fromLatin1(QUrl::toPercentEncoding(it.value().toString()));
        encoded.addQueryItem(it.key(), value);
    }
    return route.path + QLatin1Char('?') + encoded.toString(QUrl::FullyEncoded);
}

void AppRouter::go(const QString &location)
{
    RouterPage page = resolve(location);
    // Already there and nothing above: rebuilding the page would only replay its entrance (a sign-out
    // is often followed by both the guard's and the screen's own go to "/login").
    if (m_stack.size() == 1 && top().location == page.location)
        return;
    const RouterPage &bottom = m_stack.constFirst();
    if (page.isShell() && bottom.isShell()) {
        // Moving between tabs keeps the shell and swaps its child.
        const bool childChanged = bottom.location != page.location;
        // The view knows the shell page by its key; a new key would make it a different page.
        page.key = bottom.key;
        // Pages above the shell are removed first, with signals of their own, while the shell
        // still has its old child. If that child is also the target, nothing more is emitted.
        if (m_stack.size() > 1)
            replaceFrom(1, {});
        m_stack.first() = page;
        if (childChanged) {
            Q_EMIT shellChildChanged(page.key);
            Q_EMIT locationChanged();
        }
        return;
    }
    replaceFrom(0, {page});
}

void AppRouter::push(const QString &location) { replaceFrom(depth(), {resolve(location)}); }

void AppRouter::pushNamed(const QString &name, const QVariantMap &query)
{
    const Route *route = Routes::byName(name);
    if (!route) {
        qCWarning(lcRouter) << "Router: no route named" << name;
        // The unknown name itself serves as the location, without the guard; when it matches no
        // path either, ErrorPage shows it.
        replaceFrom(depth(), {makePage(name)});
        return;
    }
    push(locationFor(*route, query));
}

void AppRouter::pushReplacementNamed(const QString &name, const QVariantMap &query)
{
    const Route *route = Routes::byName(name);
    if (!route) {
        qCWarning(lcRouter) << "Router: no route named" << name;
        replaceFrom(depth() - 1, {makePage(name)});
        return;
    }
    replaceFrom(depth() - 1, {resolve(locationFor(*route, query))});
}

void AppRouter::pop()
{
    // Keeps at least one page on the stack, as top() needs.
    if (!canPop()) {
        qCWarning(lcRouter) << "Router: nothing to pop";
        return;
    }
    replaceFrom(depth() - 1, {});
}

void AppRouter::openSettings() { pushNamed(RouteNames::Profile); }

QVariantList AppRouter::shellTabs() const
{
    QVariantList tabs;
    for (const Route *route : Routes::shellTabs())
        tabs.append(QVariantMap{{QStringLiteral("location"), route->path},
                                {QStringLiteral("icon"), route->railIcon},
                                {QStringLiteral("label"), route->railLabel}});
    return tabs;
}

QString AppRouter::queryParameter(const QString &name) const
{
    return top().query.queryItemValue(name, QUrl::FullyDecoded);
}

// Checks the top page only. go() then resolves the target again, so a chain of redirects is
// followed to its end.
void AppRouter::refresh()
{
    const std::optional<QString> target = RouteGuard::redirect(top().path, m_facts());
    if (target)
        go(*target);
}

// `kept` must lie between 0 and the depth, since a larger value would make resize() add blank
// pages, and with 0 `added` must not be empty. With three pages, replaceFrom(2, {p}) swaps the top
// one. The signals come last, so that slots see the finished stack.
void AppRouter::replaceFrom(int kept, QList<RouterPage> added)
{
    m_stack.resize(kept);
    QVariantList described;
    for (RouterPage &page : added) {
        page.key = m_nextKey++;
        m_stack.append(page);
        described += describe(page);
    }
    Q_EMIT navigated(kept, described);
    Q_EMIT locationChanged();
}

// Answers two entries per page, the URL and its properties, which callers append to a flat list.
// Only a page without a route gets `uri`; the others get `title`.
QVariantList AppRouter::describe(const RouterPage &page)
{
    QVariantMap properties{{QStringLiteral("pageKey"), page.key},
                           {QStringLiteral("location"), page.location},
                           {QStringLiteral("query"), queryMap(page.query)}};
    if (!page.route)
        properties.insert(QStringLiteral("uri"), page.location);
    else
        properties.insert(QStringLiteral("title"), page.route->title);
    return {componentUrl(page.component()), properties};
}

QVariantList AppRouter::pages() const
{
    QVariantList all;
    for (const RouterPage &page : m_stack)
        all += describe(page);
    return all;
}

QVariantMap AppRouter::shellChild(int shellKey) const
{
    for (const RouterPage &page : m_stack) {
        // A shell page that was pushed has a key of its own, so several may be stacked and the key
        // tells them apart. Past this test the route is not null. An unknown key ends in an empty
        // map.
        if (page.key != shellKey || !page.isShell())
            continue;
        QVariantMap properties{{QStringLiteral("pageKey"), page.key},
                               {QStringLiteral("location"), page.location},
                               {QStringLiteral("query"), queryMap(page.query)},
                               {QStringLiteral("title"), page.route->title}};
        return {{QStringLiteral("url"), componentUrl(page.route->page)},
                {QStringLiteral("fillsShell"), page.route->fillsShell},
                {QStringLiteral("properties"), properties}};
    }
    return {};
}
