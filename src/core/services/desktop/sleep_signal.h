#pragma once

#include <QDBusConnection>
#include <QObject>

/// Tells when the system has woken from a suspend.
class SleepSignal : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    /// The system has just resumed.
    void resumed();
};

/// logind's word (`PrepareForSleep(false)` of `org.freedesktop.login1.Manager` on the system bus). Without
/// a system bus or logind it never fires.
class LogindSleepSignal : public SleepSignal
{
    Q_OBJECT

public:
    explicit LogindSleepSignal(QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

private Q_SLOTS:
    void onPrepareForSleep(bool sleeping);
};
