/*
 * Holds two tints and passes them with the item's full bounds to BrandPainting::paintTintedGlobe;
 * the setters signal only when assign reports a change.
 */
#include "widgets/globe_painter.h"

#include "widgets/brand_painting.h"

GlobePainter::GlobePainter(QQuickItem *parent)
    : BrandPaintedItem(parent)
{
}

void GlobePainter::setTintTop(const QColor &color)
{
    if (assign(m_tintTop, color))
        Q_EMIT tintChanged();
}

void GlobePainter::setTintBottom(const QColor &color)
{
    if (assign(m_tintBottom, color))
        Q_EMIT tintChanged();
}

void GlobePainter::paint(QPainter *painter)
{
    BrandPainting::paintTintedGlobe(*painter, QRectF(QPointF(0, 0), size()), m_tintTop, m_tintBottom);
}
