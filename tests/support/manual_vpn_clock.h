#pragma once

#include "core/services/vpn/vpn_clock.h"

#include <QList>

#include <algorithm>
#include <functional>
#include <memory>

/// A wall clock that only moves when told. `advance` moves it and fires every timer that falls due on
/// the way, in time order; `shift` moves the wall clock alone, as a time adjustment would.
class ManualVpnClock : public VpnClock
{
public:
    explicit ManualVpnClock(Instant start = Instant(std::chrono::seconds(1'800'000'000)))
        : m_now(start)
        , m_schedule(start)
    {
    }

    Instant now() const override { return m_now; }

    std::unique_ptr<VpnTimer> start(std::chrono::milliseconds interval, bool repeating,
                                    std::function<void()> fire) override
    {
        auto entry =
            std::make_shared<Entry>(Entry{m_schedule + interval, interval, repeating, std::move(fire)});
        m_entries.append(entry);
        return std::make_unique<Handle>(entry);
    }

    /// Moves time forward by `step`, firing due timers in order (each at its own moment).
    void advance(std::chrono::microseconds step)
    {
        const auto target = m_schedule + step;
        for (;;) {
            m_entries.removeIf([](const std::weak_ptr<Entry> &e) { return e.expired(); });
            std::shared_ptr<Entry> next;
            for (const auto &weak : m_entries) {
                auto entry = weak.lock();
                if (entry && entry->due <= target && (!next || entry->due < next->due))
                    next = entry;
            }
            if (!next)
                break;
            m_now += next->due - m_schedule;
            m_schedule = next->due;
            if (next->repeating)
                next->due += next->interval;
            else
                next->due = Instant::max();
            next->fire();
        }
        m_now += target - m_schedule;
        m_schedule = target;
    }

    /// Moves the wall clock alone (backwards too); timers keep their schedule.
    void shift(std::chrono::microseconds by) { m_now += by; }

    /// How many timers are running.
    int runningTimers()
    {
        return int(std::count_if(m_entries.begin(), m_entries.end(), [](const std::weak_ptr<Entry> &e) {
            auto entry = e.lock();
            return entry && entry->due != Instant::max();
        }));
    }

private:
    struct Entry
    {
        Instant due;
        std::chrono::milliseconds interval;
        bool repeating;
        std::function<void()> fire;
    };
    struct Handle : VpnTimer
    {
        explicit Handle(std::shared_ptr<Entry> entry)
            : entry(std::move(entry))
        {
        }
        std::shared_ptr<Entry> entry;
    };

    Instant m_now;
    /// Timers run on their own time line, which `shift` does not move.
    Instant m_schedule;
    QList<std::weak_ptr<Entry>> m_entries;
};
