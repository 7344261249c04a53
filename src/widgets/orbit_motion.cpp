/*
 * Turns the button's inputs into three looping values that are stepped by a single timer. The
 * setters store an input and, where the loops depend on it, call `syncMotion`, which has no effect
 * until `start` has been called. `syncMotion` decides which loops run and how finely they step,
 * then `syncClock` starts, retimes or stops the timer to suit. Each tick works the values out from
 * elapsed time rather than by counting ticks, so a late tick skips steps instead of slowing the
 * motion.
 */
#include "widgets/orbit_motion.h"

#include "widgets/brand_painting.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

OrbitMotion::OrbitMotion(QObject *parent)
    : QObject(parent)
{
}

QString OrbitMotion::label() const
{
    if (m_decorative)
        return {};
    return m_connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect");
}

void OrbitMotion::setConnected(bool value) { storeAndSync(m_connected, value); }

void OrbitMotion::setBusy(bool value) { storeAndSync(m_busy, value); }

void OrbitMotion::setDecorative(bool value) { storeAndSync(m_decorative, value); }

// Only `enabled` depends on this input, so the loops need no sync.
void OrbitMotion::setHasAction(bool value) { store(m_hasAction, value); }

void OrbitMotion::setMotionAllowed(bool value) { storeAndSync(m_motionAllowed, value); }

void OrbitMotion::start()
{
    if (m_started)
        return;
    // Set before the sync, which returns at once while this is false.
    m_started = true;
    syncMotion();
}

void OrbitMotion::setShown(bool value) { storeAndSync(m_shown, value); }

void OrbitMotion::setOrbitSize(qreal value) { storeAndSync(m_orbitSize, value); }

void OrbitMotion::setCoreSize(qreal value) { storeAndSync(m_coreSize, value); }

int OrbitMotion::pulseRate(qreal orbitSize, qreal coreSize, int pingMs, int haloMs)
{
    // Also keeps a zero period out of the divisions below.
    if (orbitSize <= 0 || coreSize <= 0 || pingMs <= 0 || haloMs <= 0)
        return MaxPulseStepsPerSecond;
    // Pixels a second that each grows by, over one loop.
    const qreal ring =
        (BrandPainting::pingRadius(1, orbitSize) - BrandPainting::pingRadius(0, orbitSize)) * 1000 / pingMs;
    const qreal halo =
        (BrandPainting::haloRadius(1, coreSize) - BrandPainting::haloRadius(0, coreSize)) * 1000 / haloMs;
    // Rounded up so that a step stays within a pixel: growth of 17.2 pixels a second needs 18
    // steps. The clamp then lifts slow pulses to the spin's rate and caps fast ones.
    const int needed = int(std::ceil(std::max(ring, halo)));
    return std::clamp(needed, SpinStepsPerSecond, MaxPulseStepsPerSecond);
}

void OrbitMotion::Loop::run(int period, int steps)
{
    // An unchanged loop keeps its clock, so `syncMotion` can call this on every input change
    // without disturbing it.
    if (running && period == periodMs && std::max(1, steps) == stepsPerLoop)
        return;
    periodMs = period;
    stepsPerLoop = std::max(1, steps);
    // The loop carries on from the value it shows now, also when only its period or steps change.
    startValue = value;
    clock.start();
    running = true;
}

bool OrbitMotion::Loop::step()
{
    if (!running)
        return false;
    // Started at 0.5 with a 4000 ms period, 3000 ms later this is 1.25; the fraction 0.25 falls on
    // step 24 of 96. The value wraps to 0 and never reaches 1.
    const qreal turns = startValue + qreal(clock.elapsed()) / periodMs;
    const qreal stepped = std::floor((turns - std::floor(turns)) * stepsPerLoop) / stepsPerLoop;
    if (stepped == value)
        return false;
    value = stepped;
    return true;
}

bool OrbitMotion::spinRunning() const { return m_spin.running; }

bool OrbitMotion::pingRunning() const { return m_ping.running; }

bool OrbitMotion::haloRunning() const { return m_halo.running; }

int OrbitMotion::spinPeriod() const { return SpinMs; }

// Before its first run the loop has no period, so the calm one is reported; a stopped loop keeps
// reporting its last.
int OrbitMotion::pingPeriod() const { return m_ping.periodMs > 0 ? m_ping.periodMs : PingCalmMs; }

int OrbitMotion::haloPeriod() const { return m_halo.periodMs > 0 ? m_halo.periodMs : HaloCalmMs; }

int OrbitMotion::pulseStepsPerSecond() const
{
    return pulseRate(m_orbitSize, m_coreSize, pingPeriod(), haloPeriod());
}

void OrbitMotion::syncMotion()
{
    if (!m_started)
        return;
    if (!m_motionAllowed || !m_shown) {
        m_spin.stop();
        m_ping.stop();
        m_halo.stop();
        syncClock();
        Q_EMIT loopsChanged();
        return;
    }
    m_spin.run(SpinMs, SpinStepsPerLoop);

    if (!alive()) {
        m_ping.stop();
        m_halo.stop();
        // `run` starts from the current value, so clearing it makes the next pulse begin at 0.
        m_ping.value = 0;
        m_halo.value = 0;
        Q_EMIT pingChanged();
        Q_EMIT haloChanged();
    } else {
        const int pingMs = m_busy ? PingBusyMs : PingCalmMs;
        const int haloMs = m_busy ? HaloBusyMs : HaloCalmMs;
        const int rate = pulseRate(m_orbitSize, m_coreSize, pingMs, haloMs);
        // Steps in one loop are the period times the rate: 4000 ms at 24 a second gives 96.
        m_ping.run(pingMs, pingMs * rate / 1000);
        m_halo.run(haloMs, haloMs * rate / 1000);
    }
    // Must follow the `run` calls, because the timer's rate is worked out from the periods they
    // store.
    syncClock();
    Q_EMIT loopsChanged();
}

void OrbitMotion::syncClock()
{
    const bool pulsing = m_ping.running || m_halo.running;
    if (!m_spin.running && !pulsing) {
        if (m_clock)
            m_clock->stop();
        return;
    }
    if (!m_clock) {
        m_clock = new QTimer(this);
        m_clock->setTimerType(Qt::PreciseTimer);
        connect(m_clock, &QTimer::timeout, this, &OrbitMotion::tick);
    }
    // While anything pulses, the spin shares the faster ticks, but its value still moves only in
    // its own steps.
    const int stepsPerSecond = pulsing ? pulseStepsPerSecond() : SpinStepsPerSecond;
    m_clock->setInterval(1000 / stepsPerSecond);
    if (!m_clock->isActive())
        m_clock->start();
}

void OrbitMotion::tick()
{
    if (m_spin.step())
        Q_EMIT spinChanged();
    if (m_ping.step())
        Q_EMIT pingChanged();
    if (m_halo.step())
        Q_EMIT haloChanged();
}
