#pragma once

#include "core/services/vpn/process_runner.h"
#include "core/services/vpn/wireguard_stage.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

/// What a backend throws when the system refused the authorisation to change the tunnel: the password
/// dialog was cancelled, or the policy does not allow this user. The system was left as it was.
class TunnelAuthorisationRefused : public ProcessError
{
public:
    using ProcessError::ProcessError;
};

/// A system's way of bringing a WireGuard tunnel up and down: what the engine adapter drives. The Linux
/// implementation is `WireGuardLinux`; tests drive the VPN service over a scripted one.
///
/// Every stage change is reported through `vpnStageSnapshot`, in order, also when a report repeats the
/// previous stage; `stage()` answers the last one without asking the system.
class TunnelBackend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TunnelBackend() override = default;

    /// Stores the tunnel's interface name, then reads the stage from the system.
    virtual QCoro::Task<> initialize(QString name) = 0;
    /// Brings the tunnel up from `config` (a whole wg-quick configuration). Completes once the link is
    /// up; throws the error of the step that failed. `serverAddress` and `providerBundleIdentifier` are
    /// for systems that need them.
    ///
    /// A link that this backend brought up from the same configuration is kept as it is; a link with
    /// another configuration, or one it did not bring up, is replaced. A start that throws has brought
    /// up nothing of its own: the link is as it was, or gone when a replacement had already taken the
    /// old one down. `TunnelAuthorisationRefused` says the system's authorisation was refused.
    virtual QCoro::Task<> startVpn(QString serverAddress, QString config,
                                   QString providerBundleIdentifier) = 0;
    /// Brings the tunnel down, then reads the stage from the system whether or not that worked; throws
    /// the error of the step that failed (`TunnelAuthorisationRefused` when the authorisation was
    /// refused). The stage it leaves tells whether the link is still there: `connected` when it is,
    /// still `disconnecting` when the system could not be asked, any other stage when it is gone.
    virtual QCoro::Task<> stopVpn() = 0;
    /// The last stage reported.
    virtual WireGuardStage stage() const = 0;
    /// Whether the tunnel link exists; throws when the system cannot be asked.
    virtual QCoro::Task<bool> isConnected() = 0;

Q_SIGNALS:
    /// Every stage report, in order. Listeners see only reports made after they connected.
    void vpnStageSnapshot(WireGuardStage stage);
};
