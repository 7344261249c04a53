#pragma once

#include "core/services/vpn/tunnel_backend.h"
#include "core/services/vpn/vpn_stage.h"

#include <QObject>

#include <functional>

/// The thin adapter through which the VPN service drives the tunnel backend: it fixes the tunnel's
/// name, maps backend stages onto `VpnStage`, and turns stop errors into log lines.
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
    /// Brings the tunnel down; never fails (a failure is logged: the tunnel is probably already down).
    QCoro::Task<> disconnect();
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
