/*
 * Turns logind's PrepareForSleep signal into resumed(). The constructor subscribes on the given
 * bus, and the slot passes on only the false value, because logind sends true before suspending
 * and false after waking.
 */
#include "core/services/desktop/sleep_signal.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSleep, "quorvel.desktop.sleep", QtWarningMsg)

LogindSleepSignal::LogindSleepSignal(QDBusConnection bus, QObject *parent)
    : SleepSignal(parent)
{
    // The slot's bool parameter has to match the signal's D-Bus signature.
    const bool listening =
        bus.isConnected()
        && bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                       this, SLOT(onPrepareForSleep(bool)));
    if (!listening)
        qCDebug(lcSleep) << "Desktop: not listening for resume (no system bus)";
}

void LogindSleepSignal::onPrepareForSleep(bool sleeping)
{
    if (!sleeping)
        Q_EMIT resumed();
}
