/*
 * Turns clock readings and byte counts into megabits per second. `start` comes before `progress`
 * and `finish`; calling it again resets the meter for another phase.
 */
#include "features/speed_test/data/network/speed_meter.h"

#include <QElapsedTimer>

SpeedMeter::Clock SpeedMeter::systemClock()
{
    return [] {
        // One timer shared by all clocks made here, started by the first reading.
        static QElapsedTimer timer = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return std::int64_t(timer.nsecsElapsed() / 1000);
    };
}

double SpeedMeter::megabitsPerSecond(double bits, std::int64_t elapsedMicros)
{
    return elapsedMicros > 0 ? bits / double(elapsedMicros) : 0.0;
}

SpeedMeter::SpeedMeter(Clock clock)
    : m_clock(std::move(clock))
{
}

void SpeedMeter::start()
{
    m_startedAt = m_clock();
    m_stoppedAt.reset();
    m_markMs = 0;
}

std::int64_t SpeedMeter::elapsedMicros() const
{
    return (m_stoppedAt ? *m_stoppedAt : m_clock()) - m_startedAt;
}

std::optional<double> SpeedMeter::progress(std::int64_t bytes)
{
    const std::int64_t micros = elapsedMicros();
    const std::int64_t wholeMs = micros / 1000;
    // With the mark at 0, a report at 99 ms is dropped and one at 100 ms passes; the next passes
    // at 200 ms.
    if (wholeMs - m_markMs <= 99)
        return std::nullopt;
    m_markMs = wholeMs;
    return megabitsPerSecond(double(bytes) * 8.0, micros);
}

double SpeedMeter::finish(double nominalBits)
{
    m_stoppedAt = m_clock();
    return megabitsPerSecond(nominalBits, *m_stoppedAt - m_startedAt);
}
