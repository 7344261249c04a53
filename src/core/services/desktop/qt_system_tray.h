#pragma once

#include "core/services/desktop/system_tray.h"

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

/// `SystemTray` over `QSystemTrayIcon` and a `QMenu`. The icon and the menu are created on first use.
class QtSystemTray : public QObject, public SystemTray
{
    Q_OBJECT

public:
    explicit QtSystemTray(QObject *parent = nullptr);
    ~QtSystemTray() override;

    bool isAvailable() const override;
    void setIcon(const QString &path) override;
    void setContextMenu(const QList<TrayMenuItem> &items) override;
    void popUpContextMenu() override;
    void destroy() override;
    void addListener(TrayListener *listener) override;

private:
    QSystemTrayIcon *icon();

    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
    QList<TrayListener *> m_listeners;
};
