#include "core/services/desktop/status_notifier_tray.h"

#include "core/services/desktop/dbus_menu.h"
#include "core/services/desktop/status_notifier_item.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QIcon>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTray, "quorvel.desktop.tray", QtWarningMsg)

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString ItemPath = QStringLiteral("/StatusNotifierItem");
const QString MenuPath = QStringLiteral("/MenuBar");
const QString ThemeIconName = QStringLiteral("com.kestrune.quorvel-tray");
/// Hosts pick the picture nearest their own size: a panel's 16 to 24 pixels, twice that on dense screens.
constexpr int PixmapSizes[] = {16, 18, 22, 24, 32, 48, 64};

int nextInstance()
{
    static int instances = 0;
    return ++instances;
}

} // namespace

StatusNotifierTray::StatusNotifierTray(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_serviceName(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(nextInstance()))
    , m_watcher(WatcherService, m_bus, QDBusServiceWatcher::WatchForRegistration)
{
    qDBusRegisterMetaType<SniIconPixmap>();
    qDBusRegisterMetaType<SniIconPixmaps>();
    qDBusRegisterMetaType<SniToolTip>();
    m_menu = new DBusMenuAdaptor(&m_menuObject, [this](const QString &key) {
        for (TrayListener *listener : m_listeners)
            listener->onTrayMenuItemClick(key);
    });
    // A tray host that restarts (or starts after the client) forgets its items: tell the new one.
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (m_published)
            registerWithWatcher();
    });
}

StatusNotifierTray::~StatusNotifierTray() { destroy(); }

bool StatusNotifierTray::isAvailable() const
{
    if (!m_bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(WatcherService, WatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = m_bus.call(get, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage
           && reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

void StatusNotifierTray::setIcon(const QString &path)
{
    // Without a session bus there is no tray to show it, now or later.
    if (!m_bus.isConnected())
        return;
    SniAppearance appearance;
    appearance.id = QStringLiteral("quorvel");
    appearance.title = QStringLiteral("Quorvel");
    // An installed package puts the tray mark into the icon theme, where the host can take the size and
    // scale it needs; the built-in picture serves a client run from its build tree.
    if (QIcon::hasThemeIcon(ThemeIconName))
        appearance.iconName = ThemeIconName;
    const QImage picture(path);
    if (!picture.isNull()) {
        for (int size : PixmapSizes)
            appearance.pixmaps.append(SniIconPixmap::fromImage(
                picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    appearance.menu = QDBusObjectPath(MenuPath);
    appearance.activate = [this] {
        for (TrayListener *listener : m_listeners)
            listener->onTrayIconMouseDown();
    };
    appearance.contextMenu = [this] {
        for (TrayListener *listener : m_listeners)
            listener->onTrayIconRightMouseDown();
    };
    delete m_item;
    m_item = new StatusNotifierItemAdaptor(&m_itemObject, std::move(appearance));
    if (m_published) {
        Q_EMIT m_item->NewIcon();
        return;
    }
    // The objects first, so a host that looks at once finds them.
    if (!m_bus.registerObject(ItemPath, &m_itemObject, QDBusConnection::ExportAdaptors)
        || !m_bus.registerObject(MenuPath, &m_menuObject, QDBusConnection::ExportAdaptors)
        || !m_bus.registerService(m_serviceName)) {
        qCWarning(lcTray).noquote() << "Tray: could not publish the tray icon:"
                                    << m_bus.lastError().message();
        m_bus.unregisterObject(ItemPath);
        m_bus.unregisterObject(MenuPath);
        return;
    }
    m_published = true;
    registerWithWatcher();
}

void StatusNotifierTray::setContextMenu(const QList<TrayMenuItem> &items) { m_menu->setItems(items); }

void StatusNotifierTray::destroy()
{
    if (!m_published)
        return;
    m_published = false;
    m_bus.unregisterService(m_serviceName);
    m_bus.unregisterObject(ItemPath);
    m_bus.unregisterObject(MenuPath);
}

void StatusNotifierTray::addListener(TrayListener *listener)
{
    if (!m_listeners.contains(listener))
        m_listeners.append(listener);
}

void StatusNotifierTray::registerWithWatcher()
{
    QDBusMessage registration = QDBusMessage::createMethodCall(WatcherService, WatcherPath, WatcherService,
                                                               QStringLiteral("RegisterStatusNotifierItem"));
    registration << m_serviceName;
    // Not awaited: a watcher that refuses leaves the icon out, which the log says. With none on the bus
    // yet, the icon waits for one.
    auto *watch = new QDBusPendingCallWatcher(m_bus.asyncCall(registration), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [watch] {
        if (watch->isError() && watch->error().type() != QDBusError::ServiceUnknown)
            qCWarning(lcTray).noquote()
                << "Tray: the tray host refused the icon:" << watch->error().message();
        watch->deleteLater();
    });
}
