#pragma once

#include "core/services/vpn/device_stats.h"
#include "core/services/vpn/network_counters.h"
#include "core/services/vpn/vpn_clock.h"
#include "core/services/vpn/vpn_status.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

/// The figures of one tunnel session: the connected time, the traffic since the tunnel came up and the
/// rates, published as a `VpnStatus` once a second.
///
/// `start` begins a session at zero: a status at once, a tick at once (its reading is the baseline) and
/// then a tick every `TickPeriod`. Each tick is announced first (`ticked`), then the device's counters
/// are read; the totals count from the baseline, and the rates come from the last two readings (a
/// reading that fails keeps the previous figures). A status follows every tick. `stop` ends the
/// session, forgets every figure and publishes the idle status once. A reading that comes back after
/// the session it was asked for has ended is dropped.
class TrafficMeter : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds TickPeriod{1000};

    /// Over the platform's counters and `clock` (neither owned; both must outlive the meter).
    TrafficMeter(DeviceStats &stats, VpnClock &clock, QObject *parent = nullptr);
    ~TrafficMeter() override;

    /// Starts a session, ending the running one without an idle status.
    void start();
    /// Ends the session and publishes the idle status.
    void stop();
    /// A session is being timed.
    bool running() const { return m_connectedAt.has_value(); }

Q_SIGNALS:
    /// A snapshot at start and after every tick, and the idle snapshot when the session stops.
    void status(const VpnStatus &status);
    /// A tick has begun; its reading follows.
    void ticked();

private:
    /// Cancels the ticks and forgets the session's start, counters, sample and rates.
    void clear();
    QCoro::Task<> tick();
    void measureRate(const NetworkCounters &reading);
    void publish();

    DeviceStats &m_stats;
    VpnClock &m_clock;
    std::unique_ptr<VpnTimer> m_tickTimer;
    /// Counts starts and stops, so a reading that outlives its session is dropped.
    quint64 m_generation = 0;
    std::optional<VpnClock::Instant> m_connectedAt;
    std::optional<NetworkCounters> m_baseline;
    std::optional<NetworkCounters> m_totals;
    std::optional<NetworkCounters> m_lastSample;
    std::optional<VpnClock::Instant> m_lastSampleTime;
    std::optional<qint64> m_rxRate;
    std::optional<qint64> m_txRate;
};
