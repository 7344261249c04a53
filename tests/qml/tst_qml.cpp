// Qt Quick Test runner for components and pages (tests/qml/tst_*.qml), offscreen.

#include "app/init_service_locator.h"
#include "core/registry/service_locator.h"
#include "core/services/auth/default_firebase_options.h"
#include "core/services/auth/google_auth_service.h"
#include "core/helpers/toast_model.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/store/session_store.h"
#include "core/services/desktop/browser_opener.h"
#include "core/theme/app_theme.h"
#include "core/utils/wait_for.h"
#include "features/network_info/data/datasources/network_info_remote_datasource.h"
#include "features/network_info/presentation/network_info_screen.h"
#include "features/speed_test/data/datasources/speed_test_remote_datasource.h"
#include "features/speed_test/presentation/speed_test_screen.h"
#include "support/panel_fixture.h"
#include "support/speed_test_fixture.h"
#include "support/toast_lines.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(QuorvelPlugin)
Q_IMPORT_QML_PLUGIN(QuorvelStylePlugin)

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
    Q_INVOKABLE void answerOnce(const QString &method, const QString &path, int status, const QString &body, int delayMs = 0)
    {
        panel->enqueue(method, path, FakeReply::json(status, Json::parse(body.toStdString())).after(delayMs));
    }
    /// The toasts on screen, as "title: message".
    Q_INVOKABLE QStringList toasts() const { return toastLines(); }
    Q_INVOKABLE void clearToasts() { ToastModel::instance().clear(); }

    /// Fresh shared controllers for the speed test and network pages, talking to the fake panel's
    /// loopback stand-ins for the outside services (each answer of the speed test held `delayMs`).
    Q_INVOKABLE void resetDiagnostics(int delayMs = 0)
    {
        const QString url = panel->baseUrl();
        const QString root = url + QStringLiteral("/");
        ServiceLocator::instance().registerLazy<SpeedTestRemoteDatasource>(
            [url] { return std::make_unique<SpeedTestRemoteDatasourceImpl>(url); });
        ServiceLocator::instance().registerLazy<NetworkInfoRemoteDatasource>(
            [root] { return std::make_unique<NetworkInfoRemoteDatasourceImpl>(root); });
        serveSpeedTest(*panel, delayMs);
        m_speedTest = std::make_unique<SpeedTestBloc>(url, url);
        SpeedTestScreen::setSharedBloc(m_speedTest.get());
        m_networkInfo = std::make_unique<NetworkInfoBloc>();
        NetworkInfoScreen::setSharedBloc(m_networkInfo.get());
    }
    void releaseDiagnostics()
    {
        SpeedTestScreen::setSharedBloc(nullptr);
        NetworkInfoScreen::setSharedBloc(nullptr);
        m_speedTest.reset();
        m_networkInfo.reset();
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
    Q_INVOKABLE int requestCount(const QString &method, const QString &path) const { return panel->count(method, path); }
    /// The JSON text of the last request to `method` `path`, or "" when there was none.
    Q_INVOKABLE QString lastBody(const QString &method, const QString &path) const
    {
        const QList<FakeRequest> sent = panel->requests(method, path);
        return sent.isEmpty() ? QString() : QString::fromStdString(sent.last().json().dump());
    }

    FakePanel *panel = nullptr;

private:
    QStringList m_opened;
    std::unique_ptr<SpeedTestBloc> m_speedTest;
    std::unique_ptr<NetworkInfoBloc> m_networkInfo;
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
        // No page reaches an outside service: the tab pages' controllers talk to the fake panel.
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
        m_session.releaseDiagnostics();
        m_fixture.reset();
    }

private:
    std::unique_ptr<PanelFixture> m_fixture;
    TestSession m_session;
};

QUICK_TEST_MAIN_WITH_SETUP(quorvel_qml, Setup)
#include "tst_qml.moc"
