#pragma once

#include "core/services/vpn/process_runner.h"
#include "core/services/vpn/wireguard_stage.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

/// What a backend throws when the system refused the authorisation to change the tunnel: the password
/// dialog was cancelled, or the policy does not allow this user. The system was left as it was.
class TunnelAuthorisationRefused : public ProcessError
{
public:
    using ProcessError::ProcessError;
};

/// What the leak block lets through besides the tunnel and its endpoint (see `LeakRuleset`).
struct LeakBlockSettings
{
    /// The local network (private ranges, link-local, LAN multicast); never its DNS.
    bool allowLan = false;
    /// The panel's addresses, reachable over TCP on `panelPort` while blocked, so the user can still
    /// reconnect or sign out.
    QStringList panelAddresses;
    quint16 panelPort = 0;

    bool operator==(const LeakBlockSettings &) const = default;
};

/// Whether a stop lifts the leak block with the link (a user's disconnect) or keeps it (a location
/// switch, a drop the user did not ask for).
enum class TunnelStop { KeepBlock, LiftBlock };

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
    ///
    /// A configuration that carries all traffic is started behind the leak block: installed (or
    /// replaced, in one step) with the current `LeakBlockSettings` before the link's first packet. A
    /// split configuration gets none, and an earlier block goes.
    virtual QCoro::Task<> startVpn(QString serverAddress, QString config,
                                   QString providerBundleIdentifier) = 0;
    /// Brings the tunnel down, then reads the stage from the system whether or not that worked; throws
    /// the error of the step that failed (`TunnelAuthorisationRefused` when the authorisation was
    /// refused). The stage it leaves tells whether the link is still there: `connected` when it is,
    /// still `disconnecting` when the system could not be asked, any other stage when it is gone.
    /// `LiftBlock` also lifts the leak block once the link is down (in the same authorisation); with no
    /// link up it only lifts the block.
    virtual QCoro::Task<> stopVpn(TunnelStop how) = 0;
    /// Lifts the leak block, leaving any link alone; succeeds when there was none.
    virtual QCoro::Task<> unblock() = 0;
    /// Installs the block again for the running configuration with the current settings (the panel's
    /// addresses changed); does nothing without a full-tunnel configuration in place.
    virtual QCoro::Task<> reblock() = 0;
    /// Whether a leak block is installed on the system (also one an earlier run left); no root needed.
    virtual bool blockInstalled() const = 0;
    /// What the next start or `reblock` lets through.
    void setLeakBlockSettings(LeakBlockSettings settings) { m_leakBlock = std::move(settings); }
    const LeakBlockSettings &leakBlockSettings() const { return m_leakBlock; }
    /// The last stage reported.
    virtual WireGuardStage stage() const = 0;
    /// Whether the tunnel link exists; throws when the system cannot be asked.
    virtual QCoro::Task<bool> isConnected() = 0;

Q_SIGNALS:
    /// Every stage report, in order. Listeners see only reports made after they connected.
    void vpnStageSnapshot(WireGuardStage stage);

private:
    LeakBlockSettings m_leakBlock;
};
