#include "widgets/backdrop_painter.h"

#include "widgets/brand_painting.h"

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

void BackdropPainter::paint(QPainter *painter)
{
    BrandPainting::paintBackdrop(*painter, size(), m_colors, m_beams);
}
