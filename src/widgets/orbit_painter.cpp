#include "widgets/orbit_painter.h"

#include <QPainter>

OrbitPainter::OrbitPainter(QQuickItem *parent)
    : BrandPaintedItem(parent)
{
    m_in.colors = ThemeColors::dark();
}

void OrbitPainter::setOrbitSize(qreal size)
{
    if (!assign(m_orbitSize, size))
        return;
    const qreal side = size + 2 * BrandPainting::orbitGlowReach(size);
    setImplicitSize(side, side);
    Q_EMIT inputsChanged();
}

void OrbitPainter::paint(QPainter *painter)
{
    if (m_orbitSize <= 0) {
        BrandPainting::paintOrbit(*painter, size(), m_in, m_layers);
        return;
    }
    painter->save();
    painter->translate((width() - m_orbitSize) / 2, (height() - m_orbitSize) / 2);
    BrandPainting::paintOrbit(*painter, QSizeF(m_orbitSize, m_orbitSize), m_in, m_layers);
    painter->restore();
}
