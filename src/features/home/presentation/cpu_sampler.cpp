/*
 * Polls CPU usage on a timer while running and keeps the last reading for the label and value.
 * Stopping only halts the timer: a sample already awaited still stores its reading.
 */
#include "features/home/presentation/cpu_sampler.h"

#include "core/services/vpn/device_stats.h"

#include <QPointer>
#include <QTimer>

CpuSampler::CpuSampler(QObject *parent)
    : CpuSampler(DeviceStats::instance(), parent)
{
}

CpuSampler::CpuSampler(DeviceStats &stats, QObject *parent)
    : QObject(parent)
    , m_stats(stats)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(Period);
    connect(m_timer, &QTimer::timeout, this, [this] { [[maybe_unused]] auto task = sample(); });
}

void CpuSampler::setRunning(bool running)
{
    // Setting the same value again must not take an extra sample or restart the period.
    if (running == m_running)
        return;
    m_running = running;
    if (running) {
        m_timer->start();
        [[maybe_unused]] auto task = sample();
    } else {
        m_timer->stop();
    }
    Q_EMIT runningChanged();
}

QString CpuSampler::label() const
{
    return m_reading && !m_reading->deviceScope ? QStringLiteral("App CPU") : QStringLiteral("CPU");
}

QString CpuSampler::value() const { return m_reading ? m_reading->formatted() : QStringLiteral("—"); }

QCoro::Task<> CpuSampler::sample()
{
    QPointer<CpuSampler> self(this);
    const std::optional<CpuUsage> reading = co_await m_stats.readCpu();
    if (!self || !reading)
        co_return;
    // An equal reading emits nothing, so the tile's bindings are not evaluated again each second.
    if (m_reading == reading)
        co_return;
    m_reading = reading;
    Q_EMIT readingChanged();
}
