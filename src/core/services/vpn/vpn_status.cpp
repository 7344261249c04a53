/*
 * Builds the snapshot of a running session; its duration is stored as finished text, so showing a
 * later moment takes a new snapshot.
 */
#include "core/services/vpn/vpn_status.h"

VpnStatus VpnStatus::since(const QDateTime &connectedAt, const QDateTime &now, std::optional<qint64> rxBytes,
                           std::optional<qint64> rxRate, std::optional<qint64> txBytes,
                           std::optional<qint64> txRate)
{
    VpnStatus status;
    status.m_connectedAt = connectedAt;
    status.m_duration = formatDuration(std::max<qint64>(0, connectedAt.msecsTo(now) / 1000));
    status.m_rxBytes = rxBytes;
    status.m_rxRate = rxRate;
    status.m_txBytes = txBytes;
    status.m_txRate = txRate;
    return status;
}

QString VpnStatus::formatDuration(qint64 seconds)
{
    const auto twoDigits = [](qint64 value) {
        return QString::number(value).rightJustified(2, QLatin1Char('0'));
    };
    // 3725 seconds gives 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so "01:02:05".
    return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) + QLatin1Char(':')
           + twoDigits(seconds % 60);
}
