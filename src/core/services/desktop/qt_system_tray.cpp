#include "core/services/desktop/qt_system_tray.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

QtSystemTray::QtSystemTray(QObject *parent)
    : QObject(parent)
{
}

QtSystemTray::~QtSystemTray() = default;

bool QtSystemTray::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

QSystemTrayIcon *QtSystemTray::icon()
{
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    for (TrayListener *listener : m_listeners) {
                        if (reason == QSystemTrayIcon::Trigger)
                            listener->onTrayIconMouseDown();
                        else if (reason == QSystemTrayIcon::Context)
                            listener->onTrayIconRightMouseDown();
                    }
                });
    }
    return m_icon.get();
}

void QtSystemTray::setIcon(const QString &path)
{
    // An installed package puts the tray mark into the icon theme, where the tray host can take the
    // size and scale it needs; `path` is the built-in picture for a client run from its build tree.
    icon()->setIcon(QIcon::fromTheme(QStringLiteral("com.kestrune.quorvel-tray"), QIcon(path)));
    icon()->show();
}

void QtSystemTray::setContextMenu(const QList<TrayMenuItem> &items)
{
    m_menu = std::make_unique<QMenu>();
    for (const TrayMenuItem &item : items) {
        if (item.separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(item.label);
        const QString key = item.key;
        connect(action, &QAction::triggered, this, [this, key] {
            for (TrayListener *listener : m_listeners)
                listener->onTrayMenuItemClick(key);
        });
    }
    icon()->setContextMenu(m_menu.get());
}

void QtSystemTray::popUpContextMenu()
{
    // The desktop opens the menu by itself on a right click where it can; this covers the rest.
    if (m_menu && !m_menu->isVisible())
        m_menu->popup(QCursor::pos());
}

void QtSystemTray::destroy()
{
    if (m_icon)
        m_icon->hide();
    m_icon.reset();
    m_menu.reset();
}

void QtSystemTray::addListener(TrayListener *listener)
{
    if (!m_listeners.contains(listener))
        m_listeners.append(listener);
}
