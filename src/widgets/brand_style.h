#pragma once

#include "core/theme/theme_colors.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// Look of a `PillButton`.
namespace PillVariant {
Q_NAMESPACE
QML_ELEMENT
enum Value { Primary, Secondary, Outline, Danger };
Q_ENUM_NS(Value)
} // namespace PillVariant

/// Metrics of a `PillButton`.
namespace PillSize {
Q_NAMESPACE
QML_ELEMENT
enum Value { Sm, Md, Lg };
Q_ENUM_NS(Value)
} // namespace PillSize

/// Colours of a `BrandChip`.
namespace ChipTone {
Q_NAMESPACE
QML_ELEMENT
enum Value { Accent, Solid, Warn, Danger, Neutral };
Q_ENUM_NS(Value)
} // namespace ChipTone

/// The fixed metrics of one pill size, in logical pixels.
class PillMetrics
{
    Q_GADGET
    QML_VALUE_TYPE(pillMetrics)
    QML_UNCREATABLE("From BrandStyle.pillMetrics")
    Q_PROPERTY(qreal height MEMBER height CONSTANT)
    Q_PROPERTY(qreal gap MEMBER gap CONSTANT)
    Q_PROPERTY(qreal fontSize MEMBER fontSize CONSTANT)
    Q_PROPERTY(qreal padding MEMBER padding CONSTANT)
    Q_PROPERTY(qreal badgeSidePadding MEMBER badgeSidePadding CONSTANT)
    Q_PROPERTY(qreal badgeSize MEMBER badgeSize CONSTANT)
    Q_PROPERTY(qreal glyphSize MEMBER glyphSize CONSTANT)

public:
    qreal height = 0;
    qreal gap = 0;
    qreal fontSize = 0;
    qreal padding = 0;
    qreal badgeSidePadding = 0;
    qreal badgeSize = 0;
    qreal glyphSize = 0;
    bool operator==(const PillMetrics &) const = default;
};

/// The colours of a pill button for its variant and whether it is hot (hovered and enabled). An invalid
/// `badgeBorder` means the badge has no border.
class PillLook
{
    Q_GADGET
    QML_VALUE_TYPE(pillLook)
    QML_UNCREATABLE("From BrandStyle.pillLook")
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor foreground MEMBER foreground CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(QColor ring MEMBER ring CONSTANT)
    Q_PROPERTY(QColor badgeFill MEMBER badgeFill CONSTANT)
    Q_PROPERTY(QColor badgeGlyph MEMBER badgeGlyph CONSTANT)
    Q_PROPERTY(QColor badgeBorder MEMBER badgeBorder CONSTANT)
    Q_PROPERTY(bool hasBadgeBorder READ hasBadgeBorder CONSTANT)

public:
    QColor background;
    QColor foreground;
    QColor border;
    QColor ring;
    QColor badgeFill;
    QColor badgeGlyph;
    QColor badgeBorder;
    bool hasBadgeBorder() const { return badgeBorder.isValid(); }
    bool operator==(const PillLook &) const = default;
};

/// The colours of a chip tone: fill, text (and dot), border (invalid: none).
class ChipLook
{
    Q_GADGET
    QML_VALUE_TYPE(chipLook)
    QML_UNCREATABLE("From BrandStyle.chipLook")
    Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
    Q_PROPERTY(QColor text MEMBER text CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(bool hasBorder READ hasBorder CONSTANT)

public:
    QColor fill;
    QColor text;
    QColor border;
    bool hasBorder() const { return border.isValid(); }
    bool operator==(const ChipLook &) const = default;
};

/// The brand kit's tables: pill metrics and looks, chip tones.
class BrandStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit BrandStyle(QObject *parent = nullptr);

    Q_INVOKABLE static PillMetrics pillMetrics(int size);
    Q_INVOKABLE static PillLook pillLook(int variant, bool hot, const ThemeColors &colors);
    /// Whether a pill of `size` shows its outer ring: `ring` when given (0 or 1), else only for `Lg`.
    Q_INVOKABLE static bool pillRing(int size, const QVariant &ring);
    Q_INVOKABLE static ChipLook chipLook(int tone, const ThemeColors &colors);
};
