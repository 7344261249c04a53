/*
 * Turns periodic readings of the device's byte counters into session totals and rates. `start` and
 * the repeating timer both drive `tick`, which awaits a reading, updates the figures and ends in
 * `publish`. `clear` wipes the shared state at both ends of a session and moves `m_generation` on,
 * which is how a suspended tick notices that its session is over.
 */
#include "core/services/vpn/traffic_meter.h"

#include <QPointer>

#include <cmath>

TrafficMeter::TrafficMeter(DeviceStats &stats, VpnClock &clock, QObject *parent)
    : QObject(parent)
    , m_stats(stats)
    , m_clock(clock)
{
}

TrafficMeter::~TrafficMeter() = default;

void TrafficMeter::start()
{
    clear();
    m_connectedAt = m_clock.now();
    m_tickTimer = m_clock.start(TickPeriod, true, [this] { [[maybe_unused]] auto next = tick(); });
    publish();
    [[maybe_unused]] auto baseline = tick();
}

void TrafficMeter::stop()
{
    clear();
    Q_EMIT status(VpnStatus());
}

void TrafficMeter::clear()
{
    m_tickTimer.reset();
    ++m_generation;
    m_connectedAt.reset();
    m_baseline.reset();
    m_totals.reset();
    m_lastSample.reset();
    m_lastSampleTime.reset();
    m_rxRate.reset();
    m_txRate.reset();
}

QCoro::Task<> TrafficMeter::tick()
{
    if (!running())
        co_return;
    Q_EMIT ticked();
    // Whoever listens may have ended the session.
    if (!running())
        co_return;
    // Taken before the await: after a stop and a new start `running()` is true again, and only the
    // changed generation tells the old session from the new one.
    const quint64 generation = m_generation;
    const QPointer<TrafficMeter> self(this);
    const std::optional<NetworkCounters> reading = co_await m_stats.readNetwork();
    // `self` is tested first because the meter may have been destroyed during the await, and then
    // no member may be touched.
    if (!self || generation != m_generation || !running())
        co_return;
    if (reading) {
        if (!m_baseline)
            m_baseline = *reading;
        m_totals = reading->since(*m_baseline);
        measureRate(*reading);
    }
    publish();
}

void TrafficMeter::measureRate(const NetworkCounters &reading)
{
    const VpnClock::Instant now = m_clock.now();
    const std::optional<NetworkCounters> previous = m_lastSample;
    const std::optional<VpnClock::Instant> previousTime = m_lastSampleTime;
    // Stored before the early returns, so that a first reading, which gives no rate, still serves
    // the next one.
    m_lastSample = reading;
    m_lastSampleTime = now;
    if (!previous || !previousTime)
        return;
    // Microseconds cut to whole milliseconds. Less than 1 ms gives 0 and a wall clock set back
    // gives a negative value; both leave the earlier rates standing and avoid a division by zero.
    const qint64 elapsedMs = (now - *previousTime).count() / 1000;
    if (elapsedMs <= 0)
        return;
    const NetworkCounters difference = reading.since(*previous);
    // Bytes per second: 1500 bytes in 1200 ms give 1500 * 1000 / 1200 = 1250.
    const auto rate = [elapsedMs](qint64 bytes) {
        // llround rounds halves away from zero; long double keeps whole byte counts exact.
        return qint64(
            std::llround(static_cast<long double>(bytes) * 1000.0L / static_cast<long double>(elapsedMs)));
    };
    m_rxRate = rate(difference.rxBytes);
    m_txRate = rate(difference.txBytes);
}

void TrafficMeter::publish()
{
    if (!m_connectedAt)
        return;
    std::optional<qint64> rx;
    std::optional<qint64> tx;
    if (m_totals) {
        rx = m_totals->rxBytes;
        tx = m_totals->txBytes;
    }
    Q_EMIT status(VpnStatus::since(VpnClock::toDateTime(*m_connectedAt), VpnClock::toDateTime(m_clock.now()),
                                   rx, m_rxRate, tx, m_txRate));
}
