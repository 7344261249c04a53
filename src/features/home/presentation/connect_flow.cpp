/*
 * Turns a connect button press or a tapped location into events for the home and servers
 * controllers. Both paths pass the lock check first. A switch parks its location in
 * `m_switchTarget` until the single-shot timer sends the connect, so target and timer are always
 * set together.
 */
#include "features/home/presentation/connect_flow.h"

#include "core/services/vpn/connection_notices.h"
#include "features/home/presentation/home_bloc.h"
#include "features/paywall/presentation/premium_gate.h"
#include "features/servers/presentation/servers_bloc.h"

#include <QPointer>

#include <utility>

ConnectFlow &ConnectFlow::instance()
{
    static ConnectFlow flow(HomeBloc::instance(), ServersBloc::instance());
    return flow;
}

ConnectFlow::ConnectFlow(HomeBloc &home, ServersBloc &servers, QObject *parent)
    : QObject(parent)
    , m_home(home)
    , m_servers(servers)
{
    m_switchConnect.setSingleShot(true);
    m_switchConnect.setInterval(SwitchDelay);
    connect(&m_switchConnect, &QTimer::timeout, this, [this] {
        if (m_switchTarget) {
            ConnectionNotices::markWindowControl();
            // The exchange empties the target as it is sent, so it holds a value only while a
            // connect waits.
            m_home.add(ConnectVpn{*std::exchange(m_switchTarget, std::nullopt)});
        }
    });
}

bool ConnectFlow::admits(const std::optional<VpnServerEntity> &server)
{
    // No location means the panel chooses, so there is nothing to lock.
    if (!server || !server->locked())
        return true;
    PremiumGate::show(PaywallSource::ServerLock);
    return false;
}

QCoro::Task<> ConnectFlow::connectSelected(Disclosure disclosure)
{
    const QPointer<ConnectFlow> self(this);
    // Copied before the disclosure, so a selection changed while it is open does not alter this
    // connect.
    const std::optional<VpnServerEntity> server = m_servers.state().selectedServer;
    if (!admits(server))
        co_return;
    if (disclosure) {
        // Awaited into a variable, not inside a condition: g++ 12 miscompiles that once the task suspends.
        const bool agreed = co_await disclosure();
        if (!self || !agreed)
            co_return;
    }
    ConnectionNotices::markWindowControl();
    m_home.add(ConnectVpn{server});
    if (server)
        m_servers.add(SaveConnectedServer{*server});
}

bool ConnectFlow::switchTo(const VpnServerEntity &server)
{
    if (!admits(server))
        return false;
    m_servers.add(SelectServer{server});
    m_servers.add(SaveConnectedServer{server});
    ConnectionNotices::markWindowControl();
    const VpnStage stage = m_home.stage();
    const bool linkMayBeUp = stage != VpnStage::disconnected && stage != VpnStage::error
                             && stage != VpnStage::denied && stage != VpnStage::blocked;
    // The timer is tested too, since the link may already be down while a switch waits. Tap A at 0
    // ms, then B at 600 ms: B replaces A, the timer restarts, and B connects at 1600 ms.
    if (!linkMayBeUp && !m_switchConnect.isActive()) {
        m_home.add(ConnectVpn{server});
        return true;
    }
    // Owned by this flow, which outlives every screen, so the connect survives the tapped page.
    m_switchTarget = server;
    if (linkMayBeUp)
        m_home.add(DisconnectVpn{TunnelStop::KeepBlock});
    m_switchConnect.start();
    return true;
}
