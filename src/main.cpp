// Quorvel's entry point: the start-up sequence, in order. Each step relies on the ones above it.

#include "app/cli/command_line.h"
#include "app/init_service_locator.h"
#include "app/qml_plugins.h"
#include "app/router/app_router.h"
#include "core/services/analytics/telemetry_service.h"
#include "core/services/auth/apple_auth_service.h"
#include "core/services/auth/auth_service.h"
#include "core/services/auth/firebase_session.h"
#include "core/services/billing/purchase_observer.h"
#include "core/services/billing/web_checkout_service.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/services/desktop/control_bus.h"
#include "core/services/desktop/desktop_settings.h"
#include "core/services/desktop/desktop_window_service.h"
#include "core/services/desktop/memory_trim.h"
#include "core/services/desktop/quick_window_manager.h"
#include "core/services/desktop/quit_request.h"
#include "core/services/desktop/render_backend.h"
#include "core/services/desktop/serial_painting.h"
#include "core/services/desktop/sleep_signal.h"
#include "core/services/desktop/status_notifier_tray.h"
#include "core/services/device/device_info_service.h"
#include "core/services/device/device_service.h"
#include "core/services/security/secret_service_store.h"
#include "core/services/vpn/connection_settings.h"
#include "core/services/vpn/linux_device_stats.h"
#include "core/services/vpn/resume_check.h"
#include "core/services/vpn/vpn_service.h"
#include "core/services/vpn/vpn_tunnel_control.h"
#include "core/store/session_end.h"
#include "core/store/session_store.h"
#include "core/store/store.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_cubit.h"
#include "core/utils/log_rules.h"
#include "core/utils/start_up.h"
#include "features/home/presentation/desktop_control.h"
#include "quorvel/settings.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickView>
#include <QTimer>

#include <cstdio>

namespace {

WindowOptions mainWindowOptions()
{
    const QSize designSize(1040, 700);
    WindowOptions options;
    options.size = designSize;
    options.minimumSize = designSize;
    options.maximumSize = designSize;
    options.center = true;
    options.title = QStringLiteral("Quorvel");
    options.hiddenTitleBar = true;
    return options;
}

int failStartUp(const char *what)
{
    std::fprintf(stderr, "quorvel: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    MemoryTrim::mapLargeBlocksApart();
    // Release builds write only warnings and errors; development builds show every area's log lines.
    applyLogRules(QUORVEL_DEV_LOGGING != 0);

    // A command (`quorvel status`, …) talks to the running client and shows nothing of its own.
    if (CommandLine::isCommand(argc, argv))
        return CommandLine::run(argc, argv);

    // 1. The UI binding, and the native sides of the platform channels.
    QGuiApplication app(argc, argv);
    // One client per session: a second start shows the first one's window and ends before doing anything
    // else. (The store's lock stays the last guard where there is no session bus.)
    const bool background = app.arguments().contains(QStringLiteral("--background"));
    ControlBus controlBus;
    if (controlBus.claim() == ControlBus::Claim::Taken) {
        if (!background)
            ControlBus::activateRunning(QDBusConnection::sessionBus());
        return 0;
    }
    // The renderer is fixed before the first window exists: Qt Quick's software renderer where OpenGL
    // would only be a CPU rasteriser, unless the environment names one.
    RenderBackend::chooseForThisMachine();
    // Everything the window shows is painted on this thread, in pieces too small to gain from Qt's
    // thread pool: the hand-offs cost more than the painting they share.
    SerialPainting::keepOnThisThread();
    LinuxDeviceStats::install();
    QGuiApplication::setApplicationName(QStringLiteral("Quorvel"));
    QGuiApplication::setApplicationVersion(QString::fromUtf8(Settings::appVersion));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quorvel"));
    // Ties the window to the installed desktop entry (its name and icon in the dock, on Wayland too).
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kestrune.quorvel"));
    // Closing the window hides it to the tray; only the tray's quit ends the process.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QQuickStyle::setStyle(QStringLiteral("QuorvelStyle"));
    AppTheme::loadFonts();
    DesktopSettings::instance().start();

    // 2. The window manager, over the one window that will hold the root view.
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(QColor(0x0A, 0x0B, 0x0A));
    QuickWindowManager windowManager(&view, QuitRequest::instance());

    // 3. Window options now; the window shows itself once the root view has loaded (after step 11). Started
    // in the background (at login), only the tray icon shows, until the tray or `Activate` asks for the
    // window; where there is no tray the window starts minimised instead, so it is never out of reach.
    StatusNotifierTray tray;
    bool windowReady = false;
    bool showWhenReady = !background;
    windowManager.waitUntilReadyToShow(mainWindowOptions(), [&] {
        windowReady = true;
        windowManager.setResizable(false);
        windowManager.setMaximizable(false);
        if (showWhenReady) {
            windowManager.show();
            windowManager.focus();
        } else if (!tray.isAvailable()) {
            windowManager.minimize();
        }
    });
    controlBus.setActivate([&] {
        showWhenReady = true;
        if (windowReady)
            DesktopWindowService::instance().showWindow();
    });

    // 4. The window service: close to the tray, the tray icon and its menu.
    DesktopWindowService::instance().attach(&windowManager, &tray);
    DesktopWindowService::instance().setTunnelControl(std::make_shared<VpnTunnelControl>());
    // No tunnel outlives its session: a sign-out takes it down first, waiting at most as long as a quit.
    SessionEnd::installTeardown([]() -> QCoro::Task<> {
        co_await takeTunnelDownWithin(std::make_shared<VpnTunnelControl>(),
                                      DesktopWindowService::QuitDisconnectBound,
                                      QStringLiteral("Sign-out: disconnect"));
    });
    DesktopWindowService::instance().initialize();

    // 5–6. The local store, opened before anything reads it.
    QString storeDirectory;
    try {
        storeDirectory = Store::documentsDirectory();
        Store::openBox(QString::fromLatin1(Store::BoxName), storeDirectory);
    } catch (const StoreError &error) {
        return failStartUp(error.what());
    }
    // From here on the steps wait in nested loops; a quit from the tray ends start-up where it is.
    QuitRequest &quit = QuitRequest::instance();

    // 7. The service registry.
    initServiceLocator();

    // 8–9. The identity providers; on this desktop both complete at once.
    if (!quit.awaitStep(FirebaseSession::instance().initialize())
        || !quit.awaitStep(AppleAuthService::instance().probe()))
        return 0;

    // 10. This installation's identity, before anything sends the build number or the description.
    try {
        if (!quit.awaitStep(DeviceInfoService::instance().initialize()))
            return 0;
    } catch (const StoreError &error) {
        return failStartUp(error.what());
    }

    // 11. The remote configuration (cache, then a conditional refresh), so the gate acts on the first screen.
    if (!quit.awaitStep(BootstrapService::instance().initialize()))
        return 0;

    // 19, brought forward: the root view, in the theme the stored mode asks for. The window shows the
    // splash from here on, and the splash leads on only once start-up has finished below.
    StartUp::instance().begin();
    AppTheme::instance().followThemeCubit(ThemeCubit::instance());
    // Qt 6.4 does not look for modules under the resource prefix by itself.
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/App/QuorvelApp.qml")));
    if (view.status() == QQuickView::Error) {
        for (const QQmlError &error : view.errors())
            std::fprintf(stderr, "quorvel: %s\n", qPrintable(error.toString()));
        return 1;
    }

    // The session token is a secret: it lives in the desktop's keyring where one answers, never in a
    // file that may be synced to a cloud. A locked keyring (or one without a default collection yet) asks
    // the user first, with a dialog of its own: the window is already up meanwhile. Everything below
    // may send the token, so it waits for it.
    if (!quit.awaitStep(
            SessionStore::instance().useSecretStore(std::make_shared<SecretServiceStore>(storeDirectory))))
        return 0;

    // 12. The VPN service takes over a tunnel left up by an earlier run (or a leak block without one);
    // it logs its own failures. Whether a block outlives a drop is the user's stored choice, known first.
    ConnectionSettings::instance();
    if (!quit.awaitStep(VpnService::instance().initialize()))
        return 0;

    // 13. The purchase stream exists before any screen subscribes to it.
    PurchaseObserver::instance();

    // 14. Started, not awaited: settles a web checkout left pending by an earlier run; never fails.
    [[maybe_unused]] auto settlement = WebCheckoutService::instance().settlePending();

    // 15. The periodic telemetry flush.
    TelemetryService::instance().start();

    // 16. Started, not awaited: it catches its own failures.
    [[maybe_unused]] auto appOpened = TelemetryService::instance().track(QStringLiteral("app.opened"));

    // 17. Started, not awaited: refreshes the signed-in user's record and entitlements.
    [[maybe_unused]] auto profileSync = AuthService::instance().syncProfile();

    // 18. Started, not awaited: registers this installation when a session exists.
    [[maybe_unused]] auto registration = DeviceService::instance().registerDevice();

    // The splash leads to the first screen now.
    StartUp::instance().finish();

    // The desktop's habits: other programs may control the tunnel from now on; a resume checks the
    // tunnel at once; the connection notifications follow the stored switch (ConnectionSettings above).
    controlBus.attach(&DesktopControl::instance());
    LogindSleepSignal sleepSignal;
    checkTunnelOnResume(sleepSignal, VpnService::instance());
    // A page opened and left frees what it drew, but the heap keeps the pages: hand them back once the
    // navigation has come to rest.
    QTimer afterNavigation;
    afterNavigation.setSingleShot(true);
    afterNavigation.setInterval(2000);
    QObject::connect(&afterNavigation, &QTimer::timeout, [] { MemoryTrim::returnFreePages(); });
    QObject::connect(&AppRouter::instance(), &AppRouter::locationChanged, &afterNavigation,
                     qOverload<>(&QTimer::start));
    if (ConnectionSettings::instance().connectOnLaunch()) {
        // Started, not awaited: a refusal shows as a toast, a failure on the home screen; never retried.
        [[maybe_unused]] auto launchConnect = DesktopControl::instance().connectAtStart();
    }
    return quit.exec();
}
