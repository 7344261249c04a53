/*
 * Draws a card as shadows, then base, then border, and wraps that drawing in two QML items that
 * leave room for the shadows. The card's look is a plain value: GlassDecoration edits a copy of
 * it, and a copy that differs replaces the old one and triggers a repaint. The same glow constants
 * and blur reach feed both the drawing and the reported margins and areas, so the two have to
 * change together. Both items recover their shape by insetting their own size by the room they
 * report.
 */
#include "widgets/glass_card_decoration.h"

#include "widgets/brand_painting.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal GlowSpread = -30;
constexpr qreal GlowOffsetY = 24;
constexpr qreal GlowBlur = 60;

// Clamps the corner to between 0 and half the shorter side. A spread can push it below zero:
// radius 20 with the glow's spread of −30 asks for −10 and gets square corners, which the blur
// then softens.
QPainterPath rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    const qreal r = std::max<qreal>(0, std::min({radius, rect.width() / 2, rect.height() / 2}));
    path.addRoundedRect(rect, r, r);
    return path;
}

} // namespace

void paintSoftShadow(QPainter &painter, const QRectF &card, qreal radius, const QColor &color, qreal spread,
                     QPointF offset, qreal blurRadius)
{
    // A negative spread shrinks the shape and can use it up, in which case nothing is drawn.
    const QRectF shape = card.adjusted(-spread, -spread, spread, spread).translated(offset);
    if (shape.isEmpty())
        return;
    if (blurRadius <= 0) {
        painter.fillPath(rounded(shape, radius + spread), color);
        return;
    }
    const qreal sigma = blurRadius / 2;
    // Three sigmas is also the reach that shadowExtent, paintedArea and SoftShadow::reach count
    // on; a change here has to be made there too.
    const qreal pad = 3 * sigma;
    const QRectF area = shape.adjusted(-pad, -pad, pad, pad);
    const qreal scale = 0.5; // the blur hides the lower resolution
    QImage layer(QSize(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the blur works on the layer's pixels. Scaling
        // before translating puts the area's top left corner at the layer's origin.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.scale(scale, scale);
        lp.translate(-area.topLeft());
        lp.fillPath(rounded(shape, radius + spread), color);
    }
    // The sigma shrinks with the layer: blur 60 gives sigma 30, or 15 at half size.
    BrandPainting::blur(layer, sigma * scale);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, layer);
    painter.restore();
}

qreal GlassCardDecoration::shadowExtent() const
{
    // The glow: spread −30 shrinks it, blur 60 (three sigmas of 30) grows it, and it sits 24 lower.
    return GlowSpread + GlowOffsetY + 3 * GlowBlur / 2;
}

QRectF GlassCardDecoration::paintedArea(const QRectF &card) const
{
    // The border and the fill stay inside the card; the accent ring is a pixel wider, the faint shadow a
    // pixel lower.
    const QRectF body = card.adjusted(-1, -1, 1, 2);
    if (!glows(card))
        return body;
    // The glow's shape, grown by three sigmas of its blur (as `paintSoftShadow` lays it out).
    const qreal pad = 3 * GlowBlur / 2;
    // For a 300 × 100 card at the origin the glow's shape spans x 30 to 270 and y 54 to 94; padded
    // by 90 it ends at y 184, 84 below the card.
    return body.united(glowShape(card).adjusted(-pad, -pad, pad, pad));
}

QRectF GlassCardDecoration::glowShape(const QRectF &card)
{
    return card.adjusted(-GlowSpread, -GlowSpread, GlowSpread, GlowSpread).translated(0, GlowOffsetY);
}

// The shape loses 30 at each edge, so a card 60 or less in width or height has no glow.
bool GlassCardDecoration::glows(const QRectF &card) const { return lime && !glowShape(card).isEmpty(); }

void GlassCardDecoration::paint(QPainter &painter, const QRectF &card) const
{
    using ColorMath::over;
    using ColorMath::withAlpha;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colors.isDark();

    // Shadows go first so that the card's base is painted over them.
    if (lime)
        paintSoftShadow(painter, card, radius, colors.accentGlow, GlowSpread, QPointF(0, GlowOffsetY),
                        GlowBlur);
    if (dark && lime)
        paintSoftShadow(painter, card, radius, withAlpha(colors.accent, 0.12), 1, QPointF(), 0);
    if (!dark)
        paintSoftShadow(painter, card, radius, withAlpha(QColor::fromRgb(0x0D120C), 0.03), 0, QPointF(0, 1),
                        0);

    const QPainterPath shape = rounded(card, radius);
    if (dark) {
        const QColor base = hasFill() ? fill : colors.surfaceAlt;
        QLinearGradient g(card.topLeft(), card.bottomLeft());
        g.setColorAt(0, over(withAlpha(Qt::white, 0.045), base));
        g.setColorAt(1, over(withAlpha(Qt::white, 0.012), base));
        painter.fillPath(shape, g);
    } else {
        painter.fillPath(shape, hasFill() ? fill : colors.surface);
    }
    painter.setPen(QPen(lime ? colors.accentBorder : colors.hairline, 1));
    painter.setBrush(Qt::NoBrush);
    // A 1-pixel pen straddles its path, so insetting by half a pixel keeps the border inside the
    // card; the radius shrinks equally to keep the corners concentric.
    painter.drawPath(rounded(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
    painter.restore();
}

GlassDecoration::GlassDecoration(QQuickItem *parent)
    : BrandPaintedItem(parent)
{
    m_d.colors = ThemeColors::dark();
}

qreal GlassDecoration::margin() const { return m_d.shadowExtent(); }

// The setters all end here. An equal value causes neither repaint nor signal, and the new state is
// stored before the signal so that listeners read it.
void GlassDecoration::apply(const GlassCardDecoration &next)
{
    if (next == m_d)
        return;
    m_d = next;
    update();
    Q_EMIT changed();
}

void GlassDecoration::setColors(const ThemeColors &colors)
{
    GlassCardDecoration next = m_d;
    next.colors = colors;
    apply(next);
}

void GlassDecoration::setRadius(qreal radius)
{
    GlassCardDecoration next = m_d;
    next.radius = radius;
    apply(next);
}

void GlassDecoration::setFill(const QColor &fill)
{
    GlassCardDecoration next = m_d;
    next.fill = fill;
    apply(next);
}

void GlassDecoration::setLime(bool lime)
{
    GlassCardDecoration next = m_d;
    next.lime = lime;
    apply(next);
}

QRectF GlassDecoration::card() const
{
    const qreal m = margin();
    // With the margin of 84, a 468 × 268 item holds a 300 × 100 card at (84, 84).
    return QRectF(m, m, width() - 2 * m, height() - 2 * m);
}

QRectF GlassDecoration::paintedArea() const { return m_d.paintedArea(card()); }

std::optional<std::pair<qreal, qreal>> GlassDecoration::repeatedColumns() const
{
    // The lime glow's blur reaches round the corners far into the stretch.
    if (m_d.glows(card()))
        return std::nullopt;
    // A pixel more at each end, for the edge of the corners' smoothing.
    const QRectF c = card();
    // Same clamp as in `rounded`, so the columns start where the drawn corners end: radius 20 on a
    // card from 84 to 384 gives 105 to 363.
    const qreal r = std::max<qreal>(0, std::min({m_d.radius, c.width() / 2, c.height() / 2}));
    return std::pair(c.left() + r + 1, c.right() - r - 1);
}

void GlassDecoration::paint(QPainter *painter) { m_d.paint(*painter, card()); }

SoftShadow::SoftShadow(QQuickItem *parent)
    : BrandPaintedItem(parent)
{
}

qreal SoftShadow::reach() const
{
    // A negative spread adds no room, and the larger offset axis counts for every side, keeping
    // the shape centred in the item.
    return std::max<qreal>(0, m_spread) + std::max(std::abs(m_offset.x()), std::abs(m_offset.y()))
           + 1.5 * m_blur;
}

void SoftShadow::paint(QPainter *painter)
{
    const qreal m = reach();
    paintSoftShadow(*painter, QRectF(m, m, width() - 2 * m, height() - 2 * m), m_radius, m_color, m_spread,
                    m_offset, m_blur);
}
