/*
 * Sends one `Notify` call at a time and keeps the id from each successful reply, to name it as the
 * one the next call replaces. `show` either sends at once or parks the notice in `m_next`; the
 * reply handler clears `m_waiting` and sends what was parked.
 */
#include "core/services/desktop/freedesktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcNotify, "quorvel.desktop.notify", QtWarningMsg)

namespace {

const QString NotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString NotifyPath = QStringLiteral("/org/freedesktop/Notifications");
const QString NotifyInterface = QStringLiteral("org.freedesktop.Notifications");
const QString NotifyAppName = QStringLiteral("Quorvel");
const QString NotifyAppIcon = QStringLiteral("com.kestrune.quorvel");

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

void FreedesktopNotifier::show(const QString &summary, const QString &body)
{
    if (m_waiting) {
        // Overwrites a notice already parked: with A in flight, asking for B and then C sends only
        // A and C.
        m_next = Notice{summary, body};
        return;
    }
    send(Notice{summary, body});
}

void FreedesktopNotifier::send(const Notice &notice)
{
    if (!m_bus.isConnected()) {
        if (!std::exchange(m_unavailableSaid, true))
            qCDebug(lcNotify) << "Desktop: no session bus, so no notifications";
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(NotifyService, NotifyPath, NotifyInterface, QStringLiteral("Notify"));
    // The desktop entry ties the notification to the installed application (its settings, its icon).
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("com.kestrune.quorvel")}};
    // An `m_lastId` of 0 replaces nothing, and -1 leaves the expiry to the service. The argument
    // types form the D-Bus signature, hence the explicit `qint32`.
    call << NotifyAppName << m_lastId << NotifyAppIcon << notice.summary << notice.body << QStringList()
         << hints << qint32(-1);
    m_waiting = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, CallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_waiting = false;
        const QDBusPendingReply<uint> reply = *watcher;
        // A timeout also arrives here as an error, so a silent service cannot block later notices.
        // The last id is kept.
        if (reply.isError()) {
            if (!std::exchange(m_unavailableSaid, true))
                qCDebug(lcNotify) << "Desktop: no notification service:" << reply.error().message();
        } else {
            m_lastId = reply.value();
        }
        // `m_next` is emptied before `send` runs, so the notice goes out once.
        if (m_next)
            send(*std::exchange(m_next, std::nullopt));
    });
}
