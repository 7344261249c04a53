#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class AppTheme;

/// One named text style: the font (family, pixel size, weight, letter spacing), its colour and the line
/// height as a multiple of the font size (0 leaves the font's own line height). `BrandText` applies it.
class TextStyle
{
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    QML_UNCREATABLE("Text styles come from AppTextStyles")
    Q_PROPERTY(QFont font MEMBER font CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal lineHeight MEMBER lineHeight CONSTANT)
    Q_PROPERTY(qreal size MEMBER size CONSTANT)

public:
    QFont font;
    QColor color;
    qreal lineHeight = 0;
    qreal size = 0; ///< the scaled size in logical pixels (the font holds it exactly, see `setFontSize`)

    Q_INVOKABLE TextStyle withColor(const QColor &c) const;
    Q_INVOKABLE TextStyle withSize(qreal size) const;
    Q_INVOKABLE TextStyle withWeight(int weight) const;
    /// The same style with an absolute letter spacing of `pixels` (QML cannot change one part of the
    /// font of a `BrandText` without replacing the whole font).
    Q_INVOKABLE TextStyle withLetterSpacing(qreal pixels) const;

    /// Gives `font` a size of `pixels` logical pixels. A font's pixel size is a whole number, so a
    /// fractional size (12.5) is set as the point size that Qt turns back into exactly that many pixels.
    static void setFontSize(QFont &font, qreal pixels);

    bool operator==(const TextStyle &) const = default;
};

/// The named text styles, in the adaptive font unit and the colours of the theme in force. They
/// change (NOTIFY) when the colours or the units do.
class AppTextStyles : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(TextStyle displayHero READ displayHero NOTIFY changed)
    Q_PROPERTY(TextStyle headlineMedium READ headlineMedium NOTIFY changed)
    Q_PROPERTY(TextStyle headlineSmall READ headlineSmall NOTIFY changed)
    Q_PROPERTY(TextStyle titleLarge READ titleLarge NOTIFY changed)
    Q_PROPERTY(TextStyle titleMedium READ titleMedium NOTIFY changed)
    Q_PROPERTY(TextStyle titleSmall READ titleSmall NOTIFY changed)
    Q_PROPERTY(TextStyle appBarTextStyles READ appBarTextStyles NOTIFY changed)
    Q_PROPERTY(TextStyle bodyLarge READ bodyLarge NOTIFY changed)
    Q_PROPERTY(TextStyle bodyMedium READ bodyMedium NOTIFY changed)
    Q_PROPERTY(TextStyle bodySmall READ bodySmall NOTIFY changed)
    Q_PROPERTY(TextStyle labelLarge READ labelLarge NOTIFY changed)
    Q_PROPERTY(TextStyle labelMedium READ labelMedium NOTIFY changed)
    Q_PROPERTY(TextStyle labelSmall READ labelSmall NOTIFY changed)
    Q_PROPERTY(TextStyle eyebrow READ eyebrow NOTIFY changed)
    Q_PROPERTY(TextStyle mono READ mono NOTIFY changed)
    Q_PROPERTY(TextStyle monoDisplay READ monoDisplay NOTIFY changed)

public:
    static AppTextStyles &instance();
    static AppTextStyles *create(class QQmlEngine *, class QJSEngine *);

    TextStyle displayHero() const { return display(40, 700, 1.02); }
    TextStyle headlineMedium() const { return display(28, 700, 1.12); }
    TextStyle headlineSmall() const { return display(24, 700, 1.15); }
    TextStyle titleLarge() const { return display(22, 600, 1.2); }
    TextStyle titleMedium() const { return display(17, 600, 1.25); }
    TextStyle titleSmall() const { return display(15, 600, 1.3); }
    TextStyle appBarTextStyles() const { return display(18, 700, 0); }
    TextStyle bodyLarge() const { return body(16, ink(), 1.6); }
    TextStyle bodyMedium() const { return body(14, inkMuted(), 1.6); }
    TextStyle bodySmall() const { return body(12.5, inkMuted(), 1.55); }
    TextStyle labelLarge() const { return body(14, ink(), 0, 600); }
    TextStyle labelMedium() const { return body(12.5, ink(), 0, 500); }
    TextStyle labelSmall() const { return body(11, ink(), 0, 500); }
    TextStyle eyebrow() const;
    TextStyle mono() const;
    TextStyle monoDisplay() const;

    /// Urbanist in ink with letter spacing −0.02 × the scaled size.
    TextStyle display(qreal size, int weight, qreal height) const;
    /// DM Sans.
    TextStyle body(qreal size, const QColor &color, qreal height, int weight = 400) const;

    /// A font of `family` at `pixelSize` (logical pixels, already scaled) and `weight` (CSS scale).
    static QFont makeFont(const QString &family, qreal pixelSize, int weight, qreal letterSpacing = 0);

Q_SIGNALS:
    void changed();

private:
    /// Over the theme whose colours and units the styles take (not owned; it lives for the process).
    explicit AppTextStyles(AppTheme &theme);
    QColor ink() const;
    QColor inkMuted() const;

    AppTheme &m_theme;
};
