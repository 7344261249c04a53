// Qt Quick Test runner for components and pages (tests/qml/tst_*.qml), offscreen.

#include "app/init_service_locator.h"
#include "app/qml_plugins.h"
#include "core/constants/store_keys.h"
#include "core/helpers/toast_model.h"
#include "core/registry/service_locator.h"
#include "core/services/auth/default_firebase_options.h"
#include "core/services/auth/google_auth_service.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/services/desktop/browser_opener.h"
#include "core/services/vpn/vpn_disclosure.h"
#include "core/store/session_store.h"
#include "core/store/store.h"
#include "core/theme/app_theme.h"
#include "core/utils/wait_for.h"
#include "features/network_info/data/datasources/network_info_remote_datasource.h"
#include "features/network_info/presentation/network_info_bloc.h"
#include "features/speed_test/data/datasources/speed_test_remote_datasource.h"
#include "features/speed_test/presentation/speed_test_bloc.h"
#include "support/panel_fixture.h"
#include "support/speed_test_fixture.h"
#include "support/toast_lines.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>

// Lets a page test set up the session the router's guard reads, script the fake panel the pages talk
// to, and see what the browser was asked to open (nothing reaches a real browser or the network).
class TestSession : public QObject, public BrowserOpener
{
    Q_OBJECT
    Q_PROPERTY(QStringList openedUrls MEMBER m_opened)

public:
    TestSession() { BrowserOpener::setCurrent(this); }
    ~TestSession() override { BrowserOpener::setCurrent(nullptr); }

    bool open(const QUrl &url) override
    {
        m_opened << url.toString();
        return true;
    }
    Q_INVOKABLE void forgetOpened() { m_opened.clear(); }

    Q_INVOKABLE void signIn(bool emailVerified)
    {
        const Json user{{"id", 7}, {"email", "ada@example.test"}, {"emailVerified", emailVerified}};
        waitForTask(SessionStore::instance().saveSession(QStringLiteral("test-token"), std::nullopt, user));
    }
    Q_INVOKABLE void signOut() { waitForTask(SessionStore::instance().clear()); }
    /// Signs in a verified user whose entitlements include premium.
    Q_INVOKABLE void signInPremium()
    {
        const Json user{{"id", 8}, {"email", "grace@example.test"}, {"entitlements", {{"premium", true}}}};
        waitForTask(SessionStore::instance().saveSession(QStringLiteral("test-token"), std::nullopt, user));
    }

    /// The remote configuration with monetization mode `mode`, as a refresh brings it.
    Q_INVOKABLE void setMonetization(const QString &mode)
    {
        panel->on(QStringLiteral("GET"), QStringLiteral("/api/v1/bootstrap"),
                  FakeReply::json(200, Json{{"monetization", {{"mode", mode.toStdString()}}}}));
        waitForTask(BootstrapService::instance().refresh());
    }
    /// Forgets the catalogue kept from earlier answers, so a failed load has nothing to fall back on.
    Q_INVOKABLE void forgetCatalogue()
    {
        waitForTask(Store::box().remove(QString::fromLatin1(StoreKeys::Servers)));
    }
    Q_INVOKABLE bool disclosureAccepted() const { return VpnDisclosure::accepted(); }
    /// Signs in with the user record `userJson` (JSON text) and, when not empty, this device's id.
    Q_INVOKABLE void signInAs(const QString &userJson, const QString &deviceId = {})
    {
        std::optional<Json> device;
        if (!deviceId.isEmpty())
            device = Json{{"id", deviceId.toStdString()}};
        waitForTask(SessionStore::instance().saveSession(QStringLiteral("test-token"), std::nullopt,
                                                         Json::parse(userJson.toStdString()), device));
    }
    /// The remote configuration from `bootstrapJson` (JSON text), as the panel's answer to a refresh.
    Q_INVOKABLE void configure(const QString &bootstrapJson)
    {
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/bootstrap"), 200, bootstrapJson);
        waitForTask(BootstrapService::instance().refresh());
    }
    /// An answer used once, `delayMs` late, before the standing one.
    Q_INVOKABLE void answerOnce(const QString &method, const QString &path, int status, const QString &body,
                                int delayMs = 0)
    {
        panel->enqueue(method, path, FakeReply::json(status, Json::parse(body.toStdString())).after(delayMs));
    }
    /// The toasts on screen, as "title: message".
    Q_INVOKABLE QStringList toasts() const { return toastLines(); }
    Q_INVOKABLE void clearToasts() { ToastModel::instance().clear(); }

    /// Until a speed test that a page started has its result (at most 20 s).
    static void waitForTheSpeedTest()
    {
        (void)QTest::qWaitFor([] { return !SpeedTestBloc::instance().state().isRunning(); }, 20000);
    }

    /// The speed test and network pages' root controllers with no result, talking to the fake panel's
    /// loopback stand-ins for the outside services (each answer of the speed test held `delayMs`).
    Q_INVOKABLE void resetDiagnostics(int delayMs = 0)
    {
        SpeedTestBloc &speedTest = SpeedTestBloc::instance();
        // A test left running by an earlier page ends before the next one starts.
        waitForTheSpeedTest();
        serveSpeedTest(*panel, delayMs);
        speedTest.setServiceUrls(panel->baseUrl(), panel->baseUrl());
        speedTest.clear();
        NetworkInfoBloc::instance().clear();
    }

    /// Google sign-in offered or not (an empty client id means not).
    Q_INVOKABLE void setGoogleAvailable(bool available)
    {
        DefaultFirebaseOptions options = DefaultFirebaseOptions::currentPlatform();
        options.desktopClientId = available ? QStringLiteral("test-client") : QString();
        GoogleAuthService::instance().setOptions(options);
    }

    /// The panel's standing answer to `method` `path`: `status` with the JSON text `body`.
    Q_INVOKABLE void answer(const QString &method, const QString &path, int status, const QString &body)
    {
        panel->on(method, path, FakeReply::json(status, Json::parse(body.toStdString())));
    }
    Q_INVOKABLE int requestCount(const QString &method, const QString &path) const
    {
        return panel->count(method, path);
    }
    /// The JSON text of the last request to `method` `path`, or "" when there was none.
    Q_INVOKABLE QString lastBody(const QString &method, const QString &path) const
    {
        const QList<FakeRequest> sent = panel->requests(method, path);
        return sent.isEmpty() ? QString() : QString::fromStdString(sent.last().json().dump());
    }

    FakePanel *panel = nullptr;

private:
    QStringList m_opened;
};

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        initServiceLocator();
        m_fixture = std::make_unique<PanelFixture>();
        m_session.panel = &m_fixture->panel();
        // No page reaches an outside service: the public-address lookups ("/geo/") and the speed test go
        // to the fake panel.
        const QString geolocation = m_fixture->panel().baseUrl() + QStringLiteral("/geo/");
        ServiceLocator::instance().registerLazy<NetworkInfoRemoteDatasource>(
            [geolocation] { return std::make_unique<NetworkInfoRemoteDatasourceImpl>(geolocation); });
        const QString speedTest = m_fixture->panel().baseUrl();
        ServiceLocator::instance().registerLazy<SpeedTestRemoteDatasource>(
            [speedTest] { return std::make_unique<SpeedTestRemoteDatasourceImpl>(speedTest); });
        m_session.resetDiagnostics();
        AppTheme::loadFonts();
        QQuickStyle::setStyle(QStringLiteral("QuorvelStyle"));
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("testSession"), &m_session);
    }
    void cleanupTestCase()
    {
        // The last page's round trip may still be out: it ends against the panel, not with the process.
        TestSession::waitForTheSpeedTest();
        m_fixture.reset();
    }

private:
    std::unique_ptr<PanelFixture> m_fixture;
    TestSession m_session;
};

QUICK_TEST_MAIN_WITH_SETUP(quorvel_qml, Setup)
#include "tst_qml.moc"
