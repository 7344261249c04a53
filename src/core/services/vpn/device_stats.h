#pragma once

#include "core/services/vpn/cpu_usage.h"
#include "core/services/vpn/network_counters.h"
#include "core/utils/method_channel.h"

#include <QCoro/QCoroTask>

#include <optional>

/// The machine's traffic counters and CPU load, asked of the platform over the "quorvel/device_stats"
/// channel. Reads never fail: they answer nothing and log instead.
///
/// Once the platform turns out to have no native side for the channel, the service marks itself
/// unavailable for the rest of the run and makes no further calls.
class DeviceStats
{
public:
    static DeviceStats &instance();
    /// A service over another channel (tests).
    explicit DeviceStats(QString channel);

    QCoro::Task<std::optional<NetworkCounters>> readNetwork();
    QCoro::Task<std::optional<CpuUsage>> readCpu();
    bool available() const { return m_available; }

    /// Lenient real number: a real as is, an integer converted, anything else as text parsed as a
    /// decimal number, 0 when it does not parse.
    static double toDouble(const Json &value);

private:
    QCoro::Task<std::optional<Json>> _invoke(QString method);

    MethodChannel m_channel;
    bool m_available = true;
};
