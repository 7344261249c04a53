#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The desktop's appearance preferences, read from the freedesktop settings portal over D-Bus:
/// `org.freedesktop.appearance` `color-scheme` (1 prefers dark, 2 prefers light) and the desktop's
/// animation switch (`org.gnome.desktop.interface` `enable-animations`). Both follow the portal's
/// `SettingChanged` signal.
///
/// States of the colour scheme: `Unknown` until the portal answers (and for good when there is no portal,
/// or it reports "no preference"); then `Dark` or `Light`. Animations count as enabled until the desktop
/// says otherwise.
class DesktopSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool animationsEnabled READ animationsEnabled NOTIFY animationsEnabledChanged)
    Q_PROPERTY(bool windowShown READ windowShown NOTIFY windowShownChanged)
    Q_PROPERTY(bool motionAllowed READ motionAllowed NOTIFY motionAllowedChanged)

public:
    enum class ColorScheme { Unknown, Dark, Light };

    static DesktopSettings &instance();
    static DesktopSettings *create(class QQmlEngine *, class QJSEngine *);

    /// Asks the portal for the current values and subscribes to its changes. Safe without a session bus.
    void start();

    ColorScheme colorScheme() const { return m_colorScheme; }
    bool animationsEnabled() const { return m_animationsEnabled; }
    /// False while the main window is hidden to the tray or minimised: nothing needs to move then.
    bool windowShown() const { return m_windowShown; }
    /// Animations may run: the desktop allows them and the window is on screen.
    bool motionAllowed() const { return m_animationsEnabled && m_windowShown; }

    // Set by the portal replies, by the window service, and by tests standing in for the desktop.
    void setColorScheme(ColorScheme scheme);
    void setAnimationsEnabled(bool enabled);
    void setWindowShown(bool shown);

    /// The portal's `color-scheme` number as a scheme (anything but 1 or 2 is `Unknown`).
    static ColorScheme schemeFromPortal(uint value);

Q_SIGNALS:
    void colorSchemeChanged();
    void animationsEnabledChanged();
    void windowShownChanged();
    void motionAllowedChanged();

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    DesktopSettings() = default;
    void read(const QString &group, const QString &key);
    void apply(const QString &group, const QString &key, const QVariant &value);

    ColorScheme m_colorScheme = ColorScheme::Unknown;
    bool m_animationsEnabled = true;
    bool m_windowShown = true;
    bool m_started = false;
};
