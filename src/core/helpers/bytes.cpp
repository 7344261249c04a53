/*
 * Turns a byte count into short text by scaling it with a power of 1024, so 1536 gives unit 1 and
 * "1.5 KB".
 */
#include "core/helpers/bytes.h"

#include <algorithm>
#include <array>
#include <cmath>

QString Helpers::bytes(double count)
{
    static constexpr std::array<const char *, 5> Units{"B", "KB", "MB", "GB", "TB"};
    // Written as a negation so that NaN, which fails every comparison, also gives "0 B".
    if (!(count >= 1))
        return QStringLiteral("0 B");
    const int unit =
        std::clamp(int(std::floor(std::log(count) / std::log(1024.0))), 0, int(Units.size()) - 1);
    const double value = count / std::pow(1024.0, unit);
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(Units[size_t(unit)]);
}
