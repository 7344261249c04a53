#pragma once

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

/// The Linux side of the "quorvel/device_stats" channel, read from /proc.
///
/// "network" answers the machine's cumulative received and sent bytes ({"rxBytes", "txBytes"}) summed
/// over every interface except loopback and the tunnel itself, so tunnel traffic is not counted twice
/// (it also crosses the physical interface). "cpu" answers the whole machine's busy share since the
/// previous reading ({"percent", "scope": "device"}); the first call takes two readings a moment apart.
/// Either answers null when its /proc file cannot be read or parsed.
class LinuxDeviceStats
{
public:
    /// Cumulative CPU times from one /proc/stat reading.
    struct CpuTimes
    {
        quint64 busy = 0;
        quint64 total = 0;
    };

    explicit LinuxDeviceStats(QString procRoot = QStringLiteral("/proc"),
                              QString tunnelInterface = QStringLiteral("quorvel"),
                              std::chrono::milliseconds firstCpuInterval = std::chrono::milliseconds(250));

    /// Registers a process-wide instance as the native side of "quorvel/device_stats".
    static void install();

    /// The channel handler: "network" or "cpu"; any other method is an error.
    QCoro::Task<Json> handle(QString method, Json arguments);

    Json readNetwork() const;
    QCoro::Task<Json> readCpu();

    /// Parses the text of /proc/net/dev; nothing when no interface line parses.
    static std::optional<std::pair<quint64, quint64>> parseNetDev(const QByteArray &text,
                                                                  const QString &excludedTunnel);
    /// Parses the aggregate "cpu" line of /proc/stat.
    static std::optional<CpuTimes> parseStat(const QByteArray &text);

private:
    std::optional<CpuTimes> readCpuTimes() const;

    QString m_procRoot;
    QString m_tunnel;
    std::chrono::milliseconds m_firstCpuInterval;
    std::optional<CpuTimes> m_lastCpu;
};
