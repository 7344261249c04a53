// Renders every brand component and painter, and every page, in both themes and in their states, to
// PNG files under <build>/gallery/ so a person can look at them. Checks only that every scene loads and
// renders (pages: that the state asked for is the one shown). Under Qt Quick's software renderer the
// pictures go to <build>/gallery/, under the OpenGL renderer (tst_gallery_gl, on Xvfb) to
// <build>/gallery/gl/, so the two can be compared side by side.

#include "app/init_service_locator.h"
#include "app/qml_plugins.h"
#include "app/router/app_router.h"
#include "core/constants/store_keys.h"
#include "core/registry/service_locator.h"
#include "core/services/billing/web_checkout_service.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/services/desktop/browser_opener.h"
#include "core/services/desktop/desktop_settings.h"
#include "core/services/vpn/vpn_disclosure.h"
#include "core/store/session_store.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_cubit.h"
#include "core/utils/method_channel.h"
#include "core/utils/wait_for.h"
#include "features/auth/presentation/login_form.h"
#include "features/auth/presentation/register_form.h"
#include "features/auth/presentation/verify_email_form.h"
#include "features/home/presentation/home_bloc.h"
#include "features/network_info/data/datasources/network_info_remote_datasource.h"
#include "features/network_info/presentation/network_info_bloc.h"
#include "features/network_info/presentation/network_info_screen.h"
#include "features/paywall/presentation/paywall_screen.h"
#include "features/profile/presentation/delete_account_form.h"
#include "features/profile/presentation/devices_screen.h"
#include "features/profile/presentation/edit_profile_form.h"
#include "features/servers/presentation/servers_bloc.h"
#include "features/speed_test/data/datasources/speed_test_remote_datasource.h"
#include "features/speed_test/presentation/speed_test_screen.h"
#include "support/panel_fixture.h"
#include "support/speed_test_fixture.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTest>

#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// The checkout page "opens" without a browser.
class AcceptingBrowser : public BrowserOpener
{
public:
    bool open(const QUrl &) override { return true; }
};

// The plans the paywall pictures offer: monthly, yearly and lifetime, in US dollars.
QString plansAnswer(int delayMs)
{
    // Every tuple has the same four types, which the braced list needs for the loop to compile.
    // Amounts are in minor units, so 5999 is USD 59.99; the coupon row's quote relies on that
    // figure for the plan with code "y".
    Json plans = Json::array();
    for (const auto &[code, name, interval, amount] :
         {std::tuple{"m", "Monthly", "MONTH", 999}, std::tuple{"y", "Yearly", "YEAR", 5999},
          std::tuple{"l", "Lifetime", "LIFETIME", 14999}})
        plans.push_back({{"code", code},
                         {"name", name},
                         {"interval", interval},
                         {"price", {{"amountMinor", amount}, {"currency", "USD"}}}});
    // The result follows the "METHOD PATH STATUS DELAY_MS BODY" form that pages() takes apart at
    // single spaces. The delay is filled in before the JSON is appended, so a percent sign in the
    // body could never be mistaken for a placeholder.
    return QStringLiteral("GET /api/v1/plans 200 %1 ").arg(delayMs)
           + QString::fromStdString(Json{{"data", plans}}.dump());
}

} // namespace

// Two table-driven tests, pages() and render(), each turn a row into one PNG. Pages read
// controllers and stores that live as long as the process, so a row sets up what it needs
// beforehand, and pages() clears the session and resets the panel at its end. beforeLoad(),
// afterLoad() and enterState() bring a scene into its state, and the last two answer whether it
// got there.
class GalleryTest : public QObject
{
    Q_OBJECT

    AcceptingBrowser m_browser;

private Q_SLOTS:
    // Runs once before all rows, and a failure here skips them. The fonts and the style come first
    // because Qt Quick Controls takes its style before any QML that uses the controls is loaded.
    // The fakes go in after initServiceLocator(), so that they are registered over the
    // application's own services.
    void initTestCase()
    {
        AppTheme::loadFonts();
        QQuickStyle::setStyle(QStringLiteral("QuorvelStyle"));
        // Loops stand still so the pictures are the same on every run.
        DesktopSettings::instance().setAnimationsEnabled(false);
        // mkpath() also succeeds when the directory is already there, so pictures of an earlier
        // run are no obstacle.
        QVERIFY(QDir().mkpath(outputDir()));
        // Pages talk to a fake panel that never answers sign-in in time, so a busy state holds still.
        initServiceLocator();
        BrowserOpener::setCurrent(&m_browser);
        // Built here and not with the test object, so it comes into being after the service
        // locator has been set up, and cleanupTestCase() can end it at a chosen moment.
        m_fixture = std::make_unique<PanelFixture>();
        for (const char *path : {"/api/v1/auth/login", "/api/v1/auth/register", "/api/v1/auth/email/verify"})
            m_fixture->panel().on(u"POST"_s, QString::fromLatin1(path),
                                  FakeReply::json(400, Json{{"message", "That did not work."}}).after(4000));
        // The home screen's outside world: the address lookup, the CPU reading and the catalogue.
        const QString geolocation = m_fixture->panel().baseUrl() + u"/geo/"_s;
        // The address is captured by value: the factory is kept and runs later, when the local
        // string is long gone. It ends in "/geo/", the same path the canned answers below and in
        // the network rows are registered for.
        ServiceLocator::instance().registerLazy<NetworkInfoRemoteDatasource>(
            [geolocation] { return std::make_unique<NetworkInfoRemoteDatasourceImpl>(geolocation); });
        const QString speedTest = m_fixture->panel().baseUrl();
        ServiceLocator::instance().registerLazy<SpeedTestRemoteDatasource>(
            [speedTest] { return std::make_unique<SpeedTestRemoteDatasourceImpl>(speedTest); });
        m_fixture->panel().on(u"GET"_s, u"/geo/"_s,
                              FakeReply::json(200, Json{{"success", true},
                                                        {"ip", "203.0.113.24"},
                                                        {"city", "Lisbon"},
                                                        {"country", "Portugal"},
                                                        {"country_code", "PT"}}));
        // The handler is a coroutine without captures, and it takes its arguments by value, so
        // nothing it uses can die before it finishes. "cpu" gets a fixed reading; any other method
        // gets zero byte counters. Fixed figures keep the pictures the same on every run.
        MethodChannel::setHandler(u"quorvel/device_stats"_s, [](QString method, Json) -> QCoro::Task<Json> {
            if (method == u"cpu"_s)
                co_return Json{{"percent", 7.4}, {"scope", "process"}};
            co_return Json{{"rxBytes", 0}, {"txBytes", 0}};
        });
    }

    void cleanupTestCase()
    {
        // The fixture goes first, while the rest of the process is still up. The browser pointer
        // is then cleared because it points at a member of this object, which is about to be
        // destroyed.
        m_fixture.reset();
        BrowserOpener::setCurrent(nullptr);
    }

    // Each row is one picture. The state column chooses what pages() does after loading: "idle"
    // asks for nothing further, the other values are understood by beforeLoad(), afterLoad(),
    // enterState() or the scrolling code. A new state name has to be handled there too.
    void pages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("state"); // idle, error, busy
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("user");     // the signed-in user's record; empty: signed out
        QTest::addColumn<QStringList>("answers"); // "METHOD PATH STATUS DELAY_MS BODY"
        const QVariantMap none;
        // Neither of these two configurations blocks the application. Only the second names a
        // monetization mode, so it goes with the scenes that have something to sell, such as the
        // paywall and the premium banner.
        const QByteArray open("{\"maintenance\":{\"enabled\":false},\"update\":{\"required\":false}}");
        const QByteArray selling("{\"monetization\":{\"mode\":\"subscription\"}}");
        // Adds two rows for each call, so "login" becomes "login-dark" and "login-light". The
        // suffix is more than a label: pages() reads the theme back from it, and the whole tag
        // becomes part of the file name, so names have to be unique.
        auto signedInRow = [&](const char *name, const char *page, QVariantMap properties, const char *state,
                               QByteArray config, QByteArray user, QStringList answers) {
            for (bool dark : {true, false})
                QTest::addRow("%s-%s", name, dark ? "dark" : "light")
                    << QString::fromLatin1(page) << properties << QString::fromLatin1(state) << config << user
                    << answers;
        };
        // The short form for pages without a stored user or extra answers. The empty record makes
        // pages() skip the general sign-in, though the verification page and the home scenes still
        // save a session of their own.
        auto row = [&](const char *name, const char *page, QVariantMap properties, const char *state,
                       QByteArray config) { signedInRow(name, page, properties, state, config, {}, {}); };
        row("splash", "SplashPage", none, "idle", open);
        row("onboarding", "OnboardingPage", none, "idle", open);
        row("blocked-maintenance", "BlockedPage", {}, "idle",
            "{\"maintenance\":{\"enabled\":true,\"message\":\"We are upgrading the network. Back within the "
            "hour.\"}}");
        row("blocked-update", "BlockedPage", {{u"query"_s, QVariantMap{{u"type"_s, u"update"_s}}}}, "idle",
            "{\"update\":{\"required\":true,\"storeUrl\":\"https://example.test/get\"}}");
        row("blocked-update-no-store", "BlockedPage", {{u"query"_s, QVariantMap{{u"type"_s, u"update"_s}}}},
            "idle", "{\"update\":{\"required\":true}}");
        row("not-found", "ErrorPage", {{u"uri"_s, u"/no/such/page?from=gallery"_s}}, "idle", open);
        row("webview", "WebViewPage", {{u"query"_s, QVariantMap{{u"title"_s, u"Privacy policy"_s}}}}, "idle",
            open);
        row("login", "LoginPage", none, "idle", open);
        row("login-error", "LoginPage", none, "error", open);
        row("login-busy", "LoginPage", none, "busy", open);
        row("register", "RegisterPage", none, "idle", open);
        row("register-error", "RegisterPage", none, "error", open);
        row("register-busy", "RegisterPage", none, "busy", open);
        row("verify-email", "VerifyEmailPage", none, "idle", open);
        row("verify-email-error", "VerifyEmailPage", none, "error", open);
        row("verify-email-busy", "VerifyEmailPage", none, "busy", open);

        // The home and servers screens, in an order the shared controllers can follow (the catalogue and
        // the selection live as long as the process).
        const QVariantMap shell{{u"shell"_s, true}};
        // "shell" is an instruction to the gallery's wrapper and not a property of the page;
        // pages() takes it out before the rest is handed on.
        row("home-disconnected", "HomePage", shell, "home-disconnected", open);
        row("home-connecting", "HomePage", shell, "home-connecting", open);
        row("home-connected", "HomePage", shell, "home-connected", open);
        row("home-blocked", "HomePage", shell, "home-blocked", open);
        row("locations-loading", "HomePage", shell, "locations-loading", open);
        row("locations-error", "HomePage", shell, "locations-error", open);
        row("locations-search", "HomePage", shell, "locations-search", open);
        row("locations-no-results", "HomePage", shell, "locations-no-results", open);
        row("home-disclosure-sheet", "HomePage", shell, "disclosure-sheet", open);
        row("home-post-connect-sheet", "HomePage", shell, "post-connect-sheet", selling);
        row("servers-loading", "ServersPage", none, "servers-loading", open);
        row("servers-list", "ServersPage", none, "servers-list", open);
        row("servers-empty", "ServersPage", none, "servers-empty", open);
        row("servers-error", "ServersPage", none, "servers-error", open);
        row("premium-banner", "PremiumBannerScene", none, "premium-banner", selling);

        const QByteArray freeUser(
            "{\"name\":\"Ada "
            "Lovelace\",\"email\":\"ada@example.com\",\"emailVerified\":true,\"tier\":\"FREE\", "
            "\"createdAt\":\"2024-03-10T09:00:00Z\",\"entitlements\":{\"premium\":false,\"maxDevices\":1,"
            "\"noAds\":false,\"protocols\":[\"wireguard\"]}}");
        const QByteArray premiumUser(
            "{\"name\":\"Ada "
            "Lovelace\",\"email\":\"ada@example.com\",\"emailVerified\":true,\"tier\":\"PREMIUM\", "
            "\"createdAt\":\"2024-03-10T09:00:00Z\",\"entitlements\":{\"premium\":true,\"maxDevices\":5,"
            "\"noAds\":true, "
            "\"protocols\":[\"wireguard\",\"ikev2\"],\"subscription\":{\"planName\":\"Premium "
            "Yearly\",\"expiresAt\":\"2026-03-05T17:00:00Z\", \"autoRenew\":true,\"platform\":\"STRIPE\"}}}");
        const QByteArray unverifiedUser(
            "{\"email\":\"grace.hopper@example.com\",\"emailVerified\":false,\"tier\":\"FREE\"}");
        // Answers the profile request with no fields at all, so that the picture shows the record
        // stored by pages() and not something the panel sent.
        const QString unchanged = u"GET /api/v1/me 200 0 {\"data\":{}}"_s;
        signedInRow("profile-free", "ProfilePage", none, "idle", selling, freeUser, {unchanged});
        signedInRow("profile-premium", "ProfilePage", none, "idle", selling, premiumUser, {unchanged});
        signedInRow("profile-connection", "ProfilePage", none, "connection-card", selling, freeUser,
                    {unchanged});
        signedInRow("profile-unverified", "ProfilePage", none, "idle", selling, unverifiedUser, {unchanged});
        signedInRow("edit-profile-field-error", "EditProfilePage", none, "field-error", open, freeUser,
                    {QStringLiteral("PATCH /api/v1/me 422 0 {\"message\":\"Invalid "
                                    "input\",\"code\":\"VALIDATION_FAILED\",\"errors\":{\"name\":[\"Display "
                                    "names cannot contain links.\"]}}")});
        // The first device has the id "d1", the same one pages() saves with the session, and is
        // marked as current. The third lacks "osVersion" and "lastSeenAt", so the list is also
        // drawn with details missing. Spaces inside the body do no harm, because only the first
        // four separate fields.
        const QString deviceList = QStringLiteral(
            "GET /api/v1/devices 200 0 {\"data\":[ "
            "{\"id\":\"d1\",\"current\":true,\"model\":\"linux\",\"platform\":\"LINUX\",\"osVersion\":"
            "\"Debian 12\",\"appVersion\":\"1.4.2\",\"lastSeenAt\":\"2025-03-05T21:07:00Z\"}, "
            "{\"id\":\"d2\",\"model\":\"Pixel "
            "8\",\"platform\":\"ANDROID\",\"osVersion\":\"14\",\"appVersion\":\"1.4.0\",\"lastSeenAt\":"
            "\"2025-02-27T08:15:00Z\"}, {\"id\":\"d3\",\"model\":\"Living "
            "room\",\"platform\":\"ANDROID_TV\",\"appVersion\":\"1.3.9\"}]}");
        signedInRow("devices-list", "DevicesPage", none, "devices", open, freeUser, {deviceList});
        signedInRow("devices-empty", "DevicesPage", none, "devices", open, freeUser,
                    {u"GET /api/v1/devices 200 0 {\"data\":[]}"_s});
        signedInRow("devices-error", "DevicesPage", none, "devices", open, freeUser,
                    {u"GET /api/v1/devices 500 0 {\"message\":\"down\"}"_s});
        signedInRow("delete-account-armed", "DeleteAccountPage", none, "armed", open, freeUser, {});
        // The undelayed list serves every paywall row that needs plans. The loading row asks for
        // the same list 4000 ms late and uses the state "idle", since enterState() would wait for
        // the loading to end and fail.
        const QString plans = plansAnswer(0);
        const QVariantMap fromProfile{{u"query"_s, QVariantMap{{u"source"_s, u"profile"_s}}}};
        signedInRow("paywall-loading", "PaywallPage", fromProfile, "idle", selling, freeUser,
                    {plansAnswer(4000)});
        signedInRow("paywall-error", "PaywallPage", fromProfile, "paywall-error", selling, freeUser,
                    {u"GET /api/v1/plans 200 0 {\"data\":[]}"_s});
        signedInRow("paywall-plans", "PaywallPage", fromProfile, "paywall", selling, freeUser, {plans});
        // The quote fits the yearly plan from plansAnswer(): 5999 less a discount of 1200 leaves
        // 4799. The coupon code in the answer is upper case, while enterState() types it in lower
        // case.
        signedInRow(
            "paywall-coupon", "PaywallPage", fromProfile, "coupon", selling, freeUser,
            {plans, QStringLiteral(
                        "POST /api/v1/billing/quote 200 0 "
                        "{\"data\":{\"planCode\":\"y\",\"coupon\":{\"code\":\"SPRING20\"}, "
                        "\"amount\":{\"totalMinor\":4799,\"discountMinor\":1200,\"currency\":\"USD\"}}}")});
        // The three answers form a chain. The checkout creates order "G-1", and that number is
        // part of the path of the third answer, so the two must be changed together. The order
        // stays "open", which keeps the page waiting for as long as the picture needs.
        signedInRow(
            "paywall-waiting", "PaywallPage", fromProfile, "waiting", selling, freeUser,
            {plans,
             QStringLiteral(
                 "POST /api/v1/billing/checkout 201 0 "
                 "{\"data\":{\"order\":{\"number\":\"G-1\"},\"redirectUrl\":\"https://pay.example/g1\"}}"),
             QStringLiteral("GET /api/v1/billing/orders/G-1 200 0 {\"data\":{\"status\":\"open\"}}")});
        signedInRow("paywall-premium", "PaywallPage", fromProfile, "paywall", selling, premiumUser, {plans});

        // This row alone turns off "startOnOpen", so the screen can be caught before a test
        // begins. The two rows after it rely on the test starting by itself, because enterState()
        // only watches it and never starts it.
        signedInRow("speed-test-before", "SpeedTestPage", {{u"startOnOpen"_s, false}}, "speed-before", open,
                    freeUser, {});
        signedInRow("speed-test-running", "SpeedTestPage", none, "speed-running", open, freeUser, {});
        signedInRow("speed-test-done", "SpeedTestPage", none, "speed-done", selling, freeUser, {});
        signedInRow("network-loaded", "NetworkInfoPage", none, "network", open, freeUser,
                    {QStringLiteral("GET /geo/ 200 0 "
                                    "{\"success\":true,\"ip\":\"203.0.113.7\",\"country\":\"Germany\","
                                    "\"region\":\"Hesse\",\"city\":\"Frankfurt\", "
                                    "\"postal\":\"60311\",\"connection\":{\"asn\":13335,\"isp\":\"Example "
                                    "Fibre GmbH\"},\"timezone\":{\"id\":\"Europe/Berlin\"}}")});
        signedInRow("network-error", "NetworkInfoPage", none, "network", open, freeUser,
                    {u"GET /geo/ 504 0 {\"message\":\"Request timeout, please try again.\"}"_s});
    }

    // The order matters: theme, configuration, session and canned answers are in place before the
    // view is created, because a page may read or request them as soon as it loads. Then the state
    // is entered and checked, the view is scrolled if needed, and the window is grabbed. The
    // session and the panel are reset last, for the next row.
    void pages()
    {
        QFETCH(QString, page);
        QFETCH(QVariantMap, properties);
        QFETCH(QString, state);
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, user);
        QFETCH(QStringList, answers);
        const bool dark = QString::fromLatin1(QTest::currentDataTag()).endsWith(u"-dark"_s);
        applyTheme(dark);
        m_fixture->panel().on(u"GET"_s, u"/api/v1/bootstrap"_s,
                              FakeReply::json(200, Json::parse(config.toStdString())));
        // Waited for, so the page is built with this row's configuration in force and not with
        // that of the row before.
        waitForTask(BootstrapService::instance().refresh());
        // The verification page is about a signed-in account whose address is not yet confirmed,
        // so it gets such a session although its row carries no user.
        if (page == u"VerifyEmailPage"_s)
            waitForTask(SessionStore::instance().saveSession(
                u"tok"_s, std::nullopt, Json{{"email", "ada@example.com"}, {"emailVerified", false}}));
        if (!user.isEmpty())
            waitForTask(SessionStore::instance().saveSession(
                u"tok"_s, std::nullopt, Json::parse(user.toStdString()), Json{{"id", "d1"}}));
        // For "GET /api/v1/me 200 0 {...}" parts 0 to 3 are the method, the path, status 200 and a
        // delay of 0 ms. The body is cut from the original text with section(), from field 4 to
        // the end, because split() would break a body containing spaces into pieces.
        for (const QString &answer : answers) {
            const QStringList parts = answer.split(u' ');
            const QString body = answer.section(u' ', 4);
            m_fixture->panel().on(parts.at(0), parts.at(1),
                                  FakeReply::json(parts.at(2).toInt(), Json::parse(body.toStdString()))
                                      .after(parts.at(3).toInt()));
        }

        // The tab pages' root controllers, cleared for each picture and pointed at the fake services.
        const bool tab = page == u"SpeedTestPage"_s || page == u"NetworkInfoPage"_s;
        QString location;
        if (page == u"SpeedTestPage"_s) {
            location = u"/speed-test"_s;
            SpeedTestBloc &speedTest = SpeedTestBloc::instance();
            // The test of the picture before (the running one) ends first; each picture starts afresh.
            (void)QTest::qWaitFor([&speedTest] { return !speedTest.state().isRunning(); }, 90000);
            // For the running picture the replies are held back by 4000 ms, which keeps the test
            // under way while the window is grabbed. The other states are served at once. The
            // addresses are set and old results cleared before the view exists, so a test that
            // starts on opening already uses the fake.
            serveSpeedTest(m_fixture->panel(), state == u"speed-running"_s ? 4000 : 0);
            speedTest.setServiceUrls(m_fixture->panel().baseUrl(), m_fixture->panel().baseUrl());
            speedTest.clear();
        }
        if (page == u"NetworkInfoPage"_s) {
            location = u"/network-info"_s;
            NetworkInfoBloc::instance().clear();
        }

        // These three scenes share the home, server and network controllers. They are prepared by
        // beforeLoad() and finished by afterLoad(), and never go through enterState().
        const bool homeScreens =
            QStringList{u"HomePage"_s, u"ServersPage"_s, u"PremiumBannerScene"_s}.contains(page);
        if (homeScreens)
            beforeLoad(state);

        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        const QString url =
            page == u"PremiumBannerScene"_s
                ? QUrl::fromLocalFile(QStringLiteral(QUORVEL_GALLERY_DIR "/PremiumBannerScene.qml"))
                      .toString()
                : u"qrc:/qt/qml/Quorvel/Features/%1.qml"_s.arg(page);
        // take() returns the value and removes the key from the copy, so the page never sees
        // "shell". A row without the key yields an invalid variant, which reads as false.
        QVariantMap pageProperties = properties;
        const bool shell = pageProperties.take(u"shell"_s).toBool();
        const QVariantMap galleryPage{{u"url"_s, url},
                                      {u"properties"_s, pageProperties},
                                      {u"shell"_s, shell},
                                      {u"location"_s, location}};
        // Set before setSource(), because the wrapper's bindings are evaluated while it loads and
        // would not find the name otherwise.
        view.rootContext()->setContextProperty(u"galleryPage"_s, galleryPage);
        view.setSource(QUrl::fromLocalFile(QStringLiteral(QUORVEL_GALLERY_DIR "/")
                                           + (tab ? u"TabPage.qml"_s : u"Page.qml"_s)));
        // Printed before the status check, which ends the test on failure; in the other order the
        // log would lack the reason a scene did not load.
        for (const QQmlError &error : view.errors())
            qWarning() << error.toString();
        QCOMPARE(view.status(), QQuickView::Ready);
        view.resize(1040, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Home scenes are checked through afterLoad() in every state. Of the others, "idle" and
        // "connection-card" need no action on a form or screen, and enterState() would answer
        // false for a page it does not know.
        if (homeScreens)
            QVERIFY(afterLoad(view.rootObject(), state));
        else if (state != u"idle"_s && state != u"connection-card"_s)
            QVERIFY(enterState(view.rootObject(), state));
        // States whose point lies at the foot of a long page are shown scrolled to the end.
        if (state == u"coupon"_s || state == u"waiting"_s || state == u"armed"_s) {
            // Gives the layout time to settle, as the heights read below are only useful once the
            // content has its final size.
            QTest::qWait(100);
            // The last scroll position is the content height less the visible height: 1200 and 700
            // give 500. If the content is shorter than the view the difference is negative, and
            // max() keeps the position at 0. A page without this item is simply left unscrolled.
            if (auto *flickable = view.rootObject()->findChild<QObject *>(u"pullFlickable"_s))
                flickable->setProperty("contentY",
                                       std::max(0.0, flickable->property("contentHeight").toDouble()
                                                         - flickable->property("height").toDouble()));
        }
        // The profile's "Connection" card, scrolled to the top of the view.
        if (state == u"connection-card"_s) {
            QTest::qWait(100);
            auto *flickable = view.rootObject()->findChild<QQuickItem *>(u"pullFlickable"_s);
            auto *tile = view.rootObject()->findChild<QQuickItem *>(u"allowLanTile"_s);
            QVERIFY(flickable && tile);
            auto *content = flickable->property("contentItem").value<QQuickItem *>();
            QVERIFY(content);
            // The tile's position is mapped into the scrolled content, so it does not depend on
            // the current scroll position, and 60 pixels are left above it. With the tile at 900,
            // content of 1300 and a view of 700, the wish is 840 but the end is 600, so 600 is
            // used. The inner max() is needed because std::clamp requires its upper bound not to
            // be below the lower one.
            const double top = tile->mapToItem(content, QPointF(0, 0)).y() - 60;
            const double end = flickable->property("contentHeight").toDouble() - flickable->height();
            flickable->setProperty("contentY", std::clamp(top, 0.0, std::max(0.0, end)));
        }
        // Lets the last change reach the screen. The pause must stay well below the 4000 ms by
        // which the slow answers are delayed, or a busy or loading picture would show the outcome
        // instead.
        QTest::qWait(350);

        const QImage image = view.grabWindow();
        QVERIFY(!image.isNull());
        const QString path =
            outputDir() + u"/page-"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s;
        QVERIFY(image.save(path));
        qInfo("gallery: %s", qPrintable(path));
        // A checkout left waiting would go on polling the panel.
        WebCheckoutService::instance().cancel();
        // Signs out, so that a following row without a user does not inherit this one. It is
        // waited for, since the next row may save its own session straight away.
        waitForTask(SessionStore::instance().clear());
        m_fixture->panel().reset();
    }

    // Four scenes in two themes make eight rows. Each scene name is also the name of a QML file in
    // the gallery directory, and in lower case the start of the picture's name.
    void render_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<bool>("dark");
        for (const char *scene : {"Components", "Frame", "Controls", "Toasts"}) {
            QTest::addRow("%s-dark", scene) << QString::fromLatin1(scene) << true;
            QTest::addRow("%s-light", scene) << QString::fromLatin1(scene) << false;
        }
    }

    // Draws one stand-alone scene. Unlike pages() it needs no panel, session or state, only the
    // theme, which is applied before the view is created.
    void render()
    {
        QFETCH(QString, scene);
        QFETCH(bool, dark);
        applyTheme(dark);

        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setSource(
            QUrl::fromLocalFile(QStringLiteral(QUORVEL_GALLERY_DIR "/") + scene + QStringLiteral(".qml")));
        for (const QQmlError &error : view.errors())
            qWarning() << error.toString();
        QCOMPARE(view.status(), QQuickView::Ready);
        // The scene sets its own size and the window follows, whereas pages are forced to 1040 by
        // 700. The root object may be used here because the status check above has already ended
        // the test if loading failed.
        view.resize(view.rootObject()->size().toSize());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(50);

        const QImage image = view.grabWindow();
        QVERIFY(!image.isNull());
        const QString path = outputDir() + QLatin1Char('/') + scene.toLower()
                             + (dark ? QLatin1String("-dark.png") : QLatin1String("-light.png"));
        QVERIFY(image.save(path));
        qInfo("gallery: %s", qPrintable(path));
    }

private:
    // The entries differ on purpose: "us-1" has an empty name and no city, "sg-1" has no city, two
    // are locked premium servers, and the loads run from 12 to 91 percent. The search scenes
    // depend on the texts: "fr" occurs in Frankfurt and France, "zurich" nowhere. The first entry
    // is also the one beforeLoad() selects.
    static Json catalogue()
    {
        return Json::parse(R"([
            {"id":"de-1","name":"Frankfurt 1","city":"Frankfurt","country":{"code":"DE","name":"Germany","flag":"🇩🇪"},"loadPercent":38},
            {"id":"nl-1","name":"Amsterdam 1","city":"Amsterdam","country":{"code":"NL","name":"Netherlands","flag":"🇳🇱"},"loadPercent":12},
            {"id":"jp-1","name":"Tokyo 1","city":"Tokyo","country":{"code":"JP","name":"Japan","flag":"🇯🇵"},"loadPercent":24,"locked":true,"premium":true},
            {"id":"us-1","name":"","country":{"code":"US","name":"United States","flag":"🇺🇸"},"loadPercent":67},
            {"id":"fr-1","name":"Paris 1","city":"Paris","country":{"code":"FR","name":"France","flag":"🇫🇷"},"loadPercent":91},
            {"id":"sg-1","name":"Singapore 1","country":{"code":"SG","name":"Singapore","flag":"🇸🇬"},"loadPercent":55,"locked":true,"premium":true},
            {"id":"gb-1","name":"London 1","city":"London","country":{"code":"GB","name":"United Kingdom","flag":"🇬🇧"},"loadPercent":73}
        ])");
    }

    // Registers the panel's next catalogue answer. With status 200 the list is wrapped in "data";
    // with any other status the list is ignored and a message is sent. The delay applies to both.
    void answerCatalogue(const Json &list, int status = 200, int delayMs = 0)
    {
        FakeReply reply =
            status == 200
                ? FakeReply::json(200, Json{{"data", list}})
                : FakeReply::json(status, Json{{"message", "The catalogue is not available right now."}});
        m_fixture->panel().on(u"GET"_s, u"/api/v1/servers"_s, reply.after(delayMs));
    }

    // What the shared controllers hold before a home or servers scene is built.
    void beforeLoad(const QString &state)
    {
        // A load left running by the scene before (the loading scenes) lands first.
        (void)QTest::qWaitFor([] { return ServersBloc::instance().state().status != Status::Loading; },
                              15000);
        // Sign-in and a reset disclosure give every scene the same start, whatever the one before
        // it left in the shared stores.
        waitForTask(
            SessionStore::instance().saveSession(u"tok"_s, std::nullopt, Json{{"email", "ada@example.com"}}));
        waitForTask(VpnDisclosure::reset());
        // A busy stage first, so the home page's own connection check is seen to land (as disconnected).
        waitForTask(HomeBloc::instance().handle(TrackVpnStage{VpnStage::preparing}));
        waitForTask(HomeBloc::instance().handle(TrackVpnStatus{VpnStatus()}));
        // Queues the address lookup and waits up to 5 s for it. The result of the wait is dropped,
        // so a lookup that does not succeed does not by itself fail the picture.
        NetworkInfoBloc::instance().add(GetNetworkInfo{});
        (void)QTest::qWaitFor([] { return NetworkInfoBloc::instance().state().status == Status::Success; },
                              5000);
        // The error scenes need more than a 503: a server list stored by an earlier scene is
        // removed first, so that it cannot take the place of the failed answer.
        const bool failing = state == u"locations-error"_s || state == u"servers-error"_s;
        if (failing)
            waitForTask(Store::box().remove(QString::fromLatin1(StoreKeys::Servers)));
        // So "servers-empty" gets an empty list with 200, the two error states get 503, and the
        // states ending in "-loading" get the full list after 4000 ms.
        answerCatalogue(state == u"servers-empty"_s ? Json::array() : catalogue(), failing ? 503 : 200,
                        state.endsWith(u"-loading"_s) ? 4000 : 0);
        // Every scene but the loading ones starts from a loaded catalogue (or its failure).
        if (!state.endsWith(u"-loading"_s))
            waitForTask(ServersBloc::instance().handle(GetVpnServers{}));
        // The selection outlives a scene, so the first server is chosen only when none is selected
        // yet, and only if a catalogue has been loaded. An earlier choice is kept.
        if (!ServersBloc::instance().state().selectedServer && ServersBloc::instance().state().vpnServers)
            waitForTask(
                ServersBloc::instance().handle(SelectServer{VpnServerEntity::fromJson(catalogue().at(0))}));
    }

    // Puts a built home or servers scene into `state`; answers whether it got there.
    static bool afterLoad(QObject *root, const QString &state)
    {
        // A false answer fails the row. The method works on the shared controllers and reaches
        // into the page only for the search field and the sheets, which it finds by object name.
        HomeBloc &home = HomeBloc::instance();
        if (state.startsWith(u"home-"_s) || state.startsWith(u"locations-"_s)
            || state.endsWith(u"-sheet"_s)) {
            // beforeLoad() left the stage at "preparing", so seeing "disconnected" proves that the
            // page's own check has landed. Setting a stage before that would let the late check
            // overwrite it.
            if (!QTest::qWaitFor([&] { return home.stage() == VpnStage::disconnected; }, 5000))
                return false;
        }
        if (state == u"home-connecting"_s)
            waitForTask(home.handle(TrackVpnStage{VpnStage::connecting}));
        if (state == u"home-blocked"_s)
            waitForTask(home.handle(TrackVpnStage{VpnStage::blocked}));
        if (state == u"home-connected"_s || state == u"post-connect-sheet"_s) {
            waitForTask(home.handle(TrackVpnStage{VpnStage::connected}));
            // Both instants are fixed and do not come from the clock, so the duration is the same
            // in every picture: 4329 s is 1 hour, 12 minutes and 9 seconds.
            const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000);
            waitForTask(home.handle(TrackVpnStatus{
                VpnStatus::since(start, start.addSecs(4329), 734003200, 2516582, 91226112, 317440)}));
        }
        // add() only queues the event. Waiting for handle(), as beforeLoad() does, would return
        // after the delayed answer, when the loading state is already over. Starting the load this
        // late also leaves nearly the whole 4000 ms for the picture.
        if (state.endsWith(u"-loading"_s))
            ServersBloc::instance().add(GetVpnServers{});
        if (state == u"locations-search"_s || state == u"locations-no-results"_s) {
            auto *search = root->findChild<QObject *>(u"locationSearch"_s);
            if (!search)
                return false;
            search->setProperty("text", state == u"locations-search"_s ? u"fr"_s : u"zurich"_s);
        }
        if (state.endsWith(u"-sheet"_s)) {
            // "disclosure-sheet" picks the first property and the only other "-sheet" state,
            // "post-connect-sheet", the second. If the connector or its sheet is not found, the
            // pointer is null and the scene counts as not reached.
            auto *widget = root->findChild<QObject *>(u"vpnConnector"_s);
            auto *sheet =
                widget ? widget->property(state == u"disclosure-sheet"_s ? "disclosureSheet" : "upsellSheet")
                             .value<QObject *>()
                       : nullptr;
            if (!sheet)
                return false;
            QMetaObject::invokeMethod(sheet, "open");
        }
        // Events just queued and sheets just opened need a turn of the event loop before the
        // checks below can see them. With the 350 ms in pages() this makes 650 ms, still far less
        // than the 4000 ms delay of a loading scene.
        QTest::qWait(300);
        const ServersState &servers = ServersBloc::instance().state();
        if (state.endsWith(u"-loading"_s))
            return servers.status == Status::Loading;
        if (state.endsWith(u"-error"_s))
            return servers.status == Status::Error;
        if (state == u"home-connected"_s)
            return home.stage() == VpnStage::connected;
        if (state == u"home-blocked"_s)
            return home.blocked();
        // The remaining states have no check of their own at the end; for them it is enough that
        // no step above gave up.
        return true;
    }

    static QString outputDir()
    {
        // Either sign of the software renderer is enough. The path is worked out anew on every
        // call, and initTestCase() creates the directory through this same method, so both have to
        // agree on the renderer.
        const bool software = QQuickWindow::graphicsApi() == QSGRendererInterface::Software
                              || qEnvironmentVariable("QT_QUICK_BACKEND") == u"software"_s;
        return QStringLiteral(QUORVEL_GALLERY_OUTPUT) + (software ? QString() : u"/gl"_s);
    }

    // The mode and the colours together, as the running client has them: the rail's theme item reads
    // the mode, everything else the colours.
    static void applyTheme(bool dark)
    {
        if (dark)
            ThemeCubit::instance().setDark();
        else
            ThemeCubit::instance().setLight();
        AppTheme::instance().setColorsNow(dark ? ThemeColors::dark() : ThemeColors::light());
    }

    // Puts a sign-in page's form into `state` the way a user would: an error from a refused submit
    // (blank fields), busy from a submit the panel is slow to answer.
    static bool enterState(QObject *root, const QString &state)
    {
        // The page is recognised by which form or screen object is found in its tree, and each
        // branch returns, so the first match decides. Waiting is limited to 3 s, less than the 4 s
        // by which slow answers are delayed, so a wait cannot outlast a busy state.
        auto settled = [](const std::function<bool()> &done) { return QTest::qWaitFor(done, 3000); };
        if (auto *speed = root->findChild<SpeedTestScreen *>()) {
            if (state == u"speed-before"_s)
                return speed->startLabel() == u"Start"_s;
            if (state == u"speed-running"_s)
                return settled([speed] { return speed->running(); });
            // Bounded generously: under the sanitizers, a GL backend on Xvfb and the rest of the suite in
            // parallel, a whole test can take well over 20 s.
            return QTest::qWaitFor([speed] { return speed->finished(); }, 90000) && speed->state().ping;
        }
        // Serves both network rows: it ends when loading is over and there is either a real
        // address or an error. The picture, not the check, tells which of the two it was.
        if (auto *network = root->findChild<NetworkInfoScreen *>())
            return settled([network] {
                return !network->loading() && (network->address() != u"N/A"_s || network->showError());
            });
        // The name is refused by the panel and not by the form: save() sends the change, and the
        // 422 answer of this row carries the message for "name". That is why the error has to be
        // waited for.
        if (auto *form = root->findChild<EditProfileForm *>()) {
            form->save();
            return settled([form] { return !form->nameError().isEmpty(); });
        }
        // Only arms the button by typing the confirmation word. Nothing is sent, so the answer is
        // known at once and the row needs no canned reply.
        if (auto *form = root->findChild<DeleteAccountForm *>()) {
            form->setConfirmationText(u"delete"_s);
            return form->canDelete();
        }
        // The filled, empty and failed lists share this state, so only the end of loading is
        // checked.
        if (auto *devices = root->findChild<DevicesScreen *>())
            return settled([devices] { return !devices->loading(); });
        if (auto *paywall = root->findChild<PaywallScreen *>()) {
            // Every paywall state handled here starts from plans that have arrived or failed. The
            // steps below act on the plans, so they must not run while the list is still loading.
            if (!settled([paywall] { return paywall->body() != PaywallScreen::Body::Loading; }))
                return false;
            if (state == u"paywall-error"_s)
                return paywall->body() == PaywallScreen::Body::Error;
            if (state == u"coupon"_s) {
                paywall->expandPromo();
                paywall->setPromoText(u"spring20"_s);
                paywall->applyPromo();
                return settled([paywall] { return paywall->couponApplied(); });
            }
            if (state == u"waiting"_s) {
                // purchase() uses this row's checkout answer. The service must first be seen
                // watching the order, and only then is the page asked whether it shows the waiting
                // view. pages() cancels the watch after the picture.
                paywall->purchase();
                return settled([] { return WebCheckoutService::instance().isWatching(); })
                       && paywall->waitingForPayment();
            }
            return paywall->body() == PaywallScreen::Body::Content;
        }
        // Only the sign-in forms are left, and their rows use "error" or "busy" here, so anything
        // not busy means that an error is expected.
        const bool busy = state == u"busy"_s;
        if (auto *form = root->findChild<LoginForm *>()) {
            if (busy) {
                form->setProperty("email", u"ada@example.com"_s);
                form->setProperty("password", u"password1"_s);
            }
            // Both outcomes are read straight after submit(), without waiting. Blank fields are
            // refused before any request, and a filled form is busy until its answer comes 4000 ms
            // later.
            form->submit();
            return busy ? form->signingIn() : !form->error().isEmpty();
        }
        if (auto *form = root->findChild<RegisterForm *>()) {
            if (busy) {
                form->setProperty("email", u"ada@example.com"_s);
                form->setProperty("password", u"password1"_s);
            }
            form->submit();
            return busy ? form->creating() : !form->error().isEmpty();
        }
        if (auto *form = root->findChild<VerifyEmailForm *>()) {
            // Two digits are refused at once and show the error, while six digits are sent to the
            // panel and keep the form busy.
            form->setCode(busy ? u"123456"_s : u"12"_s);
            form->confirm();
            return busy ? form->verifying() : !form->error().isEmpty();
        }
        // A page with a state but no known form or screen ends here, so a row added without a
        // matching branch fails instead of giving a picture of the wrong state.
        return false;
    }

    std::unique_ptr<PanelFixture> m_fixture;
};

// Supplies main() with the application object and runs the test class. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(GalleryTest)
#include "tst_gallery.moc"
