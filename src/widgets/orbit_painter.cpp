#include "widgets/orbit_painter.h"

OrbitPainter::OrbitPainter(QQuickItem *parent)
    : BrandPaintedItem(parent)
{
    m_in.colors = ThemeColors::dark();
}

void OrbitPainter::paint(QPainter *painter)
{
    BrandPainting::paintOrbit(*painter, size(), m_in);
}
