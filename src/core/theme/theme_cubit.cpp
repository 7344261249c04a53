/*
 * Holds the theme mode and tells QML when the mode or the resulting look changes. Both the stored
 * name and user toggles go through emitMode, while desktop changes arrive through the
 * constructor's connection. Both paths compare isDark() with m_lastDark, so isDarkChanged fires
 * only when the look really flips.
 */
#include "core/theme/theme_cubit.h"

#include "core/constants/store_keys.h"
#include "core/services/desktop/desktop_settings.h"
#include "core/store/store.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcTheme, "quorvel.theme", QtWarningMsg)

namespace {

// Takes the name by value because the coroutine can outlive its caller. Failures are caught here
// since the caller drops the task and nobody would see the exception.
QCoro::Task<> persistMode(QString name)
{
    try {
        co_await Store::box().put(QString::fromLatin1(StoreKeys::ThemeMode), std::move(name));
    } catch (const std::exception &error) {
        qCWarning(lcTheme) << "Theme: saving the theme mode failed:" << error.what();
    }
}

} // namespace

ThemeCubit &ThemeCubit::instance()
{
    static ThemeCubit cubit(DesktopSettings::instance(), nullptr);
    return cubit;
}

ThemeCubit *ThemeCubit::create(QQmlEngine *, QJSEngine *)
{
    // The instance is a function-local static, so the engine must not take ownership and delete
    // it.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

ThemeCubit::ThemeCubit(DesktopSettings &desktop, QObject *parent)
    : QObject(parent)
    , m_desktop(desktop)
{
    connect(&m_desktop, &DesktopSettings::colorSchemeChanged, this, [this] {
        // In Dark or Light mode isDark() ignores the desktop, so this compares equal and emits
        // nothing.
        const bool dark = isDark();
        if (dark != m_lastDark) {
            m_lastDark = dark;
            Q_EMIT isDarkChanged();
        }
    });
    getThemeMode();
}

bool ThemeCubit::isDark() const
{
    switch (m_mode) {
    case Dark:
        return true;
    case Light:
        return false;
    case System:
        return m_desktop.colorScheme() != DesktopSettings::ColorScheme::Light;
    }
    return true;
}

QString ThemeCubit::modeName(Mode mode)
{
    switch (mode) {
    case System:
        return QStringLiteral("system");
    case Light:
        return QStringLiteral("light");
    case Dark:
        return QStringLiteral("dark");
    }
    return QStringLiteral("dark");
}

void ThemeCubit::getThemeMode()
{
    if (!Store::isOpen())
        return;
    const StoreValue *stored = Store::box().get(QString::fromLatin1(StoreKeys::ThemeMode));
    const QString *name = stored ? stored->text() : nullptr;
    if (!name)
        return;
    // Matching against modeName keeps reading and writing on the same spellings. Nothing is
    // written back here.
    for (Mode mode : {System, Light, Dark}) {
        if (*name == modeName(mode)) {
            emitMode(mode);
            return;
        }
    }
}

void ThemeCubit::changeTheme()
{
    if (m_mode == Dark)
        setLight();
    else
        setDark();
    saveThemeMode();
}

void ThemeCubit::setDark() { emitMode(Dark); }

void ThemeCubit::setLight() { emitMode(Light); }

void ThemeCubit::saveThemeMode()
{
    if (!Store::isOpen())
        return;
    [[maybe_unused]] auto task = persistMode(modeName(m_mode));
}

void ThemeCubit::emitMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
    // Stored "system" on a light desktop turns Dark into System and true into false, so both
    // signals fire; on a dark desktop only modeChanged does.
    const bool dark = isDark();
    if (dark != m_lastDark) {
        m_lastDark = dark;
        Q_EMIT isDarkChanged();
    }
}
