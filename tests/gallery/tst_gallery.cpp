// Renders every brand component and painter, and every page, in both themes and in their states, to
// PNG files under <build>/gallery/ so a person can look at them. Checks only that every scene loads and
// renders (pages: that the state asked for is the one shown). Under Qt Quick's software renderer the
// pictures go to <build>/gallery/, under the OpenGL renderer (tst_gallery_gl, on Xvfb) to
// <build>/gallery/gl/, so the two can be compared side by side.

#include "app/router/app_router.h"
#include "app/init_service_locator.h"
#include "core/registry/service_locator.h"
#include "core/store/session_store.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/services/desktop/desktop_settings.h"
#include "core/theme/app_theme.h"
#include "core/constants/store_keys.h"
#include "core/services/vpn/vpn_disclosure.h"
#include "core/utils/method_channel.h"
#include "core/theme/theme_cubit.h"
#include "core/utils/wait_for.h"
#include "features/auth/presentation/login_form.h"
#include "features/home/presentation/home_bloc.h"
#include "features/network_info/data/datasources/network_info_remote_datasource.h"
#include "features/network_info/presentation/network_info_bloc.h"
#include "features/servers/presentation/servers_bloc.h"
#include "features/auth/presentation/register_form.h"
#include "features/auth/presentation/verify_email_form.h"
#include "support/panel_fixture.h"

#include <QQmlContext>

#include <QDir>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

using namespace Qt::StringLiterals;

Q_IMPORT_QML_PLUGIN(QuorvelPlugin)
Q_IMPORT_QML_PLUGIN(QuorvelStylePlugin)

class GalleryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AppTheme::loadFonts();
        QQuickStyle::setStyle(QStringLiteral("QuorvelStyle"));
        // Loops stand still so the pictures are the same on every run.
        DesktopSettings::instance().setAnimationsEnabled(false);
        QVERIFY(QDir().mkpath(outputDir()));
        // Pages talk to a fake panel that never answers sign-in in time, so a busy state holds still.
        initServiceLocator();
        m_fixture = std::make_unique<PanelFixture>();
        for (const char *path : {"/api/v1/auth/login", "/api/v1/auth/register", "/api/v1/auth/email/verify"})
            m_fixture->panel().on(u"POST"_s, QString::fromLatin1(path), FakeReply::json(400, Json{{"message", "That did not work."}}).after(4000));
        // The home screen's outside world: the address lookup, the CPU reading and the catalogue.
        const QString geolocation = m_fixture->panel().baseUrl() + u"/geo/"_s;
        ServiceLocator::instance().registerLazy<NetworkInfoRemoteDatasource>(
            [geolocation] { return std::make_unique<NetworkInfoRemoteDatasourceImpl>(geolocation); });
        m_fixture->panel().on(u"GET"_s, u"/geo/"_s,
                              FakeReply::json(200, Json{{"success", true}, {"ip", "203.0.113.24"}, {"city", "Lisbon"},
                                                        {"country", "Portugal"}, {"country_code", "PT"}}));
        MethodChannel::setHandler(u"quorvel/device_stats"_s, [](QString method, Json) -> QCoro::Task<Json> {
            if (method == u"cpu"_s)
                co_return Json{{"percent", 7.4}, {"scope", "process"}};
            co_return Json{{"rxBytes", 0}, {"txBytes", 0}};
        });
    }

    void cleanupTestCase() { m_fixture.reset(); }

    void pages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("state"); // idle, error, busy
        QTest::addColumn<QByteArray>("config");
        const QVariantMap none;
        const QByteArray open("{\"maintenance\":{\"enabled\":false},\"update\":{\"required\":false}}");
        auto row = [&](const char *name, const char *page, QVariantMap properties, const char *state, QByteArray config) {
            for (bool dark : {true, false})
                QTest::addRow("%s-%s", name, dark ? "dark" : "light")
                    << QString::fromLatin1(page) << properties << QString::fromLatin1(state) << config;
        };
        row("splash", "SplashPage", none, "idle", open);
        row("onboarding", "OnboardingPage", none, "idle", open);
        row("blocked-maintenance", "BlockedPage", {}, "idle",
            "{\"maintenance\":{\"enabled\":true,\"message\":\"We are upgrading the network. Back within the hour.\"}}");
        row("blocked-update", "BlockedPage", {{u"query"_s, QVariantMap{{u"type"_s, u"update"_s}}}}, "idle",
            "{\"update\":{\"required\":true,\"storeUrl\":\"https://example.test/get\"}}");
        row("blocked-update-no-store", "BlockedPage", {{u"query"_s, QVariantMap{{u"type"_s, u"update"_s}}}}, "idle",
            "{\"update\":{\"required\":true}}");
        row("not-found", "ErrorPage", {{u"uri"_s, u"/no/such/page?from=gallery"_s}}, "idle", open);
        row("webview", "WebViewPage", {{u"query"_s, QVariantMap{{u"title"_s, u"Privacy policy"_s}}}}, "idle", open);
        row("placeholder", "PlaceholderPage", {{u"title"_s, u"Profile"_s}}, "idle", open);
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
        const QByteArray sells("{\"monetization\":{\"mode\":\"subscription\"}}");
        row("home-disconnected", "HomePage", shell, "home-disconnected", open);
        row("home-connecting", "HomePage", shell, "home-connecting", open);
        row("home-connected", "HomePage", shell, "home-connected", open);
        row("locations-loading", "HomePage", shell, "locations-loading", open);
        row("locations-error", "HomePage", shell, "locations-error", open);
        row("locations-search", "HomePage", shell, "locations-search", open);
        row("locations-no-results", "HomePage", shell, "locations-no-results", open);
        row("home-disclosure-sheet", "HomePage", shell, "disclosure-sheet", open);
        row("home-post-connect-sheet", "HomePage", shell, "post-connect-sheet", sells);
        row("servers-loading", "ServersPage", none, "servers-loading", open);
        row("servers-list", "ServersPage", none, "servers-list", open);
        row("servers-empty", "ServersPage", none, "servers-empty", open);
        row("servers-error", "ServersPage", none, "servers-error", open);
        row("premium-banner", "PremiumBannerScene", none, "premium-banner", sells);
    }

    void pages()
    {
        QFETCH(QString, page);
        QFETCH(QVariantMap, properties);
        QFETCH(QString, state);
        QFETCH(QByteArray, config);
        const bool dark = QString::fromLatin1(QTest::currentDataTag()).endsWith(u"-dark"_s);
        applyTheme(dark);
        m_fixture->panel().on(u"GET"_s, u"/api/v1/bootstrap"_s, FakeReply::json(200, Json::parse(config.toStdString())));
        waitForTask(BootstrapService::instance().refresh());
        if (page == u"VerifyEmailPage"_s)
            waitForTask(SessionStore::instance().saveSession(u"tok"_s, std::nullopt,
                                                             Json{{"email", "ada@example.com"}, {"emailVerified", false}}));

        const bool homeScreens = !QStringList{u"idle"_s, u"error"_s, u"busy"_s}.contains(state);
        if (homeScreens)
            beforeLoad(state);

        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        const QString url = page == u"PremiumBannerScene"_s
                                ? QUrl::fromLocalFile(QStringLiteral(QUORVEL_GALLERY_DIR "/PremiumBannerScene.qml")).toString()
                                : u"qrc:/qt/qml/Quorvel/%1.qml"_s.arg(page);
        QVariantMap pageProperties = properties;
        const bool shell = pageProperties.take(u"shell"_s).toBool();
        const QVariantMap galleryPage{{u"url"_s, url}, {u"properties"_s, pageProperties}, {u"shell"_s, shell}};
        view.rootContext()->setContextProperty(u"galleryPage"_s, galleryPage);
        view.setSource(QUrl::fromLocalFile(QStringLiteral(QUORVEL_GALLERY_DIR "/Page.qml")));
        for (const QQmlError &error : view.errors())
            qWarning() << error.toString();
        QCOMPARE(view.status(), QQuickView::Ready);
        view.resize(1040, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        if (homeScreens)
            QVERIFY(afterLoad(view.rootObject(), state));
        else if (state != u"idle"_s)
            QVERIFY(enterState(view.rootObject(), state));
        QTest::qWait(350);

        const QImage image = view.grabWindow();
        QVERIFY(!image.isNull());
        const QString path = outputDir() + u"/page-"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s;
        QVERIFY(image.save(path));
        qInfo("gallery: %s", qPrintable(path));
        waitForTask(SessionStore::instance().clear());
    }

    void render_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<bool>("dark");
        for (const char *scene : {"Components", "Frame", "Controls", "Toasts"}) {
            QTest::addRow("%s-dark", scene) << QString::fromLatin1(scene) << true;
            QTest::addRow("%s-light", scene) << QString::fromLatin1(scene) << false;
        }
    }

    void render()
    {
        QFETCH(QString, scene);
        QFETCH(bool, dark);
        applyTheme(dark);

        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setSource(QUrl::fromLocalFile(QStringLiteral(QUORVEL_GALLERY_DIR "/") + scene + QStringLiteral(".qml")));
        for (const QQmlError &error : view.errors())
            qWarning() << error.toString();
        QCOMPARE(view.status(), QQuickView::Ready);
        view.resize(view.rootObject()->size().toSize());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(50);

        const QImage image = view.grabWindow();
        QVERIFY(!image.isNull());
        const QString path = outputDir() + QLatin1Char('/') + scene.toLower() + (dark ? QLatin1String("-dark.png") : QLatin1String("-light.png"));
        QVERIFY(image.save(path));
        qInfo("gallery: %s", qPrintable(path));
    }

private:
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

    void answerCatalogue(const Json &list, int status = 200, int delayMs = 0)
    {
        FakeReply reply = status == 200 ? FakeReply::json(200, Json{{"data", list}})
                                        : FakeReply::json(status, Json{{"message", "The catalogue is not available right now."}});
        m_fixture->panel().on(u"GET"_s, u"/api/v1/servers"_s, reply.after(delayMs));
    }

    // What the shared controllers hold before a home or servers scene is built.
    void beforeLoad(const QString &state)
    {
        // A load left running by the scene before (the loading scenes) lands first.
        (void)QTest::qWaitFor([] { return ServersBloc::instance().state().status != Status::Loading; }, 15000);
        waitForTask(SessionStore::instance().saveSession(u"tok"_s, std::nullopt, Json{{"email", "ada@example.com"}}));
        waitForTask(VpnDisclosure::reset());
        // A busy stage first, so the home page's own connection check is seen to land (as disconnected).
        waitForTask(HomeBloc::instance().handle(TrackVpnStage{VpnStage::preparing}));
        waitForTask(HomeBloc::instance().handle(TrackVpnStatus{VpnStatus()}));
        NetworkInfoBloc::instance().add(GetNetworkInfo{});
        (void)QTest::qWaitFor([] { return NetworkInfoBloc::instance().state().status == Status::Success; }, 5000);
        const bool failing = state == u"locations-error"_s || state == u"servers-error"_s;
        if (failing)
            waitForTask(Store::box().remove(QString::fromLatin1(StoreKeys::Servers)));
        answerCatalogue(state == u"servers-empty"_s ? Json::array() : catalogue(), failing ? 503 : 200,
                        state.endsWith(u"-loading"_s) ? 4000 : 0);
        // Every scene but the loading ones starts from a loaded catalogue (or its failure).
        if (!state.endsWith(u"-loading"_s))
            waitForTask(ServersBloc::instance().handle(GetVpnServers{}));
        if (!ServersBloc::instance().state().selectedServer && ServersBloc::instance().state().vpnServers)
            waitForTask(ServersBloc::instance().handle(SelectServer{VpnServerEntity::fromJson(catalogue().at(0))}));
    }

    // Puts a built home or servers scene into `state`; answers whether it got there.
    static bool afterLoad(QObject *root, const QString &state)
    {
        HomeBloc &home = HomeBloc::instance();
        if (state.startsWith(u"home-"_s) || state.startsWith(u"locations-"_s) || state.endsWith(u"-sheet"_s)) {
            if (!QTest::qWaitFor([&] { return home.stage() == VpnStage::disconnected; }, 5000))
                return false;
        }
        if (state == u"home-connecting"_s)
            waitForTask(home.handle(TrackVpnStage{VpnStage::connecting}));
        if (state == u"home-connected"_s || state == u"post-connect-sheet"_s) {
            waitForTask(home.handle(TrackVpnStage{VpnStage::connected}));
            const QDateTime start = QDateTime::fromSecsSinceEpoch(1700000000);
            waitForTask(home.handle(TrackVpnStatus{VpnStatus::since(start, start.addSecs(4329), 734003200, 2516582,
                                                                     91226112, 317440)}));
        }
        if (state.endsWith(u"-loading"_s))
            ServersBloc::instance().add(GetVpnServers{});
        if (state == u"locations-search"_s || state == u"locations-no-results"_s) {
            auto *search = root->findChild<QObject *>(u"locationSearch"_s);
            if (!search)
                return false;
            search->setProperty("text", state == u"locations-search"_s ? u"fr"_s : u"zurich"_s);
        }
        if (state.endsWith(u"-sheet"_s)) {
            auto *widget = root->findChild<QObject *>(u"vpnConnector"_s);
            auto *sheet = widget ? widget->property(state == u"disclosure-sheet"_s ? "disclosureSheet" : "upsellSheet")
                                       .value<QObject *>()
                                 : nullptr;
            if (!sheet)
                return false;
            QMetaObject::invokeMethod(sheet, "open");
        }
        QTest::qWait(300);
        const ServersState &servers = ServersBloc::instance().state();
        if (state.endsWith(u"-loading"_s))
            return servers.status == Status::Loading;
        if (state.endsWith(u"-error"_s))
            return servers.status == Status::Error;
        if (state == u"home-connected"_s)
            return home.stage() == VpnStage::connected;
        return true;
    }

    static QString outputDir()
    {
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
        const bool busy = state == u"busy"_s;
        if (auto *form = root->findChild<LoginForm *>()) {
            if (busy) {
                form->setProperty("email", u"ada@example.com"_s);
                form->setProperty("password", u"password1"_s);
            }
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
            form->setCode(busy ? u"123456"_s : u"12"_s);
            form->confirm();
            return busy ? form->verifying() : !form->error().isEmpty();
        }
        return false;
    }

    std::unique_ptr<PanelFixture> m_fixture;
};

QTEST_MAIN(GalleryTest)
#include "tst_gallery.moc"
