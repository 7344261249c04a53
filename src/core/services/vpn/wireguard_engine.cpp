/*
 * Passes the VPN service's calls on to the backend and brings its stage reports back through the
 * signal connected in the constructor. Errors from initialising, starting and `isConnected` reach
 * the caller, while `disconnect`, `unblock` and `reblock` turn them into log lines and, for the
 * first two, an answer. The engine stores no stage of its own, so `stage` and `blockInstalled` ask
 * the backend at each call.
 */
#include "core/services/vpn/wireguard_engine.h"

#include "core/services/vpn/vpn_log.h"

WireGuardEngine::WireGuardEngine(TunnelBackend &backend, PackageNameProvider packageName, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_packageName(std::move(packageName))
{
    QObject::connect(&m_backend, &TunnelBackend::vpnStageSnapshot, this,
                     [this](WireGuardStage stage) { Q_EMIT stageStream(mapStage(stage)); });
}

VpnStage WireGuardEngine::mapStage(WireGuardStage stage)
{
    switch (stage) {
    case WireGuardStage::connected:
        return VpnStage::connected;
    case WireGuardStage::connecting:
        return VpnStage::connecting;
    case WireGuardStage::disconnecting:
        return VpnStage::disconnecting;
    case WireGuardStage::disconnected:
    case WireGuardStage::noConnection:
        return VpnStage::disconnected;
    case WireGuardStage::waitingConnection:
        return VpnStage::waitingConnection;
    case WireGuardStage::authenticating:
        return VpnStage::authenticating;
    case WireGuardStage::reconnecting:
        return VpnStage::reconnecting;
    case WireGuardStage::preparing:
        return VpnStage::preparing;
    case WireGuardStage::denied:
        return VpnStage::denied;
    case WireGuardStage::exiting:
        return VpnStage::exiting;
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new stage lacks a case.
    return VpnStage::disconnected;
}

QString WireGuardEngine::extensionBundleId() const
{
    // Calling an empty `std::function` throws, so a missing provider is treated like one that
    // answers an empty text.
    QString package = m_packageName ? m_packageName() : QString();
    if (package.isEmpty())
        package = QStringLiteral("com.kestrune.quorvel");
    return package + QStringLiteral(".VPNExtension");
}

QCoro::Task<> WireGuardEngine::initialize()
{
    const QString name = QString::fromLatin1(InterfaceName);
    co_await m_backend.initialize(name);
}

QCoro::Task<> WireGuardEngine::connect(QString config, QString endpoint)
{
    const QString bundleId = extensionBundleId();
    // The backend takes the endpoint before the configuration, the reverse of this method's order.
    // Both are `QString`, so a swap would still compile.
    co_await m_backend.startVpn(endpoint, config, bundleId);
}

QCoro::Task<TunnelStopOutcome> WireGuardEngine::disconnect(TunnelStop how)
{
    TunnelStopOutcome outcome;
    // C++ forbids `co_await` inside a catch handler, so the handlers only note the error and the
    // link is examined after them.
    std::optional<QString> error;
    try {
        // A refusal has its own handler ahead of the general ones, so that it sets `denied` as
        // well as the error text.
        co_await m_backend.stopVpn(how);
    } catch (const TunnelAuthorisationRefused &e) {
        outcome.denied = true;
        error = e.message();
    } catch (const ProcessError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    // The backend's stage after a stop says whether the link is there; `disconnecting` means it could not
    // ask.
    const WireGuardStage stage = m_backend.stage();
    // Stages other than `connected` and `disconnecting` count as the link being gone. After
    // `disconnecting` the backend is asked once more, and if that throws too, the link counts as
    // up.
    bool linkUp = stage == WireGuardStage::connected;
    if (stage == WireGuardStage::disconnecting) {
        try {
            linkUp = co_await m_backend.isConnected();
        } catch (...) {
            linkUp = true;
        }
    }
    outcome.linkGone = !linkUp;
    // The error is handed on even when the link is gone, so callers must judge the result by
    // `linkGone` and not by an empty `error`.
    if (error) {
        outcome.error = *error;
        if (outcome.linkGone)
            qCWarning(lcVpn).noquote() << "VPN: stop failed (tunnel probably already down)" << *error;
        else
            qCWarning(lcVpn).noquote() << "VPN: stop failed, the tunnel is still up" << *error;
    }
    co_return outcome;
}

QCoro::Task<bool> WireGuardEngine::unblock()
{
    try {
        co_await m_backend.unblock();
    } catch (const ProcessError &e) {
        qCWarning(lcVpn).noquote() << "VPN: could not lift the leak block" << e.message();
    } catch (const std::exception &e) {
        qCWarning(lcVpn).noquote() << "VPN: could not lift the leak block" << e.what();
    }
    // The answer comes from the system's state and not from whether the call threw: an error after
    // the block has gone still answers true.
    co_return !m_backend.blockInstalled();
}

QCoro::Task<> WireGuardEngine::reblock()
{
    // A failure shows only in the log; the caller gets no answer to act on.
    try {
        co_await m_backend.reblock();
    } catch (const ProcessError &e) {
        qCWarning(lcVpn).noquote() << "VPN: could not renew the leak block" << e.message();
    } catch (const std::exception &e) {
        qCWarning(lcVpn).noquote() << "VPN: could not renew the leak block" << e.what();
    }
}

bool WireGuardEngine::blockInstalled() const { return m_backend.blockInstalled(); }

void WireGuardEngine::setLeakBlockSettings(LeakBlockSettings settings)
{
    m_backend.setLeakBlockSettings(std::move(settings));
}

const LeakBlockSettings &WireGuardEngine::leakBlockSettings() const { return m_backend.leakBlockSettings(); }

VpnStage WireGuardEngine::stage() const { return mapStage(m_backend.stage()); }

QCoro::Task<bool> WireGuardEngine::isConnected()
{
    const bool connected = co_await m_backend.isConnected();
    co_return connected;
}
