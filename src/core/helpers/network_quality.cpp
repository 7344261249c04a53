/*
 * Rates a connection from its download and upload speeds, once as a word and once as a percentage.
 * Both convert to megabits first.
 */
#include "core/helpers/network_quality.h"

#include <algorithm>

namespace {

// Any unit other than "kbps", in whatever case, leaves the speed unchanged.
double toMegabits(const QString &unit, double speed)
{
    return unit.compare(QLatin1String("kbps"), Qt::CaseInsensitive) == 0 ? speed / 1000.0 : speed;
}

} // namespace

namespace Helpers {

QString getNetworkQuality(const QString &unit, double download, double upload)
{
    const double down = toMegabits(unit, download);
    const double up = toMegabits(unit, upload);
    // Both speeds must reach a level: 60 down with 8 up is only "Good".
    if (down >= 50 && up >= 10)
        return QStringLiteral("Excellent");
    if (down >= 20 && up >= 5)
        return QStringLiteral("Good");
    if (down >= 5 && up >= 1)
        return QStringLiteral("Average");
    return QStringLiteral("Poor");
}

QString calculateNetworkScorePercentage(const QString &unit, double download, double upload)
{
    const double down = toMegabits(unit, download);
    const double up = toMegabits(unit, upload);
    // Here one speed can offset the other: 50 down and 25 up give 35 + 15, "50.00%", while 150
    // down alone is capped at 100.
    const double score = std::clamp(down / 100.0 * 70.0 + up / 50.0 * 30.0, 0.0, 100.0);
    return QString::number(score, 'f', 2) + QLatin1Char('%');
}

} // namespace Helpers
