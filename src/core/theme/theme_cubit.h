#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class DesktopSettings;

/// The chosen theme mode and its persistence under the store key "themeMode".
///
/// States: `Dark` (the initial state), `Light`, and `System`, which only comes from the store and then
/// follows the desktop's colour scheme (`DesktopSettings`; dark when the desktop does not say) until the
/// user toggles. `isDark` is the look in force for the current mode.
class ThemeCubit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(bool isDark READ isDark NOTIFY isDarkChanged)

public:
    enum Mode { System, Light, Dark };
    Q_ENUM(Mode)

    /// Created on first use: dark, then the stored mode is read at once (`getThemeMode`).
    static ThemeCubit &instance();
    static ThemeCubit *create(class QQmlEngine *, class QJSEngine *);

    /// A cubit of its own (tests): dark, then the stored mode, read at once; `System` follows `desktop`'s
    /// colour scheme (not owned; it must outlive the cubit). Not default-constructible on purpose: Qt 6.4
    /// builds its own copy of a default-constructible singleton type instead of asking `create`, and QML
    /// must see the process's one.
    ThemeCubit(DesktopSettings &desktop, QObject *parent);

    Mode mode() const { return m_mode; }
    bool isDark() const;

    /// Reads "themeMode" and switches to the mode it names ("system", "light" or "dark"); any other
    /// value, or none, leaves the mode as it is.
    void getThemeMode();
    /// Dark → light; light or system → dark; then stores the choice.
    Q_INVOKABLE void changeTheme();
    void setDark();
    void setLight();
    /// Writes the current mode's name under "themeMode" without waiting for the disk; a failed write is
    /// logged and the mode stays in force for this run.
    void saveThemeMode();

    static QString modeName(Mode mode);

Q_SIGNALS:
    void modeChanged();
    void isDarkChanged();

private:
    void emitMode(Mode mode);

    DesktopSettings &m_desktop;
    Mode m_mode = Dark;
    bool m_lastDark = true;
};
