/*
 * Text styles are computed on each read from the theme's current font unit and colours, so a style
 * already handed out keeps the values it was built with. The getters in the header go through
 * display() or body(), which scale the design size by sp(), build the font with makeFont() and
 * fill in colour and line height. The theme's two change signals are passed on as changed(), which
 * makes QML bindings read the styles again.
 */
#include "core/theme/app_text_styles.h"

#include "core/theme/app_theme.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QScreen>

#include <cmath>

TextStyle TextStyle::withColor(const QColor &c) const
{
    TextStyle s = *this;
    s.color = c;
    return s;
}

void TextStyle::setFontSize(QFont &font, qreal pixels)
{
    // Qt rejects font sizes of zero or less, so smaller input is raised to one pixel.
    pixels = std::max<qreal>(1, pixels);
    if (pixels == std::round(pixels)) {
        font.setPixelSize(int(pixels));
        return;
    }
    // Qt turns a point size into pixels at the primary screen's logical resolution, a whole number.
    int dpi = 100;
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        dpi = 96;
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        dpi = qRound(screen->logicalDotsPerInchY());
    // At 96 dpi, 12.5 pixels become 12.5 × 72 / 96 = 9.375 points, which Qt turns back into 9.375
    // × 96 / 72 = 12.5 pixels. A dpi other than the one Qt uses would shift every fractional size.
    font.setPointSizeF(pixels * 72.0 / dpi);
}

TextStyle TextStyle::withLetterSpacing(qreal pixels) const
{
    TextStyle s = *this;
    s.font.setLetterSpacing(QFont::AbsoluteSpacing, pixels);
    return s;
}

TextStyle TextStyle::withSize(qreal newSize) const
{
    TextStyle s = *this;
    // Spacing is kept in proportion to the size: −0.8 at 40 pixels is −0.02 per pixel, so
    // withSize(20) gives −0.4. The new size is taken as already scaled; sp() is not applied again.
    const qreal spacingPerPx = size > 0 ? font.letterSpacing() / size : 0;
    s.size = newSize;
    setFontSize(s.font, newSize);
    if (font.letterSpacingType() == QFont::AbsoluteSpacing && spacingPerPx != 0)
        s.font.setLetterSpacing(QFont::AbsoluteSpacing, spacingPerPx * newSize);
    return s;
}

TextStyle TextStyle::withWeight(int weight) const
{
    TextStyle s = *this;
    s.font.setWeight(QFont::Weight(weight));
    return s;
}

AppTextStyles &AppTextStyles::instance()
{
    // The theme is constructed first and so destroyed last, which keeps the m_theme reference
    // valid for the whole life of the styles.
    static AppTextStyles styles(AppTheme::instance());
    return styles;
}

AppTextStyles *AppTextStyles::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would own the singleton and try to delete an object with static
    // storage.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

AppTextStyles::AppTextStyles(AppTheme &theme)
    : m_theme(theme)
{
    connect(&m_theme, &AppTheme::colorsChanged, this, &AppTextStyles::changed);
    connect(&m_theme, &AppTheme::unitsChanged, this, &AppTextStyles::changed);
}

QColor AppTextStyles::ink() const { return m_theme.colors().ink; }

QColor AppTextStyles::inkMuted() const { return m_theme.colors().inkMuted; }

QFont AppTextStyles::makeFont(const QString &family, qreal pixelSize, int weight, qreal letterSpacing)
{
    QFont font(family);
    TextStyle::setFontSize(font, pixelSize);
    font.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

TextStyle AppTextStyles::display(qreal size, int weight, qreal height) const
{
    const qreal px = size * m_theme.sp();
    TextStyle s;
    s.size = px;
    // With sp() at 1.5, a design size of 40 gives 60 pixels and a letter spacing of −1.2.
    s.font = makeFont(QStringLiteral("Urbanist"), px, weight, -0.02 * px);
    s.color = ink();
    s.lineHeight = height;
    return s;
}

TextStyle AppTextStyles::body(qreal size, const QColor &color, qreal height, int weight) const
{
    const qreal px = size * m_theme.sp();
    TextStyle s;
    s.size = px;
    s.font = makeFont(QStringLiteral("DM Sans"), px, weight);
    s.color = color;
    s.lineHeight = height;
    return s;
}

TextStyle AppTextStyles::eyebrow() const
{
    const qreal px = 11 * m_theme.sp();
    TextStyle s;
    s.size = px;
    s.font = makeFont(QStringLiteral("DM Sans"), px, 600, 0.12 * px);
    s.color = m_theme.colors().inkSubtle;
    s.lineHeight = 1.2;
    return s;
}

TextStyle AppTextStyles::mono() const
{
    const qreal px = 14 * m_theme.sp();
    TextStyle s;
    s.size = px;
    s.font = makeFont(QStringLiteral("Fira Code"), px, 400);
    s.color = ink();
    s.lineHeight = 1.5;
    return s;
}

TextStyle AppTextStyles::monoDisplay() const
{
    // Fira Code's figures are tabular by design, which is what the style asks for.
    const qreal px = 34 * m_theme.sp();
    TextStyle s;
    s.size = px;
    s.font = makeFont(QStringLiteral("Fira Code"), px, 500, -0.01 * px);
    s.color = ink();
    s.lineHeight = 1.1;
    return s;
}
