#pragma once

#include <QList>
#include <QString>

/// One entry of the tray's context menu. An empty key with `separator` set is a separator.
struct TrayMenuItem
{
    QString key;
    QString label;
    bool separator = false;
    bool operator==(const TrayMenuItem &) const = default;
};

/// Receives the tray icon's events.
class TrayListener
{
public:
    virtual ~TrayListener() = default;
    virtual void onTrayIconMouseDown() {}
    virtual void onTrayIconRightMouseDown() {}
    /// A menu entry was chosen; `key` is the entry's key.
    virtual void onTrayMenuItemClick(const QString &key) { Q_UNUSED(key) }
};

/// The desktop's system tray as the program drives it. The product uses `StatusNotifierTray`; tests use a
/// recording double.
class SystemTray
{
public:
    virtual ~SystemTray() = default;
    /// Whether the desktop shows tray icons at all (GNOME without an indicator extension does not).
    virtual bool isAvailable() const = 0;
    /// Shows the icon from the image at `path`.
    virtual void setIcon(const QString &path) = 0;
    virtual void setContextMenu(const QList<TrayMenuItem> &items) = 0;
    /// Opens the context menu at the pointer.
    virtual void popUpContextMenu() = 0;
    /// Removes the icon.
    virtual void destroy() = 0;
    /// Adds `listener` once. It must outlive the tray.
    virtual void addListener(TrayListener *listener) = 0;
};
