#pragma once

#include "core/services/vpn/vpn_stage.h"

#include <QObject>
#include <QString>

#include <functional>

class Notifier;
class VpnService;

/// Tells the user through desktop notifications when the tunnel comes up, goes down or is lost, so a
/// drop is not missed while the window is hidden. From the VPN service's stages:
///
/// - coming up → `connected`: "Connected to <location>";
/// - `disconnecting` → `disconnected` (a disconnect that was asked for), and `blocked` → `disconnected`
///   (the block lifted): "Disconnected";
/// - `connected` → `disconnected` without a disconnect: "Connection lost";
/// - anything → `blocked`: "Connection lost", with what the block means.
///
/// Nothing else is notified (a failed connect is answered where it was asked for), a stage that repeats
/// the previous one is not, and each change is notified at most once. A change that a window control
/// started while the window was active (`windowControlUsed`) is not notified: the user is looking at
/// it. A drop is, whatever the window. Nothing at all while `enabled` is off.
class ConnectionNotices : public QObject
{
    Q_OBJECT

public:
    static const QString Disconnected;
    static const QString ConnectionLost;
    static const QString TrafficBlocked;
    static QString connectedTo(const QString &location);

    /// Over the process's VPN service and the desktop's notification service; the window counts as
    /// active while the application has the keyboard focus. Created on first use.
    static ConnectionNotices &instance();

    /// Over `vpn` and `notifier` (neither owned; both must outlive this object); `windowActive` answers
    /// whether the user is looking at the window now.
    ConnectionNotices(VpnService &vpn, Notifier &notifier, std::function<bool()> windowActive,
                      QObject *parent = nullptr);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool enabled() const { return m_enabled; }

    /// A control of the window has just asked for a connect or a disconnect: when the window is active
    /// now, the change it leads to is not notified.
    void windowControlUsed();
    /// `windowControlUsed` on the application's notices, when they exist (screens call this; it creates
    /// nothing, so a screen tested on its own needs no notification service).
    static void markWindowControl();

private:
    void onStage(VpnStage stage);
    void notify(const QString &summary, const QString &body = QString());

    VpnService &m_vpn;
    Notifier &m_notifier;
    std::function<bool()> m_windowActive;
    VpnStage m_last;
    bool m_enabled = true;
    /// The change under way was started from the window while the user looked at it.
    bool m_quiet = false;
};
