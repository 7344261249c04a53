#pragma once

#include "core/services/vpn/tunnel_backend.h"
#include "core/services/vpn/vpn_stage.h"

#include <QObject>

#include <functional>

/// How bringing the tunnel down ended.
struct TunnelStopOutcome
{
    /// The link is gone (also when the stop itself reported an error: the link was probably down).
    bool linkGone = true;
    /// The system's authorisation was refused; the link is as it was.
    bool denied = false;
    /// The stop's error, when there was one.
    QString error;
};

/// The thin adapter through which the VPN service drives the tunnel backend: it fixes the tunnel's
/// name, maps backend stages onto `VpnStage`, and turns stop errors into log lines and an outcome.
class WireGuardEngine : public QObject
{
    Q_OBJECT

public:
    /// The tunnel's interface name.
    static constexpr const char *InterfaceName = "quorvel";

    /// Answers the installation's package name, or an empty text when it is unavailable.
    using PackageNameProvider = std::function<QString()>;

    /// Drives `backend` (not owned; it lives for the process). Without a provider the package name
    /// counts as unavailable.
    explicit WireGuardEngine(TunnelBackend &backend, PackageNameProvider packageName = {},
                             QObject *parent = nullptr);

    /// Initialises the backend with the name "quorvel".
    QCoro::Task<> initialize();
    /// Brings the tunnel up with `config`; the backend's errors pass through unchanged.
    QCoro::Task<> connect(QString config, QString endpoint);
    /// Brings the tunnel down and answers whether the link is gone; never fails. A stop error is logged:
    /// "VPN: stop failed (tunnel probably already down)" when the link is gone regardless, "VPN: stop
    /// failed, the tunnel is still up" when it is not. When the system cannot tell, the link counts as
    /// still up: releasing a live tunnel at the panel would strand its traffic.
    /// `how` says whether the leak block goes with the link (see `TunnelStop`).
    QCoro::Task<TunnelStopOutcome> disconnect(TunnelStop how);
    /// Lifts the leak block and answers whether it is gone; never fails (a failure is logged).
    QCoro::Task<bool> unblock();
    /// Installs the block again with the current settings, when one is installed; never fails.
    QCoro::Task<> reblock();
    /// Whether a leak block is installed on the system.
    bool blockInstalled() const;
    /// What the next start or `reblock` lets through besides the tunnel.
    void setLeakBlockSettings(LeakBlockSettings settings);
    const LeakBlockSettings &leakBlockSettings() const;
    /// The backend's stage, mapped.
    VpnStage stage() const;
    /// Whether the tunnel link exists; the backend's errors pass through.
    QCoro::Task<bool> isConnected();
    /// The installation's package name + ".VPNExtension" (a fixed name when the package name is
    /// unavailable). Not used by the Linux backend.
    QString extensionBundleId() const;

    /// `noConnection` becomes `disconnected`; every other stage maps to the one of the same name.
    static VpnStage mapStage(WireGuardStage stage);

Q_SIGNALS:
    /// The backend's stage reports, mapped, in order.
    void stageStream(VpnStage stage);

private:
    TunnelBackend &m_backend;
    PackageNameProvider m_packageName;
};
