/*
 * Supplies the two built-in colour sets and the arithmetic for blending and layering colours.
 * dark() and light() each build their set on first use and then return the same constant object.
 * The set-level lerp() applies ColorMath::lerp() role by role, and AppTheme calls it for each step
 * of a mode change. The ColorMath functions keep no state and return new colours.
 */
#include "core/theme/theme_colors.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

// fromRgba() keeps the alpha byte, which the QColor(QRgb) constructor ignores. 0x14FFFFFF is thus
// white at 20/255, about 8 % opacity, and not solid white.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

ThemeColors makeDark()
{
    // Every role has to be assigned here and in makeLight(): a default QColor is invalid, and a
    // blend would read it as opaque black.
    ThemeColors c;
    c.brightness = ThemeColors::Brightness::Dark;
    c.pageBackground = argb(0xFF0A0B0A);
    c.surface = argb(0xFF0E120D);
    c.surfaceAlt = argb(0xFF151A14);
    c.surfaceRaised = argb(0xFF1C231B);
    c.ink = argb(0xFFF2F4F0);
    c.inkMuted = argb(0xFFB8BEB5);
    c.inkSubtle = argb(0xFF858C84);
    c.hairline = argb(0x14FFFFFF);
    c.hairlineStrong = argb(0x29FFFFFF);
    c.accent = argb(0xFF8FE05A);
    c.onAccent = argb(0xFF0B0F0A);
    c.accentText = argb(0xFFA6EC76);
    c.accentSecond = argb(0xFFD3EEB4);
    // The tint, border and glow repeat the accent's RGB with their own alpha: 0x1F is about 12 %,
    // 0x8C about 55 %, 0x38 about 22 %. A new accent value has to be carried into all three by
    // hand.
    c.accentTint = argb(0x1F8FE05A);
    c.accentBorder = argb(0x8C8FE05A);
    c.accentGlow = argb(0x388FE05A);
    c.accentDeep = argb(0xFF2B4A20);
    c.headlineTop = argb(0xFFFFFFFF);
    c.headlineBottom = argb(0xFFC9CEC6);
    c.coreTop = argb(0xFF2A322A);
    c.coreBottom = argb(0xFF1A201A);
    c.danger = argb(0xFFF87171);
    c.dangerTint = argb(0x1FF87171);
    c.warn = argb(0xFFF5C76B);
    c.warnTint = argb(0x1FF5C76B);
    return c;
}

ThemeColors makeLight()
{
    ThemeColors c;
    c.brightness = ThemeColors::Brightness::Light;
    c.pageBackground = argb(0xFFF4F6F0);
    c.surface = argb(0xFFFFFFFF);
    c.surfaceAlt = argb(0xFFEAEEE4);
    c.surfaceRaised = argb(0xFFDFE5D8);
    c.ink = argb(0xFF0D120C);
    c.inkMuted = argb(0xFF4B534A);
    // One step darker in each channel than first drawn (#6B746A, 4.45:1 on the page), so hints read at
    // 4.5:1; the difference does not show.
    c.inkSubtle = argb(0xFF6A7369);
    c.hairline = argb(0x170D120C);
    c.hairlineStrong = argb(0x2E0D120C);
    c.accent = argb(0xFF8FE05A);
    c.onAccent = argb(0xFF0B0F0A);
    c.accentText = argb(0xFF2F7A1E);
    c.accentSecond = argb(0xFF4F9A2F);
    // Here the tint and border repeat the RGB of accentSecond, unlike in the dark set, while the
    // glow still follows accent.
    c.accentTint = argb(0x1F4F9A2F);
    c.accentBorder = argb(0x8C4F9A2F);
    c.accentGlow = argb(0x598FE05A);
    c.accentDeep = argb(0xFFA9D58D);
    c.headlineTop = argb(0xFF0D120C);
    c.headlineBottom = argb(0xFF3A423A);
    c.coreTop = argb(0xFF3A423A);
    c.coreBottom = argb(0xFF262C26);
    c.danger = argb(0xFFD14343);
    c.dangerTint = argb(0x1FD14343);
    c.warn = argb(0xFFB7791F);
    c.warnTint = argb(0x1FB7791F);
    return c;
}

} // namespace

const ThemeColors &ThemeColors::dark()
{
    static const ThemeColors set = makeDark();
    return set;
}

const ThemeColors &ThemeColors::light()
{
    static const ThemeColors set = makeLight();
    return set;
}

ThemeColors ThemeColors::lerp(const ThemeColors &other, double t) const
{
    using ColorMath::lerp;
    // The using-declaration above makes the plain name lerp mean the ColorMath function; otherwise
    // it would find the two members, which take different arguments. A role left out below would
    // stay invalid even after the animation ends, because the last step at t = 1 is also a result
    // of this method.
    ThemeColors r;
    // Brightness has no value in between, so isDark() flips once, halfway through the linear
    // animation.
    r.brightness = t >= 0.5 ? other.brightness : brightness;
    r.pageBackground = lerp(pageBackground, other.pageBackground, t);
    r.surface = lerp(surface, other.surface, t);
    r.surfaceAlt = lerp(surfaceAlt, other.surfaceAlt, t);
    r.surfaceRaised = lerp(surfaceRaised, other.surfaceRaised, t);
    r.ink = lerp(ink, other.ink, t);
    r.inkMuted = lerp(inkMuted, other.inkMuted, t);
    r.inkSubtle = lerp(inkSubtle, other.inkSubtle, t);
    r.hairline = lerp(hairline, other.hairline, t);
    r.hairlineStrong = lerp(hairlineStrong, other.hairlineStrong, t);
    r.accent = lerp(accent, other.accent, t);
    r.onAccent = lerp(onAccent, other.onAccent, t);
    r.accentText = lerp(accentText, other.accentText, t);
    r.accentSecond = lerp(accentSecond, other.accentSecond, t);
    r.accentTint = lerp(accentTint, other.accentTint, t);
    r.accentBorder = lerp(accentBorder, other.accentBorder, t);
    r.accentGlow = lerp(accentGlow, other.accentGlow, t);
    r.accentDeep = lerp(accentDeep, other.accentDeep, t);
    r.headlineTop = lerp(headlineTop, other.headlineTop, t);
    r.headlineBottom = lerp(headlineBottom, other.headlineBottom, t);
    r.coreTop = lerp(coreTop, other.coreTop, t);
    r.coreBottom = lerp(coreBottom, other.coreBottom, t);
    r.danger = lerp(danger, other.danger, t);
    r.dangerTint = lerp(dangerTint, other.dangerTint, t);
    r.warn = lerp(warn, other.warn, t);
    r.warnTint = lerp(warnTint, other.warnTint, t);
    return r;
}

ThemeColors ThemeColors::lerp(const QVariant &other, double t) const
{
    // canConvert() also accepts types that have a registered conversion, so the exact type is
    // compared as well. An empty variant fails the first test.
    if (!other.canConvert<ThemeColors>() || other.metaType() != QMetaType::fromType<ThemeColors>())
        return *this;
    return lerp(other.value<ThemeColors>(), t);
}

namespace ColorMath {

QColor lerp(const QColor &a, const QColor &b, double t)
{
    // Going from 242 to 13 at t = 0.5 gives 127.5, which rounds to 128. The clamp keeps a channel
    // within 0–255 when t lies outside 0–1.
    auto mix = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
    // Blending works on 8-bit channels, so t = 0 and t = 1 give back the exact 8-bit values of a
    // and b.
    const QRgb p = a.rgba();
    const QRgb q = b.rgba();
    return QColor(mix(qRed(p), qRed(q)), mix(qGreen(p), qGreen(q)), mix(qBlue(p), qBlue(q)),
                  mix(qAlpha(p), qAlpha(q)));
}

QColor withAlpha(const QColor &color, double alpha)
{
    QColor c = color;
    // The clamp lets scaleAlpha() pass on a product above 1, which ends as fully opaque.
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QColor scaleAlpha(const QColor &color, double factor) { return withAlpha(color, color.alphaF() * factor); }

QColor over(const QColor &top, const QColor &base)
{
    // White at alpha 20/255 over a red value of 14 gives 20 + 14 × 235/255, about 33. The result
    // takes its alpha from base, so an opaque base stays opaque.
    const double a = top.alphaF();
    auto mix = [a](double s, double d) { return s * a + d * (1.0 - a); };
    return QColor::fromRgbF(float(mix(top.redF(), base.redF())), float(mix(top.greenF(), base.greenF())),
                            float(mix(top.blueF(), base.blueF())), base.alphaF());
}

} // namespace ColorMath
