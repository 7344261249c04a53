#pragma once

#include "core/theme/theme_colors.h"

#include <QObject>
#include <QPalette>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QVariantAnimation;
class ThemeCubit;

/// The look in force: the colour set (animated over 200 ms, linearly, when the theme mode changes),
/// the adaptive units and the spacing constants. One instance for the process; QML reads it as
/// `AppTheme`.
///
/// Adaptive units against the 1040 × 700 design size: `w` scales with the window width, `h` with its
/// height, `sp` (font sizes) with the width, and `r` with the smaller of the two factors.
class AppTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ThemeColors colors READ colors NOTIFY colorsChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY colorsChanged)
    Q_PROPERTY(qreal w READ w NOTIFY unitsChanged)
    Q_PROPERTY(qreal h READ h NOTIFY unitsChanged)
    Q_PROPERTY(qreal sp READ sp NOTIFY unitsChanged)
    Q_PROPERTY(qreal r READ r NOTIFY unitsChanged)
    Q_PROPERTY(qreal gap2 READ gap2 NOTIFY unitsChanged)
    Q_PROPERTY(qreal gap4 READ gap4 NOTIFY unitsChanged)
    Q_PROPERTY(qreal gap6 READ gap6 NOTIFY unitsChanged)
    Q_PROPERTY(qreal gap8 READ gap8 NOTIFY unitsChanged)
    Q_PROPERTY(qreal gap10 READ gap10 NOTIFY unitsChanged)
    Q_PROPERTY(qreal gap12 READ gap12 NOTIFY unitsChanged)
    Q_PROPERTY(qreal gap14 READ gap14 NOTIFY unitsChanged)
    Q_PROPERTY(qreal gap16 READ gap16 NOTIFY unitsChanged)
    Q_PROPERTY(qreal gap20 READ gap20 NOTIFY unitsChanged)
    Q_PROPERTY(qreal gap24 READ gap24 NOTIFY unitsChanged)
    Q_PROPERTY(qreal gap28 READ gap28 NOTIFY unitsChanged)
    Q_PROPERTY(qreal paddingH16 READ gap16 NOTIFY unitsChanged)
    Q_PROPERTY(qreal padding16 READ gap16 NOTIFY unitsChanged)
    Q_PROPERTY(qreal padding24 READ gap24 NOTIFY unitsChanged)
    Q_PROPERTY(qreal radiusCard READ radiusCard NOTIFY unitsChanged)
    Q_PROPERTY(qreal radiusTile READ radiusTile NOTIFY unitsChanged)
    Q_PROPERTY(QSizeF windowSize READ windowSize WRITE setWindowSize NOTIFY unitsChanged)

public:
    static constexpr QSizeF DesignSize{1040, 700};
    static constexpr int ThemeChangeMs = 200;

    static AppTheme &instance();
    static AppTheme *create(class QQmlEngine *, class QJSEngine *);

    /// Adds the shipped font families from the resources and makes "DM Sans" the default family.
    /// Idempotent; needs a QGuiApplication.
    static void loadFonts();

    const ThemeColors &colors() const { return m_colors; }
    bool isDark() const { return m_colors.isDark(); }

    qreal w() const { return m_w; }
    qreal h() const { return m_h; }
    qreal sp() const { return m_w; }
    qreal r() const { return std::min(m_w, m_h); }
    qreal gap2() const { return 2 * m_w; }
    qreal gap4() const { return 4 * m_w; }
    qreal gap6() const { return 6 * m_w; }
    qreal gap8() const { return 8 * m_w; }
    qreal gap10() const { return 10 * m_w; }
    qreal gap12() const { return 12 * m_w; }
    qreal gap14() const { return 14 * m_w; }
    qreal gap16() const { return 16 * m_w; }
    qreal gap20() const { return 20 * m_w; }
    qreal gap24() const { return 24 * m_w; }
    qreal gap28() const { return 28 * m_w; }
    qreal radiusCard() const { return 20 * r(); }
    qreal radiusTile() const { return 16 * r(); }

    QSizeF windowSize() const { return m_windowSize; }
    void setWindowSize(const QSizeF &size);

    /// Follows `cubit` (not owned; it must outlive the theme): animates to the set of the mode in force.
    /// The first call jumps straight to it (no animation before anything is on screen).
    void followThemeCubit(ThemeCubit &cubit);
    /// Jumps to `target` without animating (tests, gallery).
    void setColorsNow(const ThemeColors &target);

    /// Colour helpers for QML: `a` blended towards `b` by `t`; `color` at `alpha` (0–1); `top` over `base`.
    Q_INVOKABLE static QColor mix(const QColor &a, const QColor &b, qreal t)
    {
        return ColorMath::lerp(a, b, t);
    }
    Q_INVOKABLE static QColor alpha(const QColor &color, qreal alpha)
    {
        return ColorMath::withAlpha(color, alpha);
    }
    Q_INVOKABLE static QColor over(const QColor &top, const QColor &base)
    {
        return ColorMath::over(top, base);
    }

    /// The Qt Quick Controls palette built from a colour set (Basic style, restyled).
    static QPalette paletteFor(const ThemeColors &colors);

Q_SIGNALS:
    void colorsChanged();
    void unitsChanged();

private:
    AppTheme();
    void animateTo(const ThemeColors &target);
    void setColors(const ThemeColors &colors);

    ThemeColors m_colors = ThemeColors::dark();
    ThemeColors m_from;
    ThemeColors m_to;
    QVariantAnimation *m_animation = nullptr;
    QSizeF m_windowSize = DesignSize;
    qreal m_w = 1.0;
    qreal m_h = 1.0;
    bool m_following = false;
};
