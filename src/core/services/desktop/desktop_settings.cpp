/*
 * Follows the desktop's colour scheme and animation preference through the settings portal and
 * tracks whether the window is shown. Initial reads and later change signals meet in apply(),
 * which unwraps the value and passes it to a setter. Setters ignore a value equal to the current
 * one, so change signals mean a real change. A missing bus or a failed read leaves the present
 * values in place.
 */
#include "core/services/desktop/desktop_settings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcDesktopSettings, "quorvel.desktop.settings", QtWarningMsg)

namespace {
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString AppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString ColorSchemeKey = QStringLiteral("color-scheme");
const QString InterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString AnimationsKey = QStringLiteral("enable-animations");

// The portal wraps each value in one (sometimes two) variants.
QVariant unwrap(QVariant value)
{
    // Stops at the first value that is not a variant: a 1 wrapped twice comes out after two
    // rounds. The limit of three bounds the work on deeper nesting.
    for (int i = 0; i < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++i)
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

DesktopSettings &DesktopSettings::instance()
{
    static DesktopSettings settings;
    return settings;
}

DesktopSettings *DesktopSettings::create(QQmlEngine *, QJSEngine *)
{
    // The object is a function-local static, so the QML engine must not take ownership and delete
    // it.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void DesktopSettings::start()
{
    // A second run would connect to the signal again and repeat the reads.
    if (m_started)
        return;
    m_started = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcDesktopSettings) << "Desktop settings: no session bus, using the defaults";
        return;
    }
    // Subscribing before reading means a change made between the two steps is still reported.
    bus.connect(PortalService, PortalPath, SettingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(AppearanceGroup, ColorSchemeKey);
    read(InterfaceGroup, AnimationsKey);
}

void DesktopSettings::read(const QString &group, const QString &key)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(PortalService, PortalPath, SettingsInterface, QStringLiteral("Read"));
    call << group << key;
    // The call is asynchronous with a limit of 2000 ms, so a slow portal does not block the
    // caller. The watcher's parent is this object, which cleans it up if no answer has come by
    // then.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        // Deferred because the watcher is still emitting its signal; the reply is read from it
        // just below.
        watcher->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (reply.isError()) {
            qCInfo(lcDesktopSettings) << "Desktop settings: portal gave no" << key << reply.error().message();
            return;
        }
        apply(group, key, reply.value().variant());
    });
}

void DesktopSettings::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    apply(group, key, value.variant());
}

void DesktopSettings::apply(const QString &group, const QString &key, const QVariant &raw)
{
    const QVariant value = unwrap(raw);
    // A value that is not a number converts to 0 and so gives Unknown. The animation branch checks
    // for a real bool instead, as toBool() would turn an unusable value into false and switch
    // animations off.
    if (group == AppearanceGroup && key == ColorSchemeKey)
        setColorScheme(schemeFromPortal(value.toUInt()));
    else if (group == InterfaceGroup && key == AnimationsKey
             && value.metaType() == QMetaType::fromType<bool>())
        setAnimationsEnabled(value.toBool());
}

DesktopSettings::ColorScheme DesktopSettings::schemeFromPortal(uint value)
{
    switch (value) {
    case 1:
        return ColorScheme::Dark;
    case 2:
        return ColorScheme::Light;
    // Covers 0, the portal's "no preference", and any value not known here.
    default:
        return ColorScheme::Unknown;
    }
}

void DesktopSettings::setColorScheme(ColorScheme scheme)
{
    if (scheme == m_colorScheme)
        return;
    m_colorScheme = scheme;
    Q_EMIT colorSchemeChanged();
}

void DesktopSettings::setAnimationsEnabled(bool enabled)
{
    if (enabled == m_animationsEnabled)
        return;
    // motionAllowed() is sampled on both sides of the assignment, so its signal fires only when
    // the combined answer flips, not on each change of one input.
    const bool before = motionAllowed();
    m_animationsEnabled = enabled;
    Q_EMIT animationsEnabledChanged();
    if (before != motionAllowed())
        Q_EMIT motionAllowedChanged();
}

void DesktopSettings::setWindowShown(bool shown)
{
    if (shown == m_windowShown)
        return;
    const bool before = motionAllowed();
    // Stored before any signal goes out, so a handler that reads the properties sees the new
    // state.
    m_windowShown = shown;
    Q_EMIT windowShownChanged();
    if (before != motionAllowed())
        Q_EMIT motionAllowedChanged();
}
