#pragma once

#include <QtGlobal>

/// The machine's cumulative byte counters.
struct NetworkCounters
{
    qint64 rxBytes = 0;
    qint64 txBytes = 0;

    /// Traffic since `earlier`, per direction. A counter lower than before was reset (an interface went
    /// down and up): its difference is the current value, never a negative one.
    NetworkCounters since(const NetworkCounters &earlier) const
    {
        return {rxBytes >= earlier.rxBytes ? rxBytes - earlier.rxBytes : rxBytes,
                txBytes >= earlier.txBytes ? txBytes - earlier.txBytes : txBytes};
    }

    friend bool operator==(const NetworkCounters &, const NetworkCounters &) = default;
};
