#include "features/home/presentation/connect_flow.h"

#include "features/home/presentation/home_bloc.h"
#include "features/paywall/presentation/premium_gate.h"
#include "features/servers/presentation/servers_bloc.h"

#include <QPointer>
#include <QTimer>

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
}

bool ConnectFlow::admits(const std::optional<VpnServerEntity> &server)
{
    if (!server || !server->locked())
        return true;
    PremiumGate::show(PaywallSource::ServerLock);
    return false;
}

QCoro::Task<> ConnectFlow::connectSelected(Disclosure disclosure)
{
    const QPointer<ConnectFlow> self(this);
    const std::optional<VpnServerEntity> server = m_servers.state().selectedServer;
    if (!admits(server))
        co_return;
    if (disclosure) {
        // Awaited into a variable, not inside a condition: g++ 12 miscompiles that once the task suspends.
        const bool agreed = co_await disclosure();
        if (!self || !agreed)
            co_return;
    }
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
    m_home.add(DisconnectVpn{});
    // Tied to the home controller, which outlives every screen, so the connect survives the tapped page.
    QTimer::singleShot(SwitchDelay, &m_home, [home = &m_home, server] { home->add(ConnectVpn{server}); });
    return true;
}
