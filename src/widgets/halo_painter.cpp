/*
 * Draws a halo through BrandPainting and reports the square it covers, both worked out from the
 * same value and core size. paint simply runs the function that painting returns.
 */
#include "widgets/halo_painter.h"

#include "widgets/brand_painting.h"

HaloPainter::HaloPainter(QQuickItem *parent)
    : BrandPaintedItem(parent)
{
}

void HaloPainter::setColor(const QColor &color)
{
    if (assign(m_color, color))
        Q_EMIT inputsChanged();
}

void HaloPainter::setValue(qreal value)
{
    if (assign(m_value, value))
        Q_EMIT inputsChanged();
}

void HaloPainter::setCoreSize(qreal size)
{
    if (assign(m_coreSize, size))
        Q_EMIT inputsChanged();
}

void HaloPainter::setHiddenRadius(qreal radius)
{
    if (assign(m_hiddenRadius, radius))
        Q_EMIT inputsChanged();
}

void HaloPainter::paint(QPainter *painter) { painting()(*painter); }

BrandPaintedItem::Painting HaloPainter::painting() const
{
    // Captures copies rather than the item, so the function can run later without reading members
    // that may have changed.
    return [size = size(), color = m_color, value = m_value, coreSize = m_coreSize,
            hidden = m_hiddenRadius](QPainter &painter) {
        BrandPainting::paintHalo(painter, size, color, value, coreSize, hidden);
    };
}

QRectF HaloPainter::paintedArea() const
{
    const qreal radius = BrandPainting::haloRadius(m_value, m_coreSize);
    if (radius <= m_hiddenRadius)
        return {};
    // A pixel beyond the radius for the antialiased edge.
    const qreal reach = radius + 1;
    // A radius of 50 in a 200 × 200 item gives a square from 49 to 151 on both axes.
    const QPointF centre(width() / 2, height() / 2);
    return QRectF(centre - QPointF(reach, reach), centre + QPointF(reach, reach));
}
