#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

/// A running timer of a `VpnClock`; destroying it cancels the timer.
class VpnTimer
{
public:
    virtual ~VpnTimer() = default;
};

/// Time as the VPN service sees it: the wall clock (to the microsecond, for the rates) and timers. The
/// system clock is the real one; tests move a manual clock so that seconds and minutes pass at once.
class VpnClock
{
public:
    using Instant = std::chrono::sys_time<std::chrono::microseconds>;

    virtual ~VpnClock() = default;

    /// The current wall-clock time.
    virtual Instant now() const = 0;
    /// Calls `fire` after `interval`, then every `interval` again when `repeating`, until the answered
    /// timer is destroyed. `fire` runs from the event loop, never from within this call.
    virtual std::unique_ptr<VpnTimer> start(std::chrono::milliseconds interval, bool repeating,
                                            std::function<void()> fire) = 0;

    /// `instant` as a local date-time (to the millisecond).
    static QDateTime toDateTime(Instant instant)
    {
        return QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count());
    }
};

/// The system's clock and Qt timers.
class SystemVpnClock : public VpnClock
{
public:
    Instant now() const override;
    std::unique_ptr<VpnTimer> start(std::chrono::milliseconds interval, bool repeating,
                                    std::function<void()> fire) override;
};
