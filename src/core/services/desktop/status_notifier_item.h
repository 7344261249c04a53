#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

/// One picture of an icon as StatusNotifierItem sends it, `(iiay)`: ARGB32 pixels in network byte order.
struct SniIconPixmap
{
    int width = 0;
    int height = 0;
    QByteArray pixels;

    static SniIconPixmap fromImage(const QImage &image);
};
using SniIconPixmaps = QList<SniIconPixmap>;

/// The tool tip, `(sa(iiay)ss)`: icon name, pictures, title, description.
struct SniToolTip
{
    QString iconName;
    SniIconPixmaps pixmaps;
    QString title;
    QString description;
};

QDBusArgument &operator<<(QDBusArgument &argument, const SniIconPixmap &pixmap);
const QDBusArgument &operator>>(const QDBusArgument &argument, SniIconPixmap &pixmap);
QDBusArgument &operator<<(QDBusArgument &argument, const SniToolTip &toolTip);
const QDBusArgument &operator>>(const QDBusArgument &argument, SniToolTip &toolTip);

Q_DECLARE_METATYPE(SniIconPixmap)
Q_DECLARE_METATYPE(SniToolTip)

/// What the item shows and where its menu is; set by the tray before the item is registered.
struct SniAppearance
{
    QString id;
    QString title;
    /// A name from the icon theme, or empty where the theme has none: the host then draws `pixmaps`.
    QString iconName;
    SniIconPixmaps pixmaps;
    QDBusObjectPath menu;
    /// Called for a left click, and for a right click on a host that shows no menu of its own.
    std::function<void()> activate;
    std::function<void()> contextMenu;
};

/// The `org.kde.StatusNotifierItem` interface of the tray's item object, the one tray icon protocol of
/// KDE Plasma, GNOME's AppIndicator extension, Xfce, Cinnamon, MATE, LXQt and Budgie. The host reads the
/// properties, draws the icon, shows the exported menu itself on a right click, and calls back:
/// `Activate` (a left click) and `ContextMenu` (a right click on a host that shows no menu of its own)
/// reach the appearance's callbacks; `SecondaryActivate` (a middle click) and `Scroll` do nothing.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ empty)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(SniIconPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(SniIconPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(SniIconPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    /// `parent` is the object registered on the bus at the item's path.
    StatusNotifierItemAdaptor(QObject *parent, SniAppearance appearance);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_appearance.id; }
    QString title() const { return m_appearance.title; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString empty() const { return {}; }
    QString iconName() const { return m_appearance.iconName; }
    SniIconPixmaps iconPixmap() const { return m_appearance.pixmaps; }
    SniIconPixmaps noPixmaps() const { return {}; }
    SniToolTip toolTip() const { return {QString(), {}, m_appearance.title, QString()}; }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return m_appearance.menu; }

public Q_SLOTS:
    void Activate(int x, int y);
    void ContextMenu(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString &orientation);

Q_SIGNALS:
    // The interface's change notices; the item never changes once registered, so they stay quiet.
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString &status);

private:
    SniAppearance m_appearance;
};
