/*
 * Draws four small glyphs as QPainter strokes and fills whose proportions follow the canvas's
 * shortest side, so one set of fractions serves any size. The shield is a fixed path in its own
 * design units and reaches the canvas through the painter's transform; the other glyphs compute
 * their points directly in canvas units. Painter state is saved and restored around the drawing,
 * so a caller's pen, brush and transform survive.
 */
#include "widgets/brand_glyphs.h"

#include <QPainter>

#include <algorithm>

namespace BrandGlyphs {

namespace {
qreal shortestSide(const QSizeF &size) { return std::min(size.width(), size.height()); }

QPen roundPen(const QColor &color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}
} // namespace

QPainterPath shieldOutline()
{
    // The path starts near the bottom tip, runs up the right side, across the top and down the
    // left, and ends on its starting point, so closing it adds no visible edge. It spans x from 4
    // to 20, which leaves room in the box for half the stroke.
    QPainterPath p;
    p.moveTo(11.3586, 20.683);
    p.cubicTo(11.5639, 20.79, 11.6666, 20.8435, 11.809, 20.8712);
    p.cubicTo(11.92, 20.8928, 12.08, 20.8928, 12.191, 20.8712);
    p.cubicTo(12.3334, 20.8435, 12.4361, 20.79, 12.6414, 20.683);
    p.cubicTo(14.54, 19.6937, 20, 16.4611, 20, 12);
    p.lineTo(20, 8.21759);
    p.cubicTo(20, 7.41808, 20, 7.01833, 19.8692, 6.6747);
    p.cubicTo(19.7537, 6.37113, 19.566, 6.10027, 19.3223, 5.88552);
    p.cubicTo(19.0465, 5.64243, 18.6722, 5.50207, 17.9236, 5.22134);
    p.lineTo(12.5618, 3.21067);
    p.cubicTo(12.3539, 3.13271, 12.25, 3.09373, 12.143, 3.07827);
    p.cubicTo(12.0482, 3.06457, 11.9518, 3.06457, 11.857, 3.07827);
    p.cubicTo(11.75, 3.09373, 11.6461, 3.13271, 11.4382, 3.21067);
    p.lineTo(6.0764, 5.22134);
    p.cubicTo(5.3278, 5.50207, 4.9535, 5.64243, 4.67766, 5.88552);
    p.cubicTo(4.43398, 6.10027, 4.24627, 6.37113, 4.13076, 6.6747);
    p.cubicTo(4, 7.01833, 4, 7.41808, 4, 8.21759);
    p.lineTo(4, 12);
    p.cubicTo(4, 16.4611, 9.45996, 19.6937, 11.3586, 20.683);
    p.closeSubpath();
    return p;
}

void drawShield(QPainter &painter, const QSizeF &size, const QColor &color)
{
    // On a 100 × 48 canvas s is 48 and the scale 2, so the box starts at x = 26, and the pen,
    // being scaled too, comes out 4 units wide.
    const qreal s = shortestSide(size);
    const qreal scale = s / 24.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The design box, scaled by the shortest side, sits in the middle of the canvas.
    painter.translate((size.width() - s) / 2.0, (size.height() - s) / 2.0);
    painter.scale(scale, scale);
    painter.setPen(roundPen(color, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shieldOutline());
    painter.restore();
}

void drawSpark(QPainter &painter, const QSizeF &size, const QColor &color)
{
    const qreal s = shortestSide(size);
    const qreal m = s / 2.0;
    // Four curves join the middles of the square's sides, each pulled towards the centre by its
    // control point, which gives a star with hollow flanks. For s = 24 the tips are (12, 0), (24,
    // 12), (12, 24) and (0, 12).
    QPainterPath p;
    p.moveTo(m, 0);
    p.quadTo(m, m, s, m);
    p.quadTo(m, m, m, s);
    p.quadTo(m, m, 0, m);
    p.quadTo(m, m, m, 0);
    p.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(p, color);
    painter.restore();
}

void drawPower(QPainter &painter, const QSizeF &size, const QColor &color)
{
    const qreal s = shortestSide(size);
    const qreal t = 0.12 * s;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, t);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Inset by half the stroke, so the ring's outer edge touches the canvas edge instead of being
    // cut by it.
    const QRectF ring = QRectF(QPointF(0, 0), size).adjusted(t / 2, t / 2, -t / 2, -t / 2);
    // Clockwise from −60° through 300°: the ring is open by 60° at the top. Qt counts angles
    // anticlockwise in sixteenths of a degree.
    painter.drawArc(ring, 60 * 16, -300 * 16);
    painter.drawLine(QPointF(size.width() / 2, 0), QPointF(size.width() / 2, 0.42 * size.height()));
    painter.restore();
}

void drawArrowRight(QPainter &painter, const QSizeF &size, const QColor &color)
{
    const qreal s = shortestSide(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 0.16 * s);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The shaft and both barbs end in this one point, where the round caps merge. The cap reaches
    // 0.08 × s past it, to 0.94 × s, and so stays inside the square.
    const QPointF tip(0.86 * s, 0.5 * s);
    painter.drawLine(QPointF(0.14 * s, 0.5 * s), tip);
    painter.drawLine(QPointF(0.52 * s, 0.18 * s), tip);
    painter.drawLine(QPointF(0.52 * s, 0.82 * s), tip);
    painter.restore();
}

} // namespace BrandGlyphs
