#pragma once

#include <cstdint>
#include <functional>
#include <optional>

/// Measures one phase of the speed test: a stopwatch over the whole request, and the running reading
/// limited to one per 100 ms.
class SpeedMeter
{
public:
    /// A monotonic clock in microseconds.
    using Clock = std::function<std::int64_t()>;

    /// The monotonic system clock.
    static Clock systemClock();
    /// Megabits per second: bits per microsecond; 0 when no microsecond has elapsed.
    static double megabitsPerSecond(double bits, std::int64_t elapsedMicros);

    explicit SpeedMeter(Clock clock = systemClock());

    /// Starts the stopwatch and sets the last-update mark to 0 ms.
    void start();
    /// A progress report of `bytes` so far: the running reading when the stopwatch's whole
    /// milliseconds exceed the mark by more than 99 (the mark then moves there), else nothing.
    std::optional<double> progress(std::int64_t bytes);
    /// Stops the stopwatch: the final reading of the phase's nominal size over the whole request time.
    double finish(double nominalBits);

    std::int64_t elapsedMicros() const;

private:
    Clock m_clock;
    std::int64_t m_startedAt = 0;
    std::optional<std::int64_t> m_stoppedAt;
    std::int64_t m_markMs = 0;
};
