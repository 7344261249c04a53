#include "widgets/orbit_satellite.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

OrbitSatellite::OrbitSatellite(QQuickItem *parent)
    : BrandPaintedItem(parent)
{
    m_in.colors = ThemeColors::dark();
}

void OrbitSatellite::setDot(int dot)
{
    dot = std::clamp(dot, 0, BrandPainting::OrbitDotCount - 1);
    setPlaced(m_dot, dot);
}

void OrbitSatellite::setOrbitRotation(qreal degrees) { setPlaced(m_in.rotation, degrees); }

void OrbitSatellite::setOrbitSize(qreal size) { setPlaced(m_orbitSize, size); }

QRectF OrbitSatellite::placement() const
{
    if (m_orbitSize <= 0)
        return {};
    const QRectF bounds =
        BrandPainting::orbitDotBounds(QSizeF(m_orbitSize, m_orbitSize), m_in.rotation, m_dot);
    // Whole pixels keep the picture from being resampled when it is drawn; the side is fixed by the
    // dot's radius alone, with a pixel of room on each side for the antialiased edge.
    const qreal side = std::ceil(bounds.width()) + 3;
    return QRectF(std::floor(bounds.left()) - 1, std::floor(bounds.top()) - 1, side, side);
}

void OrbitSatellite::place()
{
    const QRectF rect = placement();
    setPosition(rect.topLeft());
    setSize(rect.size());
}

void OrbitSatellite::paint(QPainter *painter)
{
    if (m_orbitSize <= 0)
        return;
    painter->save();
    painter->translate(-x(), -y());
    BrandPainting::paintOrbit(*painter, QSizeF(m_orbitSize, m_orbitSize), m_in,
                              BrandPainting::OrbitDot1 << m_dot);
    painter->restore();
}
