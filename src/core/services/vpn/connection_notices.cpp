/*
 * Turns changes of the VPN stage into desktop notifications. onStage compares the new stage with
 * m_last to tell a requested change from a loss, and notify shows the text unless notices are off
 * or m_quiet is set. windowControlUsed has to run before the change it announces, and the flag it
 * sets holds through the busy stages until one that is not busy arrives.
 */
#include "core/services/vpn/connection_notices.h"

#include "core/services/desktop/freedesktop_notifier.h"
#include "core/services/vpn/vpn_service.h"

#include <QGuiApplication>

const QString ConnectionNotices::Disconnected = QStringLiteral("Disconnected");
const QString ConnectionNotices::ConnectionLost = QStringLiteral("Connection lost");
const QString ConnectionNotices::TrafficBlocked =
    QStringLiteral("Internet traffic is blocked until you reconnect or disconnect.");

QString ConnectionNotices::connectedTo(const QString &location)
{
    return location.isEmpty() ? QStringLiteral("Connected") : QStringLiteral("Connected to %1").arg(location);
}

namespace {
ConnectionNotices *applicationNotices = nullptr;
}

ConnectionNotices &ConnectionNotices::instance()
{
    // Declared first so that it is destroyed after the notices that refer to it.
    static FreedesktopNotifier notifier;
    static ConnectionNotices notices(VpnService::instance(), notifier, [] {
        return QGuiApplication::applicationState() == Qt::ApplicationActive;
    });
    applicationNotices = &notices;
    return notices;
}

void ConnectionNotices::markWindowControl()
{
    if (applicationNotices)
        applicationNotices->windowControlUsed();
}

// m_last starts from the current stage, so a tunnel that is already up is not announced.
ConnectionNotices::ConnectionNotices(VpnService &vpn, Notifier &notifier, std::function<bool()> windowActive,
                                     QObject *parent)
    : QObject(parent)
    , m_vpn(vpn)
    , m_notifier(notifier)
    , m_windowActive(std::move(windowActive))
    , m_last(vpn.currentStage())
{
    connect(&m_vpn, &VpnService::stageStream, this, &ConnectionNotices::onStage);
}

// Each call overwrites the flag, so a later one made with the window inactive lets notices through
// again.
void ConnectionNotices::windowControlUsed() { m_quiet = m_windowActive && m_windowActive(); }

void ConnectionNotices::onStage(VpnStage stage)
{
    const VpnStage previous = std::exchange(m_last, stage);
    if (stage == previous)
        return;
    // A disconnect that ends back in connected is not a new connection, so disconnecting is left
    // out.
    const bool comingUp = isBusy(previous) && previous != VpnStage::disconnecting;
    // The quiet flag is cleared only after this switch: a connect started from the active window
    // reaches connected silently, and a later drop still shows "Connection lost".
    switch (stage) {
    case VpnStage::connected:
        if (comingUp) {
            const auto &session = m_vpn.currentSession();
            notify(connectedTo(session ? session->server().location() : QString()));
        }
        break;
    case VpnStage::disconnected:
        if (previous == VpnStage::disconnecting || previous == VpnStage::blocked)
            notify(Disconnected);
        else if (previous == VpnStage::connected)
            notify(ConnectionLost);
        break;
    case VpnStage::blocked:
        notify(ConnectionLost, TrafficBlocked);
        break;
    default:
        break;
    }
    // The change has ended: whatever comes next was not asked for from the window unless it says so again.
    if (!isBusy(stage))
        m_quiet = false;
}

void ConnectionNotices::notify(const QString &summary, const QString &body)
{
    if (m_enabled && !m_quiet)
        m_notifier.show(summary, body);
}
