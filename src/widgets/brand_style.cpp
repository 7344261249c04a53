/*
 * Looks up the metrics and colours of pills and chips from plain integers and the theme, keeping
 * no state; a number outside the enums takes the default branch of its switch, which gives Md,
 * Primary or Accent.
 */
#include "widgets/brand_style.h"

#include <QVariant>

BrandStyle::BrandStyle(QObject *parent)
    : QObject(parent)
{
}

PillMetrics BrandStyle::pillMetrics(int size)
{
    // The values follow the field order of PillMetrics. Each height equals the badge plus its side
    // padding twice: Sm gives 28 + 2 × 4 = 36.
    switch (size) {
    case PillSize::Sm:
        return {36, 10, 13, 16, 4, 28, 12};
    case PillSize::Lg:
        return {52, 12, 15, 24, 8, 36, 15};
    case PillSize::Md:
    default:
        return {44, 12, 14, 20, 6, 32, 14};
    }
}

PillLook BrandStyle::pillLook(int variant, bool hot, const ThemeColors &c)
{
    using ColorMath::over;
    using ColorMath::withAlpha;
    const QColor hotWhite = withAlpha(Qt::white, 0.06);
    const QColor hotBorder = hot ? withAlpha(c.accent, 0.6) : c.hairlineStrong;
    switch (variant) {
    case PillVariant::Secondary:
        return {
            c.isDark() ? c.surfaceAlt : c.surface, c.ink, hotBorder, c.hairline, c.accent, c.onAccent, {}};
    // The last field is set whether hot or not, so this badge has a border; the {} of the other
    // variants is an invalid colour and makes hasBadgeBorder false.
    case PillVariant::Outline:
        return {Qt::transparent,
                c.ink,
                hotBorder,
                Qt::transparent,
                Qt::transparent,
                hot ? c.accentText : c.ink,
                hot ? c.accent : c.hairlineStrong};
    case PillVariant::Danger:
        // The border stays transparent here, so hot shows in the fill, through white at alpha
        // 0.06.
        return {hot ? over(hotWhite, c.danger) : c.danger,
                c.onAccent,
                Qt::transparent,
                c.hairlineStrong,
                c.onAccent,
                c.danger,
                {}};
    case PillVariant::Primary:
    default:
        return {hot ? over(hotWhite, c.accent) : c.accent,
                c.onAccent,
                Qt::transparent,
                c.hairlineStrong,
                c.onAccent,
                c.accent,
                {}};
    }
}

bool BrandStyle::pillRing(int size, const QVariant &ring)
{
    // An undefined or null from QML counts as not given; an explicit false wins even for Lg.
    if (ring.isValid() && !ring.isNull())
        return ring.toBool();
    return size == PillSize::Lg;
}

ChipLook BrandStyle::chipLook(int tone, const ThemeColors &c)
{
    switch (tone) {
    case ChipTone::Solid:
        return {c.accent, c.onAccent, {}};
    case ChipTone::Warn:
        return {c.warnTint, c.warn, {}};
    case ChipTone::Danger:
        return {c.dangerTint, c.danger, {}};
    case ChipTone::Neutral:
        return {Qt::transparent, c.inkMuted, c.hairline};
    case ChipTone::Accent:
    default:
        return {c.accentTint, c.accentText, {}};
    }
}
