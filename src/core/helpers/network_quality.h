#pragma once

#include <QString>

namespace Helpers {

/// The speed test's quality word for a download and upload speed in `unit` ("mbps", or "kbps" in any
/// case, which is divided by 1000 first): "Excellent" from 50 down / 10 up, "Good" from 20 / 5,
/// "Average" from 5 / 1, else "Poor". The first row both speeds reach wins.
QString getNetworkQuality(const QString &unit, double download, double upload);

/// The speed test's score: download ÷ 100 × 70 + upload ÷ 50 × 30 (after the same "kbps" conversion),
/// kept within 0 and 100, with exactly two decimals and "%" ("50.00%").
QString calculateNetworkScorePercentage(const QString &unit, double download, double upload);

} // namespace Helpers
