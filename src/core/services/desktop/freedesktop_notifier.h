#pragma once

#include "core/services/desktop/notifier.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

/// Notifications through the desktop's notification service (`org.freedesktop.Notifications` on the
/// session bus), under the application's name and icon. Each one names the previous one's id as the
/// one it replaces. A notification asked for while the service has not yet answered the previous one
/// waits for that answer (only the latest waits), so it can replace it. Without a service on the bus
/// nothing is shown and one debug line says so.
class FreedesktopNotifier : public QObject, public Notifier
{
    Q_OBJECT

public:
    static constexpr int CallTimeoutMs = 5000;

    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QObject *parent = nullptr);

    void show(const QString &summary, const QString &body) override;

private:
    struct Notice
    {
        QString summary;
        QString body;
    };
    void send(const Notice &notice);

    QDBusConnection m_bus;
    uint m_lastId = 0;
    bool m_waiting = false;
    bool m_unavailableSaid = false;
    std::optional<Notice> m_next;
};
