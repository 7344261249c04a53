/*
 * Checks the route guard and the router at two levels. The guard is called directly with a path
 * and four facts, one table row at a time. The router is driven through its navigation calls, and
 * its path, depth, page keys and signals are compared. Most router tests build their own
 * `AppRouter` over facts they can edit; two use the process-wide instance and run on a
 * `PanelFixture`, which supplies the store and API client. Page URLs are compared as text.
 */
#include "app/router/app_router.h"
#include "app/router/route_guard.h"
#include "core/navigation/navigation.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "support/panel_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Guard facts a test can change between navigations.
struct Facts
{
    GuardFacts value;
    // The lambda holds `this` rather than a copy, so a change to `value` is seen the next time the
    // router asks. The `Facts` object must therefore outlive its router; the tests declare it
    // first, so it is destroyed last.
    AppRouter::Facts reader()
    {
        return [this] { return value; };
    }
};

// The order is maintenance, update, signed in, verified, the same as in the braces `guardRules`
// passes to the guard.
GuardFacts signedInVerified() { return {false, false, true, true}; }

} // namespace

class TestAppRouter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs `guardRules` once for each row added here. Together the rows pin the
    // precedence: maintenance beats update, a block beats any sign-in state, and verification
    // matters only once signed in.
    void guardRules_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("target"); // "" = stay

        QTest::newRow("maintenance blocks sign-in")
            << u"/login"_s << true << false << false << false << u"/blocked?type=maintenance"_s;
        QTest::newRow("maintenance wins over update")
            << u"/home"_s << true << true << true << true << u"/blocked?type=maintenance"_s;
        QTest::newRow("update blocks the splash")
            << u"/"_s << false << true << true << true << u"/blocked?type=update"_s;
        QTest::newRow("blocked stays while blocked")
            << u"/blocked"_s << false << true << false << false << QString();
        // With neither block set, the blocked page sends even a signed-in, verified user back to
        // the splash rather than straight to /home.
        QTest::newRow("lifted block leads to the splash")
            << u"/blocked"_s << false << false << true << true << u"/"_s;
        QTest::newRow("signed out to the paywall")
            << u"/paywall"_s << false << false << false << false << u"/login"_s;
        QTest::newRow("signed out to verify")
            << u"/verify-email"_s << false << false << false << false << u"/login"_s;
        // For a signed-out user the guard answers /login without telling unknown paths from
        // protected ones; a signed-in user reaches the not-found page instead, see
        // `unknownLocationShowsNotFound`.
        QTest::newRow("signed out unknown path")
            << u"/nowhere"_s << false << false << false << false << u"/login"_s;
        for (const char *open : {"/", "/onboarding", "/login", "/register"})
            QTest::addRow("signed out may see %s", open)
                << QString::fromLatin1(open) << false << false << false << false << QString();
        QTest::newRow("unverified to profile")
            << u"/profile"_s << false << false << true << false << u"/verify-email"_s;
        QTest::newRow("unverified on the splash") << u"/"_s << false << false << true << false << QString();
        QTest::newRow("unverified on verify")
            << u"/verify-email"_s << false << false << true << false << QString();
        QTest::newRow("unverified to login")
            << u"/login"_s << false << false << true << false << u"/verify-email"_s;
        QTest::newRow("verified to verify")
            << u"/verify-email"_s << false << false << true << true << u"/home"_s;
        QTest::newRow("verified to profile")
            << u"/profile/devices"_s << false << false << true << true << QString();
        // Being signed in does not by itself close /login: an unverified user is sent on to
        // /verify-email, a verified one may stay.
        QTest::newRow("verified to login stays")
            << u"/login"_s << false << false << true << true << QString();
    }

    void guardRules()
    {
        QFETCH(QString, path);
        QFETCH(bool, maintenance);
        QFETCH(bool, update);
        QFETCH(bool, signedIn);
        QFETCH(bool, verified);
        QFETCH(QString, target);
        const auto redirect = RouteGuard::redirect(path, {maintenance, update, signedIn, verified});
        // No redirect comes back as an empty optional, which turns into the empty string the table
        // uses for "stay".
        QCOMPARE(redirect.value_or(QString()), target);
    }

    void routeTableIsConsistent()
    {
        QStringList paths, names;
        for (const Route &route : Routes::table()) {
            // Checked before the path is appended, so a route is compared only with the ones
            // before it; that is enough to catch any duplicate pair.
            QVERIFY2(!paths.contains(route.path), qPrintable(route.path));
            QVERIFY2(!names.contains(route.name), qPrintable(route.name));
            paths << route.path;
            names << route.name;
            QVERIFY(!route.page.isEmpty());
        }
        QCOMPARE(paths.size(), 16);
        QCOMPARE(Routes::byName(u"profile-devices"_s)->path, u"/profile/devices"_s);
        QStringList shell;
        for (const Route &route : Routes::table())
            if (route.inShell)
                shell << route.path;
        // This is the table's order; the rail shows the same three tabs with Speed before Network.
        QCOMPARE(shell, (QStringList{u"/home"_s, u"/network-info"_s, u"/speed-test"_s}));
    }

    // The rail is built from the route table: its entries, their order, and which tab fills the shell.
    void railComesFromTheRouteTable()
    {
        Facts facts{signedInVerified()};
        AppRouter router(facts.reader());
        QStringList rail;
        for (const QVariant &tab : router.shellTabs()) {
            const QVariantMap entry = tab.toMap();
            rail << entry.value(u"label"_s).toString() + u' ' + entry.value(u"location"_s).toString();
            QVERIFY(!entry.value(u"icon"_s).toString().isEmpty());
        }
        QCOMPARE(rail, (QStringList{u"VPN /home"_s, u"Speed /speed-test"_s, u"Network /network-info"_s}));

        router.go(u"/home"_s);
        // The key is taken once and used again after the tab change, because switching tabs keeps
        // the same shell page.
        const int shellKey = router.top().key;
        QCOMPARE(router.shellChild(shellKey).value(u"fillsShell"_s).toBool(), true);
        router.go(u"/network-info"_s);
        QCOMPARE(router.shellChild(shellKey).value(u"fillsShell"_s).toBool(), false);
        router.openSettings();
        QCOMPARE(router.path(), u"/profile"_s);
    }

    // Controllers navigate through the root navigator: the process's router once it exists.
    void processRouterIsTheRootNavigator()
    {
        PanelFixture fixture;
        AppRouter &router = AppRouter::instance();
        QCOMPARE(&rootNavigator(), static_cast<Navigator *>(&router));
        rootNavigator().go(u"/login"_s);
        QCOMPARE(router.path(), u"/login"_s);
        // The pages' own moves in QML reach the same router.
        Navigation::instance().goToStart();
        QCOMPARE(router.location(), u"/"_s);
    }

    // The guard applies to the first page too, and every operation keeps its kind when redirected.
    void navigationPassesTheGuard()
    {
        Facts facts{{true, false, false, false}};
        AppRouter router(facts.reader());
        // Nothing has navigated yet, so this location can only come from the constructor passing
        // its first page through the guard.
        QCOMPARE(router.location(), u"/blocked?type=maintenance"_s);
        QCOMPARE(router.queryParameter(u"type"_s), u"maintenance"_s);

        // All four facts become false: no block, and signed out.
        facts.value = {};
        router.go(u"/"_s);
        QCOMPARE(router.location(), u"/"_s);
        // The guard turns /paywall into /login, but the operation stays a push: the stack grows
        // from one page to two instead of being replaced.
        router.push(u"/paywall?source=profile"_s);
        QCOMPARE(router.depth(), 2);
        QCOMPARE(router.path(), u"/login"_s);
        router.push(u"/register"_s);
        QCOMPARE(router.depth(), 3);
        router.pop();
        QCOMPARE(router.path(), u"/login"_s);

        facts.value = signedInVerified();
        // A verified user has no use for verify-email, so the guard answers /home. It still
        // replaces only the top page: "/" and /login become "/" and /home, and the depth stays 2.
        router.pushReplacementNamed(u"verify-email"_s);
        QCOMPARE(router.depth(), 2);
        QCOMPARE(router.path(), u"/home"_s);
    }

    void stackOperations()
    {
        Facts facts{signedInVerified()};
        AppRouter router(facts.reader());
        // The spy is attached after construction, so the router's first page is not counted. The
        // signal's first argument is the number of pages kept from the bottom of the stack, the
        // second the pages added on top.
        QSignalSpy navigated(&router, &AppRouter::navigated);
        router.go(u"/home"_s);
        QCOMPARE(navigated.count(), 1);
        QCOMPARE(navigated.last().at(0).toInt(), 0);
        const QVariantList added = navigated.last().at(1).toList();
        // Two entries make one page: its QML URL, then the map of its properties.
        QCOMPARE(added.size(), 2);
        QCOMPARE(added.at(0).toString(), u"qrc:/qt/qml/Quorvel/App/ShellPage.qml"_s);
        const int shellKey = added.at(1).toMap().value(u"pageKey"_s).toInt();

        router.pushNamed(u"profile"_s);
        QCOMPARE(router.depth(), 2);
        QCOMPARE(navigated.last().at(0).toInt(), 1);

        // Another tab: the pushed page goes, the shell stays and only its child changes.
        QSignalSpy shellChanged(&router, &AppRouter::shellChildChanged);
        router.go(u"/speed-test"_s);
        QCOMPARE(router.depth(), 1);
        QCOMPARE(router.top().key, shellKey);
        QCOMPARE(shellChanged.count(), 1);
        // One page kept and none added: the profile page is dropped, and the new tab reaches the
        // shell through `shellChildChanged` alone.
        QCOMPARE(navigated.last().at(0).toInt(), 1);
        QCOMPARE(navigated.last().at(1).toList().size(), 0);
        QCOMPARE(router.shellChild(shellKey).value(u"properties"_s).toMap().value(u"location"_s).toString(),
                 u"/speed-test"_s);

        // The last page cannot be popped.
        router.pop();
        QCOMPARE(router.depth(), 1);
        QCOMPARE(router.path(), u"/speed-test"_s);

        // Leaving the shell builds new pages.
        router.go(u"/profile"_s);
        QCOMPARE(navigated.last().at(0).toInt(), 0);
        QVERIFY(router.top().key != shellKey);
    }

    void unknownLocationShowsNotFound()
    {
        Facts facts{signedInVerified()};
        AppRouter router(facts.reader());
        QSignalSpy navigated(&router, &AppRouter::navigated);
        router.push(u"/no/such/page?x=1"_s);
        QCOMPARE(router.depth(), 2);
        // An unknown path is still pushed as a page of its own; the missing route is what marks it
        // as not found.
        QVERIFY(router.top().route == nullptr);
        const QVariantList added = navigated.last().at(1).toList();
        QCOMPARE(added.at(0).toString(), u"qrc:/qt/qml/Quorvel/Features/ErrorPage.qml"_s);
        // The error page receives the whole location, query included, not just the path.
        QCOMPARE(added.at(1).toMap().value(u"uri"_s).toString(), u"/no/such/page?x=1"_s);
    }

    void webviewQuery()
    {
        Facts facts{signedInVerified()};
        AppRouter router(facts.reader());
        router.pushNamed(u"webview"_s);
        QCOMPARE(router.location(), u"/webview"_s);
        QCOMPARE(router.queryParameter(u"title"_s), QString());
        QCOMPARE(router.queryParameter(u"url"_s), QString());

        // Delimiters and non-Latin text inside values survive the round trip.
        const QString url = u"https://example.test/p?a=1&b=two words#top"_s;
        // Written raw, the "&" in the title and the "&" and "#" in the URL would end a value
        // early, so this fails if the router stops encoding what it puts into the location.
        router.pushNamed(u"webview"_s, {{u"title"_s, u"Privacy & Terms – ü"_s}, {u"url"_s, url}});
        QCOMPARE(router.path(), u"/webview"_s);
        QCOMPARE(router.queryParameter(u"title"_s), u"Privacy & Terms – ü"_s);
        QCOMPARE(router.queryParameter(u"url"_s), url);
    }

    // A 401 anywhere signs out; the process's router follows without the screen doing anything.
    void signOutFromUnauthorizedMovesToLogin()
    {
        PanelFixture fixture;
        // The session is saved as verified; otherwise the guard would send /profile/devices to
        // /verify-email and the test would start from the wrong page.
        waitForTask(SessionStore::instance().saveSession(u"token"_s, std::nullopt,
                                                         Json{{"id", 1}, {"emailVerified", true}}));
        AppRouter &router = AppRouter::instance();
        router.go(u"/profile/devices"_s);
        QCOMPARE(router.path(), u"/profile/devices"_s);

        fixture.panel().on(u"GET"_s, u"/api/v1/devices"_s,
                           FakeReply::json(401, Json{{"message", "expired"}}));
        // The 401 may surface here as a `Failure`. It is dropped because the test is about where
        // the router goes, not what the caller gets.
        try {
            waitForTask(fixture.client().get(u"/api/v1/devices"_s));
        } catch (const Failure &) {
        }
        // The move to /login may come after the request has ended, so this keeps the event loop
        // running and polls for up to three seconds.
        QVERIFY(QTest::qWaitFor([&] { return router.path() == u"/login"_s; }, 3000));
        // Signing out leaves /login as the only page, so popping cannot lead back to the devices
        // page.
        QCOMPARE(router.depth(), 1);
    }
};

// Runs the tests with a `QCoreApplication`, so no display is needed.
QTEST_GUILESS_MAIN(TestAppRouter)
#include "tst_app_router.moc"
