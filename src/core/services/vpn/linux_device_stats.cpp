/*
 * Answers the two channel methods from text files under m_procRoot. Network totals are summed
 * afresh on each call, while CPU load is the difference between two cumulative readings, so
 * m_lastCpu carries the previous one from call to call. The parsers are static and work on text
 * alone; when they yield nothing, the caller receives JSON null.
 */
#include "core/services/vpn/linux_device_stats.h"

#include "core/utils/method_channel.h"

#include <QCoroTimer>
#include <QFile>
#include <QTimer>

namespace {

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    // Empty text makes both parsers return nullopt, so an unreadable file ends up as a null
    // answer.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll(); // /proc files report size 0: read until the end
}

} // namespace

LinuxDeviceStats::LinuxDeviceStats(QString procRoot, QString tunnelInterface,
                                   std::chrono::milliseconds firstCpuInterval)
    : m_procRoot(std::move(procRoot))
    , m_tunnel(std::move(tunnelInterface))
    , m_firstCpuInterval(firstCpuInterval)
{
}

void LinuxDeviceStats::install()
{
    // One instance serves all channel calls, which keeps the CPU baseline alive between them.
    static LinuxDeviceStats stats;
    MethodChannel::setHandler(QStringLiteral("quorvel/device_stats"), [](QString method, Json arguments) {
        return stats.handle(std::move(method), std::move(arguments));
    });
}

QCoro::Task<Json> LinuxDeviceStats::handle(QString method, Json)
{
    if (method == QLatin1String("network"))
        co_return readNetwork();
    if (method == QLatin1String("cpu"))
        co_return co_await readCpu();
    throw std::runtime_error("unknown method " + method.toStdString());
}

std::optional<std::pair<quint64, quint64>> LinuxDeviceStats::parseNetDev(const QByteArray &text,
                                                                         const QString &excludedTunnel)
{
    quint64 rx = 0;
    quint64 tx = 0;
    bool any = false;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue; // the two header lines
        const QString name = QString::fromLatin1(line.left(colon).trimmed());
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        // Eight receive columns come before eight transmit columns, with bytes first in each
        // group, hence indexes 0 and 8 below.
        if (fields.size() < 16)
            continue;
        bool rxOk = false;
        bool txOk = false;
        const quint64 interfaceRx = fields.at(0).toULongLong(&rxOk);
        const quint64 interfaceTx = fields.at(8).toULongLong(&txOk);
        if (!rxOk || !txOk)
            continue;
        // Set before the exclusions, so a machine with only loopback reports zero bytes rather
        // than no answer.
        any = true;
        if (name == QLatin1String("lo") || name == excludedTunnel)
            continue;
        rx += interfaceRx;
        tx += interfaceTx;
    }
    if (!any)
        return std::nullopt;
    return std::make_pair(rx, tx);
}

std::optional<LinuxDeviceStats::CpuTimes> LinuxDeviceStats::parseStat(const QByteArray &text)
{
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The exact match skips the per-core lines such as "cpu0".
        if (fields.isEmpty() || fields.first() != "cpu")
            continue;
        // user nice system idle iowait irq softirq steal (guest time is already inside user and nice).
        if (fields.size() < 9)
            return std::nullopt;
        quint64 values[8];
        for (int i = 0; i < 8; ++i) {
            bool ok = false;
            values[i] = fields.at(i + 1).toULongLong(&ok);
            if (!ok)
                return std::nullopt;
        }
        CpuTimes times;
        for (quint64 v : values)
            times.total += v;
        // Idle and iowait are the time not spent working. For "cpu 10 0 5 80 5 0 0 0" the total is
        // 100 and busy is 100 - 80 - 5 = 15.
        times.busy = times.total - values[3] - values[4];
        return times;
    }
    return std::nullopt;
}

Json LinuxDeviceStats::readNetwork() const
{
    const auto counters = parseNetDev(readProcFile(m_procRoot + QStringLiteral("/net/dev")), m_tunnel);
    if (!counters)
        return nullptr;
    return Json{{"rxBytes", counters->first}, {"txBytes", counters->second}};
}

std::optional<LinuxDeviceStats::CpuTimes> LinuxDeviceStats::readCpuTimes() const
{
    return parseStat(readProcFile(m_procRoot + QStringLiteral("/stat")));
}

QCoro::Task<Json> LinuxDeviceStats::readCpu()
{
    std::optional<CpuTimes> now = readCpuTimes();
    if (!now)
        co_return Json();
    if (!m_lastCpu) {
        // Stored before the coroutine suspends, so another call arriving during the pause uses
        // this reading as its baseline instead of waiting too.
        m_lastCpu = now;
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(m_firstCpuInterval);
        co_await pause;
        now = readCpuTimes();
        if (!now)
            co_return Json();
    }
    // The baseline moves forward even when the check below answers 0, so the call after a counter
    // reset compares against the new values.
    const CpuTimes previous = *std::exchange(m_lastCpu, now);
    // Counters only grow; a smaller reading (a different /proc, a wrap) gives no share this time.
    if (now->total <= previous.total || now->busy < previous.busy)
        co_return Json{{"percent", 0.0}, {"scope", "device"}};
    // Busy going from 15 to 45 while total goes from 100 to 200 gives 30 percent. If idle plus
    // iowait shrinks between readings, busy grows more than total and the quotient passes 100,
    // which the clamp cuts off.
    const double percent = 100.0 * double(now->busy - previous.busy) / double(now->total - previous.total);
    co_return Json{{"percent", std::clamp(percent, 0.0, 100.0)}, {"scope", "device"}};
}
