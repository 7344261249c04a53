/*
 * Holds the colours and scale factors in force and signals when either changes. followThemeCubit()
 * applies the first colour set at once; later mode changes go through animateTo(), whose animation
 * blends m_from into m_to and hands each step to setColors(). That method alone replaces m_colors,
 * then updates the application palette and emits the signal. Window sizes take a separate path
 * through setWindowSize(), without animation.
 */
#include "core/theme/app_theme.h"

#include "core/theme/theme_cubit.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QResource>
#include <QVariantAnimation>

Q_LOGGING_CATEGORY(lcAppTheme, "quorvel.theme.fonts", QtWarningMsg)

namespace {

/// A font file's bytes. A file stored uncompressed in the binary is handed over where it lies, so the
/// font database and FreeType read the mapped binary and keep no copy of their own (the application font
/// loaded by path is read into memory twice: once on loading, again when a face is first used).
QByteArray fontData(const QString &path)
{
    const QResource resource(path);
    // fromRawData() does not copy, so the array is valid only while the resource stays registered.
    // Compressed data cannot be used in place and falls through to QFile, which unpacks it.
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size());
    QFile file(path);
    // A file that cannot be opened yields an empty array; the font database refuses it with a
    // negative id, and loadFonts() logs the path.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

AppTheme &AppTheme::instance()
{
    static AppTheme theme;
    return theme;
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

AppTheme::AppTheme()
    : m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(ThemeChangeMs);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    // The animated value is only the blend factor from 0 to 1; the two colour sets it applies to
    // are in m_from and m_to.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &t) { setColors(m_from.lerp(m_to, t.toDouble())); });
}

void AppTheme::loadFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the work starts, so a font that fails is not retried by a later call and no
    // substitution is added twice.
    loaded = true;
    const char *files[] = {
        "DMSans-Regular.ttf",        "DMSans-Medium.ttf",        "DMSans-SemiBold.ttf",
        "DMSans-Bold.ttf",           "Urbanist-SemiBold.ttf",    "Urbanist-Bold.ttf",
        "Urbanist-ExtraBold.ttf",    "FiraCode-Regular.ttf",     "FiraCode-Medium.ttf",
        "MaterialIcons-Regular.ttf", "NotoColorEmoji-Flags.ttf",
    };
    for (const char *file : files) {
        const QString path = QStringLiteral(":/assets/fonts/") + QLatin1String(file);
        const int id = QFontDatabase::addApplicationFontFromData(fontData(path));
        if (id < 0) {
            qCWarning(lcAppTheme) << "Theme: font not loaded:" << path;
            continue;
        }
        // The DM Sans files name their family after the optical size they were cut at ("DM Sans 9pt").
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            // A request for "DM Sans" finds no family of that exact name when the file calls
            // itself "DM Sans 9pt", so the real name is registered as its substitute.
            // insertSubstitution() appends, which puts these families ahead of the emoji font
            // added after the loop.
            if (family.startsWith(QLatin1String("DM Sans")) && family != QLatin1String("DM Sans"))
                QFont::insertSubstitution(QStringLiteral("DM Sans"), family);
        }
    }
    // Flags and the globe come from the emoji subset whatever family a text asks for.
    for (const char *family : {"DM Sans", "Urbanist", "Fira Code"})
        QFont::insertSubstitution(QLatin1String(family), QStringLiteral("Noto Color Emoji"));
    QFont base(QStringLiteral("DM Sans"));
    base.setPixelSize(14);
    QGuiApplication::setFont(base);
}

void AppTheme::setWindowSize(const QSizeF &size)
{
    // isEmpty() holds when either side is zero or less. Such a size keeps the last factors, since
    // a factor of 0 would collapse every font and gap.
    if (size == m_windowSize || size.isEmpty())
        return;
    m_windowSize = size;
    // A 1300 × 700 window gives m_w = 1.25 and m_h = 1, so gap16 is 20 while r() stays 1 and
    // radiusCard stays 20.
    m_w = size.width() / DesignSize.width();
    m_h = size.height() / DesignSize.height();
    Q_EMIT unitsChanged();
}

void AppTheme::followThemeCubit(ThemeCubit &cubit)
{
    // Only the first cubit is followed; later calls return without connecting or changing colours.
    if (m_following)
        return;
    m_following = true;
    setColorsNow(cubit.isDark() ? ThemeColors::dark() : ThemeColors::light());
    connect(&cubit, &ThemeCubit::isDarkChanged, this,
            [this, &cubit] { animateTo(cubit.isDark() ? ThemeColors::dark() : ThemeColors::light()); });
}

void AppTheme::animateTo(const ThemeColors &target)
{
    // start() does nothing on a running animation, so it is stopped first to begin again from 0.
    // Starting from m_colors rather than the previous target lets a mode change halfway through
    // continue from the blend on screen.
    m_animation->stop();
    m_from = m_colors;
    m_to = target;
    m_animation->start();
}

void AppTheme::setColorsNow(const ThemeColors &target)
{
    // A running animation would otherwise overwrite the target with its next step.
    m_animation->stop();
    setColors(target);
}

void AppTheme::setColors(const ThemeColors &colors)
{
    if (colors == m_colors)
        return;
    m_colors = colors;
    // The cast fails when there is no application object or only a QCoreApplication; the colours
    // then still change, without a palette. The palette is set before the signal, so listeners
    // find both up to date.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setPalette(paletteFor(m_colors));
    Q_EMIT colorsChanged();
}

QPalette AppTheme::paletteFor(const ThemeColors &c)
{
    using ColorMath::withAlpha;
    QPalette p;
    // Buttons take surfaceAlt in a dark set and surface in a light one. During an animation this
    // choice switches at the midpoint, together with the brightness.
    const QColor card = c.isDark() ? c.surfaceAlt : c.surface;
    p.setColor(QPalette::Window, c.pageBackground);
    p.setColor(QPalette::WindowText, c.ink);
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::AlternateBase, c.surfaceAlt);
    p.setColor(QPalette::Text, c.ink);
    p.setColor(QPalette::PlaceholderText, c.inkSubtle);
    p.setColor(QPalette::Button, card);
    p.setColor(QPalette::ButtonText, c.ink);
    p.setColor(QPalette::BrightText, c.onAccent);
    p.setColor(QPalette::Highlight, withAlpha(c.accent, 0.35));
    p.setColor(QPalette::HighlightedText, c.ink);
    p.setColor(QPalette::Link, c.accentText);
    p.setColor(QPalette::ToolTipBase, c.surfaceRaised);
    p.setColor(QPalette::ToolTipText, c.ink);
    p.setColor(QPalette::Light, c.surfaceRaised);
    p.setColor(QPalette::Midlight, c.surfaceAlt);
    p.setColor(QPalette::Mid, c.hairlineStrong);
    p.setColor(QPalette::Dark, c.hairlineStrong);
    p.setColor(QPalette::Shadow, Qt::black);
    // The calls above name no group and so write all groups; these overrides for disabled controls
    // must come after them or they would be lost.
    p.setColor(QPalette::Disabled, QPalette::Text, c.inkSubtle);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.inkSubtle);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.inkSubtle);
    return p;
}
