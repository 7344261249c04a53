#pragma once

#include "core/theme/theme_colors.h"
#include "widgets/brand_painted_item.h"

#include <QtQml/qqmlregistration.h>

class QPainter;

/// The look of a `GlassCard`.
///
/// Dark theme: a vertical gradient from white at 4.5 % to white at 1.2 %, each laid over the base (`fill`
/// when given, else the alternate surface); light theme: the solid base (`fill`, else surface). A 1-pixel
/// border in accent border when `lime`, else hairline. Shadows: dark and lime, a thin accent ring (12 %,
/// spread 1) and the accent glow (spread −30, offset (0, 24), blur 60); light, a faint ink shadow (3 %,
/// offset (0, 1)) plus the accent glow when lime.
struct GlassCardDecoration
{
    ThemeColors colors;
    qreal radius = 20;
    QColor fill; ///< invalid or fully transparent: the theme's own base
    bool hasFill() const { return fill.isValid() && fill.alpha() > 0; }
    bool lime = false;

    /// How far the shadows reach beyond the card on any side.
    qreal shadowExtent() const;
    /// What `paint` can touch for a card occupying `card`: the card with its accent ring and the pixel of
    /// the light theme's shadow, and the reach of the glow when lime (a card lower than the glow's
    /// inset casts none).
    QRectF paintedArea(const QRectF &card) const;
    /// Whether a card occupying `card` casts the lime glow.
    bool glows(const QRectF &card) const;
    /// The lime glow's shape before its blur: the card shrunk by the spread and moved down; empty on a
    /// card too low to cast it.
    static QRectF glowShape(const QRectF &card);
    /// Paints the card occupying `card` (shadows may spill around it).
    void paint(QPainter &painter, const QRectF &card) const;
    bool operator==(const GlassCardDecoration &) const = default;
};

/// A shadow of the rounded rectangle `shape` (corner `radius`) grown by `spread`, moved by `offset`, and
/// blurred with `blurRadius` (sigma = blurRadius / 2; 0 for a hard shadow).
void paintSoftShadow(QPainter &painter, const QRectF &shape, qreal radius, const QColor &color, qreal spread,
                     QPointF offset, qreal blurRadius);

/// A soft shadow for QML, for shapes the glass card does not cover (the connect button's ring, the toast
/// card, icon badges). The item is `reach` larger than the shape on every side.
class SoftShadow : public BrandPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(QPointF offset READ offset WRITE setOffset NOTIFY changed)
    Q_PROPERTY(qreal reach READ reach NOTIFY reachChanged)

public:
    explicit SoftShadow(QQuickItem *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &c) { set(m_color, c); }
    qreal radius() const { return m_radius; }
    void setRadius(qreal r) { set(m_radius, r); }
    qreal spread() const { return m_spread; }
    void setSpread(qreal s) { set(m_spread, s); }
    qreal blur() const { return m_blur; }
    void setBlur(qreal b) { set(m_blur, b); }
    QPointF offset() const { return m_offset; }
    void setOffset(QPointF o) { set(m_offset, o); }
    /// Room around the shape: spread, offset and three sigmas of blur.
    qreal reach() const;
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void changed();
    /// Only when the reach itself moves: a parent that sizes the item from its reach while its radius
    /// follows the item's size would otherwise see a binding loop.
    void reachChanged();

private:
    template<class T> void set(T &field, const T &value)
    {
        if (field == value)
            return;
        const qreal before = reach();
        field = value;
        update();
        Q_EMIT changed();
        if (reach() != before)
            Q_EMIT reachChanged();
    }
    QColor m_color = Qt::black;
    qreal m_radius = 0;
    qreal m_spread = 0;
    qreal m_blur = 0;
    QPointF m_offset;
};

/// `glassCardDecoration` for QML: the item is `margin` larger than the card on every side, so the shadows
/// have room; place it with `anchors.fill: card; anchors.margins: -margin`.
class GlassDecoration : public BrandPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ThemeColors colors READ colors WRITE setColors NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY changed)
    Q_PROPERTY(bool lime READ lime WRITE setLime NOTIFY changed)
    Q_PROPERTY(qreal margin READ margin NOTIFY changed)

public:
    explicit GlassDecoration(QQuickItem *parent = nullptr);

    ThemeColors colors() const { return m_d.colors; }
    void setColors(const ThemeColors &colors);
    qreal radius() const { return m_d.radius; }
    void setRadius(qreal radius);
    QColor fill() const { return m_d.fill; }
    void setFill(const QColor &fill);
    bool lime() const { return m_d.lime; }
    void setLime(bool lime);
    /// Constant room for the largest shadow, so the item's geometry never changes with `lime`.
    qreal margin() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void changed();

protected:
    QRectF paintedArea() const override;
    /// Between its rounded ends a card without the lime glow runs straight, and its fill changes only
    /// from top to bottom.
    std::optional<std::pair<qreal, qreal>> repeatedColumns() const override;

private:
    QRectF card() const;
    void apply(const GlassCardDecoration &next);
    GlassCardDecoration m_d;
};
