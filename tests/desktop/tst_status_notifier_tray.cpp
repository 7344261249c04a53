// The tray icon as a tray host sees it, over a real (private) session bus: a fake StatusNotifierWatcher
// takes the registration, and this test, as the host, reads the item's properties and its menu and clicks
// them. Runs inside dbus-run-session.

#include "core/services/desktop/dbus_menu.h"
#include "core/services/desktop/desktop_window_service.h"
#include "core/services/desktop/status_notifier_item.h"
#include "core/services/desktop/status_notifier_tray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QImage>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

/// What a desktop's StatusNotifierWatcher does, as far as an item uses it. It answers from a thread of its
/// own, as another process would, since the tray asks it whether a host is there and waits.
class FakeWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)

public:
    explicit FakeWatcher(bool withHost)
        : m_withHost(withHost)
    {
    }
    bool hostRegistered() const { return m_withHost; }
    QStringList registered() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_registered;
    }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service)
    {
        const QMutexLocker lock(&m_mutex);
        m_registered.append(service);
    }

private:
    const bool m_withHost;
    mutable QMutex m_mutex;
    QStringList m_registered;
};

struct RecordingListener : TrayListener
{
    QStringList events;
    void onTrayIconMouseDown() override { events.append(u"left"_s); }
    void onTrayIconRightMouseDown() override { events.append(u"right"_s); }
    void onTrayMenuItemClick(const QString &key) override { events.append(u"menu:"_s + key); }
};

const QString WatcherName = u"org.kde.StatusNotifierWatcher"_s;

} // namespace

class TestStatusNotifierTray : public QObject
{
    Q_OBJECT

    QDBusConnection m_host{QString()};
    QThread m_watcherThread;
    std::unique_ptr<FakeWatcher> m_watcher;

    /// Puts the fake watcher on the bus, as the desktop's panel would.
    void startWatcher(bool withHost = true)
    {
        m_watcher = std::make_unique<FakeWatcher>(withHost);
        m_watcher->moveToThread(&m_watcherThread);
        QVERIFY(
            m_host.registerObject(u"/StatusNotifierWatcher"_s, m_watcher.get(),
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(m_host.registerService(WatcherName));
    }

    void stopWatcher()
    {
        m_host.unregisterService(WatcherName);
        m_host.unregisterObject(u"/StatusNotifierWatcher"_s);
        if (m_watcher)
            QMetaObject::invokeMethod(m_watcher.release(), &QObject::deleteLater);
    }

    /// A call from the host to the tray's objects.
    QDBusMessage callTray(const StatusNotifierTray &tray, const QString &path, const QString &interface,
                          const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(tray.serviceName(), path, interface, method);
        message.setArguments(arguments);
        return m_host.call(message, QDBus::BlockWithGui, 5000);
    }

    QVariant itemProperty(const StatusNotifierTray &tray, const QString &name)
    {
        const QDBusMessage reply =
            callTray(tray, u"/StatusNotifierItem"_s, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                     {u"org.kde.StatusNotifierItem"_s, name});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus (run inside dbus-run-session)");
        m_host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"host"_s);
        QVERIFY(m_host.isConnected());
        m_watcherThread.start();
        DBusMenuAdaptor::registerTypes();
        qDBusRegisterMetaType<SniIconPixmap>();
        qDBusRegisterMetaType<SniIconPixmaps>();
    }

    void cleanup() { stopWatcher(); }
    void cleanupTestCase()
    {
        m_watcherThread.quit();
        m_watcherThread.wait();
    }

    void availableOnlyWhereAHostShowsItems()
    {
        StatusNotifierTray tray;
        QVERIFY(!tray.isAvailable());
        startWatcher(false);
        QVERIFY(!tray.isAvailable());
        stopWatcher();
        startWatcher(true);
        QVERIFY(tray.isAvailable());
    }

    // What the host reads and what its clicks do: the item's title, its menu's path and its pictures
    // (ARGB in network byte order), the menu's entries in order, a click on "Quit Quorvel", a click on the
    // separator (nothing), a left click on the icon, and a right click on a host without menus.
    void theHostShowsTheItemAndItsMenu()
    {
        startWatcher();
        QTemporaryDir dir;
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(QColor::fromRgba(0xFF336699));
        const QString iconPath = dir.filePath(u"tray.png"_s);
        QVERIFY(picture.save(iconPath));

        StatusNotifierTray tray;
        RecordingListener listener;
        tray.addListener(&listener);
        tray.setIcon(iconPath);
        tray.setContextMenu(DesktopWindowService::trayMenu());
        // (A watcher that has just appeared may be told twice; it keeps one entry.)
        QTRY_VERIFY(!m_watcher->registered().isEmpty());
        QCOMPARE(m_watcher->registered().filter(tray.serviceName()), m_watcher->registered());

        QCOMPARE(itemProperty(tray, u"Title"_s).toString(), u"Quorvel"_s);
        QCOMPARE(itemProperty(tray, u"Status"_s).toString(), u"Active"_s);
        QCOMPARE(itemProperty(tray, u"ItemIsMenu"_s).toBool(), false);
        QCOMPARE(qdbus_cast<QDBusObjectPath>(itemProperty(tray, u"Menu"_s)).path(), u"/MenuBar"_s);
        const auto pixmaps = qdbus_cast<SniIconPixmaps>(itemProperty(tray, u"IconPixmap"_s));
        QList<int> sizes;
        for (const SniIconPixmap &pixmap : pixmaps) {
            sizes.append(pixmap.width);
            QCOMPARE(pixmap.height, pixmap.width);
            QCOMPARE(pixmap.pixels.size(), pixmap.width * pixmap.height * 4);
            QCOMPARE(pixmap.pixels.left(4), QByteArray::fromHex("ff336699"));
        }
        QVERIFY2(sizes.contains(18) && sizes.contains(64), qPrintable(QString::number(sizes.size())));

        const QDBusMessage layoutReply = callTray(tray, u"/MenuBar"_s, u"com.canonical.dbusmenu"_s,
                                                  u"GetLayout"_s, {0, -1, QStringList()});
        QCOMPARE(layoutReply.type(), QDBusMessage::ReplyMessage);
        const auto layout = qdbus_cast<DBusMenuLayout>(layoutReply.arguments().value(1));
        QCOMPARE(layout.children.size(), 3);
        QCOMPARE(layout.children.at(0).properties.value(u"label"_s).toString(), u"Open Quorvel"_s);
        QCOMPARE(layout.children.at(1).properties.value(u"type"_s).toString(), u"separator"_s);
        QCOMPARE(layout.children.at(2).properties.value(u"label"_s).toString(), u"Quit Quorvel"_s);

        // A host may read the entries' properties by group instead.
        const QDBusMessage groupProperties =
            callTray(tray, u"/MenuBar"_s, u"com.canonical.dbusmenu"_s, u"GetGroupProperties"_s,
                     {QVariant::fromValue(QList<int>{3, 99}), QStringList{u"label"_s}});
        QVERIFY2(groupProperties.type() == QDBusMessage::ReplyMessage,
                 qPrintable(groupProperties.errorMessage()));
        const auto entries = qdbus_cast<DBusMenuItemPropertiesList>(groupProperties.arguments().value(0));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.at(0).properties, (QVariantMap{{u"label"_s, u"Quit Quorvel"_s}}));

        const QVariant noData = QVariant::fromValue(QDBusVariant(0));
        for (int id : {layout.children.at(1).id, layout.children.at(2).id, 99}) {
            callTray(tray, u"/MenuBar"_s, u"com.canonical.dbusmenu"_s, u"Event"_s,
                     {id, u"clicked"_s, noData, 0u});
        }
        // Hosts built on libdbusmenu send their clicks in groups.
        DBusMenuEvent open{layout.children.at(0).id, u"clicked"_s, QDBusVariant(0), 0};
        const QDBusMessage group = callTray(tray, u"/MenuBar"_s, u"com.canonical.dbusmenu"_s, u"EventGroup"_s,
                                            {QVariant::fromValue(DBusMenuEvents{open})});
        QVERIFY2(group.type() == QDBusMessage::ReplyMessage, qPrintable(group.errorMessage()));
        callTray(tray, u"/StatusNotifierItem"_s, u"org.kde.StatusNotifierItem"_s, u"Activate"_s, {10, 10});
        callTray(tray, u"/StatusNotifierItem"_s, u"org.kde.StatusNotifierItem"_s, u"ContextMenu"_s, {10, 10});
        QCOMPARE(listener.events, (QStringList{u"menu:quit"_s, u"menu:show"_s, u"left"_s, u"right"_s}));
    }

    // A panel that restarts forgets its items: the new one is told again. Taken down, the item is gone
    // from the bus.
    void aNewHostIsToldAndDestroyLeavesTheBus()
    {
        startWatcher();
        StatusNotifierTray tray;
        tray.setIcon(u":/assets/icons/tray_icon.png"_s);
        QTRY_VERIFY(!m_watcher->registered().isEmpty());
        stopWatcher();
        startWatcher();
        QTRY_VERIFY(m_watcher->registered().contains(tray.serviceName()));
        QVERIFY(m_host.interface()->isServiceRegistered(tray.serviceName()));

        tray.destroy();
        QTRY_VERIFY(!m_host.interface()->isServiceRegistered(tray.serviceName()));
    }
};

QTEST_GUILESS_MAIN(TestStatusNotifierTray)
#include "tst_status_notifier_tray.moc"
