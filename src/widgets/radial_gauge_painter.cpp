/*
 * Draws a dial that is open at the bottom, with an axis, ticks, labels, a coloured range up to the
 * value, and a needle. The setters signal only when an input really changes. Everything is laid
 * out from `radius` and `dialCentre`, which follow the item's size, and `angleFor` is the one
 * mapping from values to angles, so the ticks, range and needle agree. `paint` works from back to
 * front, so later parts cover earlier ones.
 */
#include "widgets/radial_gauge_painter.h"

#include <QConicalGradient>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace {

// Screen y grows downwards, so angles run clockwise from the right: 90 degrees is straight down.
QPointF onCircle(const QPointF &centre, qreal radius, qreal degrees)
{
    const qreal radians = qDegreesToRadians(degrees);
    return centre + QPointF(radius * qCos(radians), radius * qSin(radians));
}

} // namespace

RadialGaugePainter::RadialGaugePainter(QQuickItem *parent)
    : BrandPaintedItem(parent)
{
}

void RadialGaugePainter::setColors(const ThemeColors &colors)
{
    if (assign(m_colors, colors))
        Q_EMIT inputsChanged();
}

void RadialGaugePainter::setValue(qreal value)
{
    if (assign(m_value, value))
        Q_EMIT inputsChanged();
}

void RadialGaugePainter::setMinimum(qreal minimum)
{
    if (assign(m_minimum, minimum))
        Q_EMIT inputsChanged();
}

void RadialGaugePainter::setMaximum(qreal maximum)
{
    if (assign(m_maximum, maximum))
        Q_EMIT inputsChanged();
}

void RadialGaugePainter::setInterval(qreal interval)
{
    if (assign(m_interval, interval))
        Q_EMIT inputsChanged();
}

void RadialGaugePainter::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    BrandPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A mere move leaves the picture valid; a new size changes the radius and with it every
    // measure in the dial.
    if (newGeometry.size() != oldGeometry.size()) {
        requestRepaint();
        Q_EMIT geometryChanged();
    }
}

qreal RadialGaugePainter::radius() const
{
    // The dial is open at the bottom: it needs its radius above the centre and sin 45° of it below.
    const qreal bottom = qSin(qDegreesToRadians(StartDegrees - 90));
    // The tighter of width and height decides, less 2 pixels of room at the edge. An item of 200
    // by 200 gives min(100, 117.2) - 2 = 98. Tiny items give 0, for which `paint` draws nothing.
    return std::max<qreal>(0, std::min(width() / 2, height() / (1 + bottom)) - 2);
}

QPointF RadialGaugePainter::dialCentre() const { return QPointF(width() / 2, radius() + 2); }

qreal RadialGaugePainter::angleFor(qreal value) const
{
    const qreal span = m_maximum - m_minimum;
    // Values outside the range stop at the dial's ends, and an empty or reversed range puts
    // everything at the start. On a range of 0 to 200, the value 50 lies a quarter of the way
    // along the sweep.
    const qreal fraction = span > 0 ? std::clamp((value - m_minimum) / span, 0.0, 1.0) : 0.0;
    return StartDegrees + SweepDegrees * fraction;
}

void RadialGaugePainter::paint(QPainter *painter)
{
    const qreal r = radius();
    if (r <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF c = dialCentre();
    const qreal thickness = 0.09 * r;
    // Lines are stroked on their middle: the axis sits just inside the dial's edge.
    const qreal axisRadius = r - thickness / 2;
    const QRectF axisRect(c.x() - axisRadius, c.y() - axisRadius, 2 * axisRadius, 2 * axisRadius);

    // QPainter's arcs run counter-clockwise in sixteenths of a degree.
    auto arc = [&](qreal fromDegrees, qreal sweepDegrees) {
        // Both angles are negated to turn clockwise like `onCircle`; 90 degrees becomes -1440.
        painter->drawArc(axisRect, qRound(-fromDegrees * 16), qRound(-sweepDegrees * 16));
    };

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(m_colors.accentDeep, thickness, Qt::SolidLine, Qt::RoundCap));
    arc(StartDegrees, SweepDegrees);

    // Ticks and labels inside the axis line.
    const qreal tickOuter = r - thickness - 0.02 * r;
    QFont labelFont(QStringLiteral("Fira Code"));
    labelFont.setPixelSize(11);
    painter->setFont(labelFont);
    // Without a usable interval the range is split into ten.
    const qreal step = m_interval > 0 ? m_interval : (m_maximum - m_minimum) / 10;
    if (step > 0 && m_maximum > m_minimum) {
        // The small addend absorbs rounding: 0.3 / 0.1 comes out just under 3 and would lose the
        // last tick. A range that is not a whole number of steps ends early: 0 to 100 by 30 has
        // its last major tick at 90.
        const int majors = int(std::floor((m_maximum - m_minimum) / step + 1e-9));
        for (int i = 0; i <= majors; ++i) {
            // Multiplied afresh for each tick, so rounding errors do not add up along the dial.
            const qreal major = m_minimum + i * step;
            const qreal angle = angleFor(major);
            painter->setPen(QPen(m_colors.hairlineStrong, 1.5, Qt::SolidLine, Qt::FlatCap));
            painter->drawLine(onCircle(c, tickOuter, angle), onCircle(c, tickOuter - 0.06 * r, angle));
            // A minor tick sits halfway to the next major one, so the last major has none after
            // it.
            if (i < majors) {
                const qreal minorAngle = angleFor(major + step / 2);
                painter->setPen(QPen(m_colors.hairline, 1.5, Qt::SolidLine, Qt::FlatCap));
                painter->drawLine(onCircle(c, tickOuter, minorAngle),
                                  onCircle(c, tickOuter - 0.03 * r, minorAngle));
            }
            // The label is centred 12 pixels inside the inner end of its tick.
            const QPointF at = onCircle(c, tickOuter - 0.06 * r - 12, angle);
            painter->setPen(m_colors.inkSubtle);
            painter->drawText(QRectF(at.x() - 16, at.y() - 8, 32, 16), Qt::AlignCenter,
                              QString::number(major));
        }
    }

    // The range, from the minimum to the value.
    const qreal valueAngle = angleFor(m_value);
    const qreal sweep = valueAngle - StartDegrees;
    if (sweep > 0) {
        // The conical gradient turns counter-clockwise from its start; the range turns clockwise.
        QConicalGradient gradient(c, -StartDegrees);
        gradient.setColorAt(0, m_colors.accentSecond);
        // Positions run backwards along the range, so its start is at 1 and its end at 1 - sweep /
        // 360. A sweep of 90 covers 0.75 to 1, blending from `accent` at the start to
        // `accentSecond` at the value; the rest of the circle stays `accentSecond`.
        gradient.setColorAt(std::clamp(1 - sweep / 360, 0.0, 1.0), m_colors.accentSecond);
        gradient.setColorAt(1, m_colors.accent);
        painter->setPen(QPen(QBrush(gradient), thickness, Qt::SolidLine, Qt::RoundCap));
        arc(StartDegrees, sweep);
    }

    // The needle, narrow at its base and wider at its tip, and its knob.
    const qreal length = 0.72 * r;
    // A unit vector towards the value; turning it a quarter gives the direction of the needle's
    // width.
    const QPointF along = onCircle(QPointF(), 1, valueAngle);
    const QPointF across(-along.y(), along.x());
    const QPointF tip = c + along * length;
    QPainterPath needle;
    // Offsets go to both sides of the middle line, so the needle is 1 pixel wide here and 4 at the
    // tip.
    needle.moveTo(c + across * 0.5);
    needle.lineTo(tip + across * 2);
    needle.lineTo(tip - across * 2);
    needle.lineTo(c - across * 0.5);
    needle.closeSubpath();
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_colors.accent);
    painter->drawPath(needle);
    // Drawn last, so the knob covers the needle's base.
    painter->drawEllipse(c, 0.07 * r, 0.07 * r);
}
