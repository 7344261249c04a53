#pragma once

#include "core/error/failure.h"
#include "core/services/vpn/device_stats.h"
#include "core/services/vpn/network_counters.h"
#include "core/services/vpn/tunnel_api.h"
#include "core/services/vpn/tunnel_session.h"
#include "core/services/vpn/vpn_clock.h"
#include "core/services/vpn/vpn_connection_exception.h"
#include "core/services/vpn/vpn_permission.h"
#include "core/services/vpn/vpn_stage.h"
#include "core/services/vpn/vpn_status.h"
#include "core/services/vpn/wireguard_engine.h"
#include "core/models/vpn_server_entity.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

/// The tunnel's life: provisions a tunnel at the panel, hands it to the engine, waits for the system to
/// acknowledge it, keeps the panel informed while it runs and releases it again. Publishes two broadcast
/// streams without replay: the stage (`stageStream`) and a once-a-second status (`statusStream`).
///
/// Session clocks: they run exactly while the last stage that came from the engine (or from
/// `initialize`) is `connected` and no `disconnected`, `denied` or `error` from the engine followed. On
/// `connected` they start at zero: a status at once, a tick at once (the baseline reading) and a
/// heartbeat at once; then a tick every second and a heartbeat every minute. Stages that `connect`
/// publishes itself neither start nor stop them.
///
/// Nothing serialises calls: a second `connect`, or a `disconnect` during a `connect`, interleave their
/// stages on the stream. The only guard is that the engine's stage is ignored when it equals the
/// current one.
class VpnService : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds AcknowledgementTimeout{20000};
    static constexpr std::chrono::milliseconds TickPeriod{1000};
    static constexpr std::chrono::milliseconds HeartbeatPeriod{60000};

    /// The process's service over the real engine, the panel, the platform's counters and the system
    /// clock; created on first use.
    static VpnService &instance();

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
    /// as it is. A failure after the panel provisioned the tunnel stops the engine and releases the
    /// tunnel at the panel.
    QCoro::Task<TunnelSession> connect(std::optional<VpnServerEntity> server = std::nullopt);

    /// Stops the engine, then releases the tunnel at the panel. Never fails. The stages `disconnecting`
    /// and `disconnected` come from the engine.
    QCoro::Task<> disconnect();

    /// Whether the tunnel link exists; the engine's error reaches the caller.
    QCoro::Task<bool> isConnected();

    /// The tunnel provisioned by the last successful attempt, until it is released.
    const std::optional<TunnelSession> &currentSession() const { return m_session; }
    /// The last stage published.
    VpnStage currentStage() const { return m_stage; }
    bool engineReady() const { return m_engineReady; }
    /// Whether the session clocks run.
    bool clocksRunning() const { return m_connectedAt.has_value(); }

    /// The message shown for a panel refusal with `code` (the failure's own message when the code has
    /// no text of its own).
    static QString _explain(const Failure &failure);

Q_SIGNALS:
    /// Every stage published, in order; also when it repeats the previous one.
    void stageStream(VpnStage stage);
    /// A snapshot every second while the clocks run, and the idle snapshot when they stop.
    void statusStream(const VpnStatus &status);

private:
    class Acknowledgement;

    void _emitStage(VpnStage stage);
    void _onStageChanged(VpnStage stage);
    QCoro::Task<> _prepareEngine();
    QCoro::Task<> _abandon();
    QCoro::Task<> _releaseTunnel();
    /// Cancels both timers and forgets the session's start, counters, sample and rates.
    void _clearSession();
    void _startSessionClocks();
    void _stopSessionClocks();
    QCoro::Task<> _tick();
    void _measureRate(const NetworkCounters &reading);
    void _emitStatus();
    QCoro::Task<> _sendHeartbeat();

    WireGuardEngine &m_engine;
    TunnelApi &m_api;
    DeviceStats &m_stats;
    VpnClock &m_clock;
    VpnPermission m_permission;

    bool m_engineReady = false;
    VpnStage m_stage = VpnStage::disconnected;
    std::optional<TunnelSession> m_session;

    std::unique_ptr<VpnTimer> m_tickTimer;
    std::unique_ptr<VpnTimer> m_heartbeatTimer;
    /// Counts clock starts and stops, so a tick that outlives its session drops its reading.
    quint64 m_sessionGeneration = 0;
    std::optional<VpnClock::Instant> m_connectedAt;
    std::optional<NetworkCounters> m_baseline;
    std::optional<NetworkCounters> m_totals;
    std::optional<NetworkCounters> m_lastSample;
    std::optional<VpnClock::Instant> m_lastSampleTime;
    std::optional<qint64> m_rxRate;
    std::optional<qint64> m_txRate;
};
