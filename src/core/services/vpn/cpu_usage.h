#pragma once

#include <QString>

#include <cmath>

/// One CPU reading: the busy share in percent, of the whole device or of the client's own process.
struct CpuUsage
{
    double percent = 0;
    bool deviceScope = false;

    /// The percent rounded to the nearest whole number, with "%".
    QString formatted() const { return QString::number(qint64(std::llround(percent))) + QLatin1Char('%'); }

    friend bool operator==(const CpuUsage &, const CpuUsage &) = default;
};
