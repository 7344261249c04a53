#include "widgets/backdrop_painter.h"

#include "widgets/brand_painting.h"

#include <QPainter>

BackdropPainter::BackdropPainter(QQuickItem *parent)
    : BrandPaintedItem(parent)
{
}

void BackdropPainter::setColors(const ThemeColors &colors)
{
    if (assign(m_colors, colors))
        Q_EMIT inputsChanged();
}

void BackdropPainter::setBeams(bool beams)
{
    if (assign(m_beams, beams))
        Q_EMIT inputsChanged();
}

void BackdropPainter::setGlobeOpacity(qreal opacity)
{
    if (assign(m_globeOpacity, opacity))
        Q_EMIT inputsChanged();
}

void BackdropPainter::setGlobeRect(const QRectF &rect)
{
    if (assign(m_globeRect, rect))
        Q_EMIT inputsChanged();
}

void BackdropPainter::setBase(const QColor &base)
{
    if (!assign(m_base, base))
        return;
    setOpaquePainting(m_base.alpha() == 255);
    Q_EMIT inputsChanged();
}

void BackdropPainter::paint(QPainter *painter)
{
    if (opaquePainting())
        painter->fillRect(QRectF(QPointF(0, 0), size()), m_base);
    BrandPainting::paintBackdrop(*painter, size(), m_colors, m_beams);
    // In the backdrop's own picture rather than a picture of its own: the globe is faint and large, and a
    // second picture of nearly the window's size would be kept and blended under every change above it.
    if (m_globeOpacity <= 0 || m_globeRect.isEmpty())
        return;
    painter->save();
    painter->setOpacity(m_globeOpacity);
    BrandPainting::paintTintedGlobe(*painter, m_globeRect, m_colors.accent, m_colors.accentSecond);
    painter->restore();
}
