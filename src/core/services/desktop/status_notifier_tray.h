#pragma once

#include "core/services/desktop/system_tray.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

class DBusMenuAdaptor;
class StatusNotifierItemAdaptor;

/// `SystemTray` over the StatusNotifierItem protocol on the session bus, with the context menu exported
/// as a DBusMenu that the tray host draws. The tray is there where a StatusNotifierWatcher runs with a
/// host registered (KDE Plasma, GNOME with its AppIndicator extension, Xfce, Cinnamon, MATE, LXQt,
/// Budgie); elsewhere `isAvailable` says no and the window's close button quits instead.
///
/// The first `setIcon` (with a session bus) puts the item on the bus, under
/// "org.kde.StatusNotifierItem-<pid>-<n>" at
/// "/StatusNotifierItem" with its menu at "/MenuBar", and registers it with the watcher, again whenever
/// a watcher (re)appears. `destroy` takes it off the bus. A left click on the icon reaches the listeners
/// as `onTrayIconMouseDown`; the host opens the menu on a right click by itself, so `popUpContextMenu`
/// has nothing to do.
class StatusNotifierTray : public QObject, public SystemTray
{
    Q_OBJECT

public:
    explicit StatusNotifierTray(QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject *parent = nullptr);
    ~StatusNotifierTray() override;

    /// Whether a watcher answers that a host shows its items. Asks the bus (at most two seconds).
    bool isAvailable() const override;
    /// Shows the icon: the icon theme's "com.kestrune.quorvel-tray" where installed, and the picture at
    /// `path` for hosts that draw pixels.
    void setIcon(const QString &path) override;
    void setContextMenu(const QList<TrayMenuItem> &items) override;
    void popUpContextMenu() override {}
    void destroy() override;
    void addListener(TrayListener *listener) override;

    /// The bus name the item is published under.
    QString serviceName() const { return m_serviceName; }

private:
    void registerWithWatcher();

    QDBusConnection m_bus;
    QString m_serviceName;
    /// The objects on the bus; the adaptors belong to them.
    QObject m_itemObject;
    QObject m_menuObject;
    StatusNotifierItemAdaptor *m_item = nullptr;
    DBusMenuAdaptor *m_menu = nullptr;
    QDBusServiceWatcher m_watcher;
    bool m_published = false;
    QList<TrayListener *> m_listeners;
};
