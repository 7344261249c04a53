#pragma once

#include "core/error/failure.h"
#include "core/models/vpn_server_entity.h"
#include "core/services/vpn/device_stats.h"
#include "core/services/vpn/traffic_meter.h"
#include "core/services/vpn/tunnel_api.h"
#include "core/services/vpn/tunnel_session.h"
#include "core/services/vpn/vpn_clock.h"
#include "core/services/vpn/vpn_connection_exception.h"
#include "core/services/vpn/vpn_disconnect_result.h"
#include "core/services/vpn/vpn_permission.h"
#include "core/services/vpn/vpn_stage.h"
#include "core/services/vpn/vpn_status.h"
#include "core/services/vpn/wireguard_engine.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

/// The tunnel's life: provisions a tunnel at the panel, hands it to the engine, waits for the system to
/// acknowledge it, keeps the panel informed while it runs and releases it again. Publishes two broadcast
/// streams without replay: the stage (`stageStream`) and a once-a-second status (`statusStream`).
///
/// The stage follows the link: the panel's tunnel is released only once the link is gone, and a stop the
/// system refuses or fails leaves the service connected, with its clocks running.
///
/// Session clocks: they run exactly while the last stage that came from the engine (or from
/// `initialize`) is `connected` and no `disconnected`, `denied` or `error` from the engine followed. On
/// `connected` they start at zero: the traffic meter (a status at once, a tick at once with the
/// baseline reading, then a tick every second; see `TrafficMeter`) and a heartbeat at once, then every
/// minute. A `connected` that follows `disconnecting` (the stop did not happen) keeps the running clocks.
/// Stages that `connect` publishes itself neither start nor stop them, except that a failed attempt after
/// which no link is left stops clocks that were timing a link that is now gone.
///
/// Link health: every tick, while neither `connect` nor `disconnect` runs, the service asks whether the
/// link still exists; a link removed from outside (`ip link del`, another tool, a suspend) ends in
/// `disconnected`, and the tunnel is released at the panel. A heartbeat answered 404 means the panel
/// ended the session (after a suspend, say, the panel drops tunnels that stopped beating): the link is
/// taken down and `sessionEnded` says so, rather than show "Connected" over a dropped peer. A tunnel
/// taken over at start-up is also taken down when its first heartbeat finds the session gone (401); a
/// 401 later is the sign-out's business (it takes the tunnel down first).
///
/// Leak block: a configuration that carries all traffic runs behind it (the backend installs it before
/// the link's first packet). A user's `disconnect` lifts it with the link; a location switch
/// (`disconnect(KeepBlock)` then `connect`) keeps it throughout. When the link is lost without the user
/// asking (gone from outside, or the panel ended the session), the block stays and the stage is
/// `blocked` while `blockOnDrop` is set, and is lifted otherwise. A block found at start-up with no
/// link (the client was killed) is `blocked` too. From `blocked`, `connect` reconnects and `disconnect`
/// lifts the block. The panel's addresses are let through: looked up before each connect and again once
/// it is up (the block is renewed when they changed).
///
/// `connect` waits for a running `disconnect` to finish first (a location switch sends both in a row),
/// so the disconnect's release never hits the new tunnel. Nothing else is serialised: a second
/// `connect`, or a `disconnect` during a `connect`, interleave their stages on the stream. The engine's
/// stage is ignored when it equals the current one.
class VpnService : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds AcknowledgementTimeout{20000};
    static constexpr std::chrono::milliseconds TickPeriod = TrafficMeter::TickPeriod;
    static constexpr std::chrono::milliseconds HeartbeatPeriod{60000};

    /// The process's service over the real engine, the panel, the platform's counters and the system
    /// clock; created on first use.
    static VpnService &instance();
    /// For programs that run the real start-up over a stand-in tunnel (test probes): the backend
    /// `instance()` uses instead of the system's. Set before its first use; not owned.
    static void useBackendForInstance(TunnelBackend *backend);

    /// A service over the given collaborators (none owned; each must outlive the service).
    VpnService(WireGuardEngine &engine, TunnelApi &api, DeviceStats &stats, VpnClock &clock,
               QObject *parent = nullptr);
    ~VpnService() override;

    /// Prepares the engine (the permission is always granted here) and takes over its stage, so a tunnel
    /// left up by an earlier run shows as `connected` with running clocks. Never fails: errors are logged
    /// ("VPN: engine initialization failed").
    QCoro::Task<> initialize();

    /// Provisions a tunnel for `server` (the panel's choice without one), starts it and answers the
    /// session once the system has acknowledged it. Every refusal or failure is a
    /// `VpnConnectionException`, except errors other than `Failure` while provisioning (for example an
    /// unreadable server record in the panel's answer), which pass through unchanged and leave the stage
    /// as it is; the tunnel the panel may have provisioned is then released.
    ///
    /// A failure after the panel provisioned the tunnel abandons the attempt: it publishes `error`
    /// (`denied` when the system refused the authorisation), stops the link only when this attempt brought
    /// one up, and releases the tunnel at the panel once no link is left. The message of an engine
    /// failure carries the system's reason in one line after the general text.
    QCoro::Task<TunnelSession> connect(std::optional<VpnServerEntity> server = std::nullopt);

    /// Stops the engine; once the link is gone, releases the tunnel at the panel. Never fails: a stop
    /// that the system refused or that failed leaves the tunnel up, the stage `connected`, the clocks
    /// running and the panel's tunnel in place, and answers why. The stages `disconnecting` and
    /// `disconnected` (or `connected` again) come from the engine.
    ///
    /// `KeepBlock` keeps the leak block (a location switch stops with it); from `blocked` (no link) a
    /// `LiftBlock` disconnect lifts the block and ends in `disconnected`.
    QCoro::Task<VpnDisconnectResult> disconnect(TunnelStop how = TunnelStop::LiftBlock);

    /// Whether the block outlives a link lost without the user asking (the "Block traffic if the VPN
    /// drops" setting; on by default).
    void setBlockOnDrop(bool keep) { m_blockOnDrop = keep; }
    bool blockOnDrop() const { return m_blockOnDrop; }
    /// Whether the block lets the local network through (from the next connect).
    void setAllowLan(bool allow);
    bool allowLan() const { return m_engine.leakBlockSettings().allowLan; }

    /// Whether the tunnel link exists; the engine's error reaches the caller.
    QCoro::Task<bool> isConnected();

    /// Sends the session's heartbeat now rather than at the next minute (after a resume, say), with the
    /// same consequences as a timed one: a 404 ends the session. Does nothing while the clocks are stopped.
    QCoro::Task<> heartbeatNow();
    /// The system woke from a suspend: re-reads whether the link exists and sends the heartbeat now, so
    /// a link lost or a session the panel ended meanwhile shows within seconds, not at the next minute.
    QCoro::Task<> afterResume();

    /// The tunnel provisioned by the last successful attempt, until it is released.
    const std::optional<TunnelSession> &currentSession() const { return m_session; }
    /// Whether the current session's configuration carries all traffic (so the leak block guards it);
    /// false without a session. A split configuration carries only its own ranges, by design.
    bool carriesAllTraffic() const;
    /// The last stage published.
    VpnStage currentStage() const { return m_stage; }
    bool engineReady() const { return m_engineReady; }
    /// Whether the session clocks run.
    bool clocksRunning() const { return m_meter.running(); }

    /// The message shown for a panel refusal with `code` (the failure's own message when the code has
    /// no text of its own).
    static QString _explain(const Failure &failure);

    /// The messages of a stop that left the tunnel up.
    static const QString StopRefused;
    static const QString StopFailed;
    /// The message of a disconnect from `blocked` whose block stayed.
    static const QString BlockNotLifted;
    /// The message of a session the panel ended (a heartbeat answered 404).
    static const QString SessionEndedByPanel;

Q_SIGNALS:
    /// Every stage published, in order; also when it repeats the previous one.
    void stageStream(VpnStage stage);
    /// A snapshot every second while the clocks run, and the idle snapshot when they stop.
    void statusStream(const VpnStatus &status);
    /// The panel ended the session (a heartbeat answered 404) and the link was taken down: the stages
    /// went to `disconnected` before this, and `message` is what the user should read.
    void sessionEnded(const QString &message);
    /// Internal: a `disconnect` has finished.
    void disconnectFinished();

private:
    class Acknowledgement;
    struct Running;

    void _emitStage(VpnStage stage);
    void _onStageChanged(VpnStage stage);
    QCoro::Task<> _prepareEngine();
    /// `started`: the engine's start completed, so a link that is up now is this attempt's.
    QCoro::Task<> _abandon(VpnStage stage, bool started, std::optional<TunnelSession> previous);
    QCoro::Task<> _releaseTunnel();
    QCoro::Task<> _checkLink();
    QCoro::Task<> _dropStaleTunnel();
    QCoro::Task<> _endSessionForPanel();
    /// After a link lost without the user asking: `blocked` when a block is there and stays, else
    /// `disconnected` (the block lifted).
    QCoro::Task<> _settleDrop();
    /// Looks the panel's addresses up for the block; answers whether they changed.
    QCoro::Task<bool> _pinPanel();
    void _startSessionClocks(bool takenOver);
    void _stopSessionClocks();
    /// `takenOver`: the first heartbeat of a tunnel found at start-up, which checks it against the panel.
    QCoro::Task<> _sendHeartbeat(bool takenOver);

    WireGuardEngine &m_engine;
    TunnelApi &m_api;
    VpnClock &m_clock;
    VpnPermission m_permission;

    bool m_engineReady = false;
    VpnStage m_stage = VpnStage::disconnected;
    std::optional<TunnelSession> m_session;
    /// How many `connect` and `disconnect` calls (and stale-link stops) are running; the link check
    /// keeps out of their way.
    int m_operations = 0;
    /// How many `disconnect` calls are running; `connect` waits for them.
    int m_disconnects = 0;
    bool m_linkCheckRunning = false;
    /// `initialize` is taking over what the engine finds on the system.
    bool m_takingOver = false;
    bool m_blockOnDrop = true;
    /// A block was in place when the running (or last) `connect` began.
    bool m_blockBeforeConnect = false;

    TrafficMeter m_meter;
    std::unique_ptr<VpnTimer> m_heartbeatTimer;
    /// Counts clock starts and stops, so a link check or a heartbeat that outlives its session is ignored.
    quint64 m_sessionGeneration = 0;
};
