/*
 * Fetches traffic counters and CPU load over a method channel and turns failures into empty
 * results. Both readers go through _invoke, which alone clears m_available; once it is cleared,
 * later reads return at once without touching the channel.
 */
#include "core/services/vpn/device_stats.h"

#include "core/models/vpn_server_entity.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDeviceStats, "quorvel.vpn.stats")

DeviceStats &DeviceStats::instance()
{
    static DeviceStats stats(QStringLiteral("quorvel/device_stats"));
    return stats;
}

DeviceStats::DeviceStats(QString channel)
    : m_channel(std::move(channel))
{
}

double DeviceStats::toDouble(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    // Other JSON types are parsed from their dumped text, so null or true gives 0, while the
    // string " 12.5 " gives 12.5.
    const QString text = value.is_string() ? toQString(value.get<std::string>()) : toQString(value.dump());
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    return ok ? parsed : 0.0;
}

QCoro::Task<std::optional<Json>> DeviceStats::_invoke(QString method)
{
    if (!m_available)
        co_return std::nullopt;
    try {
        Json answer = co_await m_channel.invokeMethod(method);
        if (answer.is_null())
            co_return std::nullopt;
        // Caught by the std::exception handler below, so a malformed answer is logged with its
        // method name and the channel stays available.
        if (!answer.is_object())
            throw std::runtime_error("the answer is not a map");
        co_return answer;
    } catch (const MissingPluginError &) {
        // Only a missing plugin is permanent; after other errors the next read tries again.
        m_available = false;
        qCWarning(lcDeviceStats) << "Device stats: not implemented on this platform";
    } catch (const std::exception &error) {
        qCWarning(lcDeviceStats).noquote() << "Device stats: '" + method + "' failed" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<NetworkCounters>> DeviceStats::readNetwork()
{
    const std::optional<Json> answer = co_await _invoke(QStringLiteral("network"));
    if (!answer) {
        // With the flag cleared, _invoke has already logged the cause, so repeated reads stay
        // quiet.
        if (m_available)
            qCWarning(lcDeviceStats) << "Device stats: no network counters on this device";
        co_return std::nullopt;
    }
    co_return NetworkCounters{VpnServerEntity::toInt(answer->value("rxBytes", Json())),
                              VpnServerEntity::toInt(answer->value("txBytes", Json()))};
}

QCoro::Task<std::optional<CpuUsage>> DeviceStats::readCpu()
{
    const std::optional<Json> answer = co_await _invoke(QStringLiteral("cpu"));
    if (!answer)
        co_return std::nullopt;
    const Json scope = answer->value("scope", Json());
    co_return CpuUsage{toDouble(answer->value("percent", Json())), scope.is_string() && scope == "device"};
}
