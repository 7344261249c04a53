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
    updateImplicitSize();
    Q_EMIT inputsChanged();
}

void OrbitPainter::setLayers(int layers)
{
    if (!assign(m_layers, layers))
        return;
    updateImplicitSize();
    Q_EMIT inputsChanged();
}

void OrbitPainter::updateImplicitSize()
{
    if (m_orbitSize <= 0)
        return;
    // The rings stay inside the orbit's square; only the dots' glows reach past it.
    const qreal reach =
        (m_layers & BrandPainting::OrbitDots) ? BrandPainting::orbitGlowReach(m_orbitSize) : 1;
    const qreal side = m_orbitSize + 2 * reach;
    setImplicitSize(side, side);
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
