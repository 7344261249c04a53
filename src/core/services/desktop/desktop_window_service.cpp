/*
 * Turns window and tray events into hiding, showing or quitting. Once attach has supplied the
 * platform objects, initialize subscribes to both, and their callbacks drive everything after
 * that. Closing the window and the tray's quit entry can both end in quit, a coroutine that waits
 * for the tunnel before it tears down the tray and the window. Shown and hidden states are passed
 * on to DesktopSettings, which lets animations pause.
 */
#include "core/services/desktop/desktop_window_service.h"

#include "core/services/desktop/desktop_settings.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QQmlEngine>

// The warning threshold keeps this category's info messages silent unless logging rules enable
// them.
Q_LOGGING_CATEGORY(lcDesktopWindow, "quorvel.desktop.window", QtWarningMsg)

DesktopWindowService &DesktopWindowService::instance()
{
    static DesktopWindowService service(DesktopSettings::instance(), nullptr);
    return service;
}

DesktopWindowService *DesktopWindowService::create(QQmlEngine *, QJSEngine *)
{
    // The object is a C++ static, so the QML engine must not take ownership and delete it.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

DesktopWindowService::DesktopWindowService(DesktopSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_tunnel(std::make_shared<NoTunnelControl>())
{
}

DesktopWindowService::~DesktopWindowService() = default;

void DesktopWindowService::attach(WindowManager *windowManager, SystemTray *tray)
{
    m_window = windowManager;
    m_tray = tray;
}

void DesktopWindowService::setTunnelControl(std::shared_ptr<TunnelControl> control)
{
    m_tunnel = control ? std::move(control) : std::make_shared<NoTunnelControl>();
}

void DesktopWindowService::setQuitDisconnectBound(std::chrono::milliseconds bound) { m_quitBound = bound; }

QList<TrayMenuItem> DesktopWindowService::trayMenu()
{
    // The keys must match those compared in onTrayMenuItemClick. The separator needs neither key
    // nor label.
    return {
        {QStringLiteral("show"), QStringLiteral("Open Quorvel"), false},
        {QString(), QString(), true},
        {QStringLiteral("quit"), QStringLiteral("Quit Quorvel"), false},
    };
}

void DesktopWindowService::initialize()
{
    // Returning before the flag is set lets a call made without a window be repeated after attach.
    if (m_initialized || !m_window)
        return;
    m_initialized = true;
    m_window->addListener(this);
    m_window->setPreventClose(true);
    if (m_tray) {
        m_tray->addListener(this);
        // Installed even where no tray shows it yet: a panel that starts after the client (a start at
        // login) shows the icon as it comes. Whether one is there is asked when the window closes.
        m_tray->setIcon(TrayIconPath);
        m_tray->setContextMenu(trayMenu());
    }
}

void DesktopWindowService::onWindowClose()
{
    if (m_quitting)
        return;
    // Without a tray a hidden window could never be shown again, and nothing else could end the client:
    // closing it quits, taking the tunnel down first as the tray's quit does.
    if (m_tray && !m_tray->isAvailable()) {
        qCInfo(lcDesktopWindow) << "Desktop: no system tray, closing the window quits";
        // A QCoro task starts at once and runs on after its Task object is dropped, so the result
        // need not be kept.
        [[maybe_unused]] auto quitting = quit();
    } else {
        hideToTray();
    }
}

void DesktopWindowService::onWindowShownChanged(bool shown) { m_settings.setWindowShown(shown); }

void DesktopWindowService::hideToTray()
{
    if (m_window)
        m_window->hide();
}

void DesktopWindowService::minimize()
{
    if (m_window)
        m_window->minimize();
}

void DesktopWindowService::showWindow()
{
    if (!m_window)
        return;
    // Restoring comes first, so that show and focus act on a window that is no longer minimised.
    if (m_window->isMinimized())
        m_window->restore();
    m_window->show();
    m_window->focus();
}

void DesktopWindowService::startDragging()
{
    if (m_window)
        m_window->startDragging();
}

void DesktopWindowService::onTrayIconMouseDown() { showWindow(); }

void DesktopWindowService::onTrayIconRightMouseDown()
{
    if (m_tray)
        m_tray->popUpContextMenu();
}

void DesktopWindowService::onTrayMenuItemClick(const QString &key)
{
    if (key == QLatin1String("show"))
        showWindow();
    else if (key == QLatin1String("quit")) [[maybe_unused]]
        auto task = quit();
}

QCoro::Task<> DesktopWindowService::quit()
{
    if (m_quitting)
        co_return;
    // Set before the first suspension: while the tunnel is going down, further close events and
    // quit calls find the flag and return.
    m_quitting = true;
    co_await takeTunnelDownWithin(m_tunnel, m_quitBound,
                                  QStringLiteral("Desktop: disconnect before quitting"));
    if (m_tray)
        m_tray->destroy();
    if (m_window) {
        // Close prevention has to be lifted before the window is destroyed, or it could still hold
        // the window open.
        m_window->setPreventClose(false);
        m_window->destroy();
    }
}
