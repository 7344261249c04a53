#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The named colour roles of one look (dark or light). A plain value: two sets are equal when every
/// field is. QML reads it as `AppTheme.colors.<role>`.
class ThemeColors
{
    Q_GADGET
    QML_VALUE_TYPE(themeColors)
    QML_UNCREATABLE("Theme colours come from AppTheme.colors")
    Q_PROPERTY(bool dark READ isDark CONSTANT)
    Q_PROPERTY(QColor pageBackground MEMBER pageBackground CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor surfaceAlt MEMBER surfaceAlt CONSTANT)
    Q_PROPERTY(QColor surfaceRaised MEMBER surfaceRaised CONSTANT)
    Q_PROPERTY(QColor ink MEMBER ink CONSTANT)
    Q_PROPERTY(QColor inkMuted MEMBER inkMuted CONSTANT)
    Q_PROPERTY(QColor inkSubtle MEMBER inkSubtle CONSTANT)
    Q_PROPERTY(QColor hairline MEMBER hairline CONSTANT)
    Q_PROPERTY(QColor hairlineStrong MEMBER hairlineStrong CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor onAccent MEMBER onAccent CONSTANT)
    Q_PROPERTY(QColor accentText MEMBER accentText CONSTANT)
    Q_PROPERTY(QColor accentSecond MEMBER accentSecond CONSTANT)
    Q_PROPERTY(QColor accentTint MEMBER accentTint CONSTANT)
    Q_PROPERTY(QColor accentBorder MEMBER accentBorder CONSTANT)
    Q_PROPERTY(QColor accentGlow MEMBER accentGlow CONSTANT)
    Q_PROPERTY(QColor accentDeep MEMBER accentDeep CONSTANT)
    Q_PROPERTY(QColor headlineTop MEMBER headlineTop CONSTANT)
    Q_PROPERTY(QColor headlineBottom MEMBER headlineBottom CONSTANT)
    Q_PROPERTY(QColor coreTop MEMBER coreTop CONSTANT)
    Q_PROPERTY(QColor coreBottom MEMBER coreBottom CONSTANT)
    Q_PROPERTY(QColor danger MEMBER danger CONSTANT)
    Q_PROPERTY(QColor dangerTint MEMBER dangerTint CONSTANT)
    Q_PROPERTY(QColor warn MEMBER warn CONSTANT)
    Q_PROPERTY(QColor warnTint MEMBER warnTint CONSTANT)

public:
    enum class Brightness { Dark, Light };

    Brightness brightness = Brightness::Dark;
    QColor pageBackground;
    QColor surface;
    QColor surfaceAlt;
    QColor surfaceRaised;
    QColor ink;
    QColor inkMuted;
    QColor inkSubtle;
    QColor hairline;
    QColor hairlineStrong;
    QColor accent;
    QColor onAccent;
    QColor accentText;
    QColor accentSecond;
    QColor accentTint;
    QColor accentBorder;
    QColor accentGlow;
    QColor accentDeep;
    QColor headlineTop;
    QColor headlineBottom;
    QColor coreTop;
    QColor coreBottom;
    QColor danger;
    QColor dangerTint;
    QColor warn;
    QColor warnTint;

    static const ThemeColors &dark();
    static const ThemeColors &light();

    bool isDark() const { return brightness == Brightness::Dark; }

    /// The set between this one (t = 0) and `other` (t = 1): every colour interpolated linearly per
    /// channel; the brightness is `other`'s from t = 0.5 on. Used while the theme animates between modes.
    ThemeColors lerp(const ThemeColors &other, double t) const;
    /// The same rule for a value that may not be a colour set: anything else answers this set unchanged.
    ThemeColors lerp(const QVariant &other, double t) const;

    bool operator==(const ThemeColors &) const = default;
};

/// Colour helpers shared by the theme and the brand kit.
namespace ColorMath {
/// The linear interpolation of two colours per ARGB channel.
QColor lerp(const QColor &a, const QColor &b, double t);
/// `color` with its alpha replaced by `alpha` (0–1).
QColor withAlpha(const QColor &color, double alpha);
/// `color` with its alpha multiplied by `factor`.
QColor scaleAlpha(const QColor &color, double factor);
/// `top` composited over the opaque `base` (source-over).
QColor over(const QColor &top, const QColor &base);
} // namespace ColorMath
