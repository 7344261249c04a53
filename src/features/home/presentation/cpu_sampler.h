#pragma once

#include "core/services/vpn/cpu_usage.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class DeviceStats;
class QTimer;

/// The CPU tile's reading: sampled from the device statistics once a second while `running`, the first
/// sample at once. An absent reading keeps the last one; a reading that arrives after this object is
/// gone is dropped. The tile runs it only while it is on screen, so nothing is sampled for a covered
/// page or a hidden window; running again samples at once.
class CpuSampler : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    /// "App CPU" while the last reading covers only this process; "CPU" otherwise (also before one).
    Q_PROPERTY(QString label READ label NOTIFY readingChanged)
    /// The last reading rounded to a whole percent ("7%"), or "—" before the first.
    Q_PROPERTY(QString value READ value NOTIFY readingChanged)

public:
    static constexpr std::chrono::milliseconds Period{1000};

    /// Over the process's device statistics.
    explicit CpuSampler(QObject *parent = nullptr);
    explicit CpuSampler(DeviceStats &stats, QObject *parent = nullptr);

    bool running() const { return m_running; }
    void setRunning(bool running);
    QString label() const;
    QString value() const;
    const std::optional<CpuUsage> &reading() const { return m_reading; }

    /// Takes one sample; completes when its reading (if any) is in place.
    QCoro::Task<> sample();

Q_SIGNALS:
    void runningChanged();
    void readingChanged();

private:
    DeviceStats &m_stats;
    QTimer *m_timer;
    bool m_running = false;
    std::optional<CpuUsage> m_reading;
};
