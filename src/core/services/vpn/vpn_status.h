#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

/// One status snapshot of the running tunnel: connected time, traffic since the tunnel came up, and
/// the current rates. Immutable; figures not known yet are absent.
class VpnStatus
{
public:
    /// The idle snapshot: "00:00:00" and nothing else.
    VpnStatus() = default;

    /// A snapshot at `now` of a session that started at `connectedAt`. The duration counts whole
    /// seconds; a start in the future (the wall clock was set back) reads as 00:00:00.
    static VpnStatus since(const QDateTime &connectedAt, const QDateTime &now, std::optional<qint64> rxBytes,
                           std::optional<qint64> rxRate, std::optional<qint64> txBytes,
                           std::optional<qint64> txRate);

    /// Hours, minutes and seconds, each at least two digits, joined by ":". Hours do not wrap at 24.
    static QString formatDuration(qint64 seconds);

    const std::optional<QDateTime> &connectedAt() const { return m_connectedAt; }
    const QString &duration() const { return m_duration; }
    const std::optional<qint64> &rxBytes() const { return m_rxBytes; }
    const std::optional<qint64> &txBytes() const { return m_txBytes; }
    /// Bytes per second received ("Download").
    const std::optional<qint64> &rxRate() const { return m_rxRate; }
    /// Bytes per second sent ("Upload").
    const std::optional<qint64> &txRate() const { return m_txRate; }

    bool isIdle() const { return *this == VpnStatus(); }

    friend bool operator==(const VpnStatus &, const VpnStatus &) = default;

private:
    std::optional<QDateTime> m_connectedAt;
    QString m_duration = QStringLiteral("00:00:00");
    std::optional<qint64> m_rxBytes;
    std::optional<qint64> m_txBytes;
    std::optional<qint64> m_rxRate;
    std::optional<qint64> m_txRate;
};
Q_DECLARE_METATYPE(VpnStatus)
