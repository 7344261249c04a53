#pragma once

#include "core/services/desktop/system_tray.h"
#include "core/services/desktop/tunnel_control.h"
#include "core/services/desktop/window_manager.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class DesktopSettings;

/// The window's life on the desktop: closing hides it to the tray (the process and the VPN keep
/// running), the tray brings it back or quits for good.
///
/// Window states: shown; hidden (closed to the tray); minimised. Close button → hidden, or, where the
/// desktop has no system tray (a hidden window could never come back there), the same as "Quit
/// Quorvel"; Minimize in the title bar → minimised; tray left click or "Open Quorvel" → shown and
/// focused (restored first when minimised); "Quit Quorvel" → the tunnel is taken down (waiting at most
/// 8 s), then the process ends.
///
/// Two flags, both false at creation: `initialized` (later `initialize` calls do nothing) and
/// `quitting` (close events are ignored and a second `quit` does nothing).
class DesktopWindowService : public QObject, public WindowListener, public TrayListener
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr std::chrono::milliseconds QuitDisconnectBound{8000};
    static inline const QString TrayIconPath = QStringLiteral(":/assets/icons/tray_icon.png");

    static DesktopWindowService &instance();
    static DesktopWindowService *create(class QQmlEngine *, class QJSEngine *);

    /// Over the desktop settings it tells when the window shows or hides (not owned; it must outlive the
    /// service). Not default-constructible on purpose: Qt 6.4 builds its own copy of a
    /// default-constructible singleton type instead of asking `create`, and QML must see the process's one.
    DesktopWindowService(DesktopSettings &settings, QObject *parent);
    ~DesktopWindowService() override;

    /// The platform it drives; set once before `initialize`. Both must outlive the service's use.
    void attach(WindowManager *windowManager, SystemTray *tray);
    /// Where quitting asks about and takes down the tunnel (no tunnel until set).
    void setTunnelControl(std::shared_ptr<TunnelControl> control);
    /// How long `quit` waits for the disconnect (8 s; tests shorten it).
    void setQuitDisconnectBound(std::chrono::milliseconds bound);

    /// Once only: listen to the window, turn close prevention on, listen to the tray, install the
    /// tray icon and then its menu ("Open Quorvel", a separator, "Quit Quorvel").
    void initialize();
    bool isInitialized() const { return m_initialized; }
    bool isQuitting() const { return m_quitting; }

    /// Hides the window; the process, the tray icon and the VPN stay.
    void hideToTray();
    Q_INVOKABLE void minimize();
    /// Restores the window when minimised, then shows it and gives it focus.
    void showWindow();
    /// The title bar was pressed: the window system moves the window with the pointer.
    Q_INVOKABLE void startDragging();
    /// Ends the client: single-shot; takes a connected tunnel down (errors ignored, at most the bound),
    /// removes the tray icon, turns close prevention off and destroys the window.
    QCoro::Task<> quit();

    void onWindowClose() override;
    void onWindowShownChanged(bool shown) override;
    void onTrayIconMouseDown() override;
    void onTrayIconRightMouseDown() override;
    void onTrayMenuItemClick(const QString &key) override;

    static QList<TrayMenuItem> trayMenu();

private:
    DesktopSettings &m_settings;
    WindowManager *m_window = nullptr;
    SystemTray *m_tray = nullptr;
    std::shared_ptr<TunnelControl> m_tunnel;
    std::chrono::milliseconds m_quitBound = QuitDisconnectBound;
    bool m_initialized = false;
    bool m_quitting = false;
};
