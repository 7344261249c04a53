// Notifications over a real (private) session bus: a fake notification service records what the client
// sends, so the application's name and icon, replacing rather than stacking, and a missing service are seen
// as the desktop would see them. Runs inside dbus-run-session.

#include "core/services/desktop/freedesktop_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

/// What a desktop's notification service does, as far as the client uses it.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString appName;
        uint replacesId;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    QList<Call> calls;

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &hints, int)
    {
        calls.append({appName, replacesId, icon, summary, body, hints});
        return replacesId != 0 ? replacesId : uint(40 + calls.size());
    }
};

} // namespace

class TestFreedesktopNotifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus (run inside dbus-run-session)");
    }

    void nothingHappensWithoutAService()
    {
        FreedesktopNotifier notifier;
        notifier.show(u"Connected to Frankfurt, Germany"_s, QString());
        notifier.show(u"Disconnected"_s, QString());
        // Both calls end in an error answer from the bus; nothing else is to be seen, and nothing crashes.
        QTest::qWait(300);
    }

    void eachNotificationReplacesTheLast()
    {
        QDBusConnection serverBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"notifications"_s);
        FakeNotificationService service;
        QVERIFY(serverBus.registerObject(u"/org/freedesktop/Notifications"_s, &service,
                                         QDBusConnection::ExportAllSlots));
        QVERIFY(serverBus.registerService(u"org.freedesktop.Notifications"_s));

        FreedesktopNotifier notifier;
        notifier.show(u"Connected to Frankfurt, Germany"_s, QString());
        // Asked before the first answer: it waits for the first id, and only the latest waits.
        notifier.show(u"Disconnected"_s, QString());
        notifier.show(u"Connection lost"_s,
                      u"Internet traffic is blocked until you reconnect or disconnect."_s);
        QTRY_COMPARE(service.calls.size(), 2);
        QTest::qWait(100);
        QCOMPARE(service.calls.size(), 2);

        const auto &first = service.calls.at(0);
        QCOMPARE(first.appName, u"Quorvel"_s);
        QCOMPARE(first.icon, u"com.kestrune.quorvel"_s);
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.summary, u"Connected to Frankfurt, Germany"_s);
        QCOMPARE(first.hints.value(u"desktop-entry"_s).toString(), u"com.kestrune.quorvel"_s);
        const auto &second = service.calls.at(1);
        QCOMPARE(second.replacesId, 41u);
        QCOMPARE(second.summary, u"Connection lost"_s);
        QCOMPARE(second.body, u"Internet traffic is blocked until you reconnect or disconnect."_s);

        serverBus.unregisterService(u"org.freedesktop.Notifications"_s);
        QDBusConnection::disconnectFromBus(u"notifications"_s);
    }
};

QTEST_GUILESS_MAIN(TestFreedesktopNotifier)
#include "tst_freedesktop_notifier.moc"
