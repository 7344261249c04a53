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

void OrbitSatellite::setOrbitRotation(qreal degrees)
{
    // The picture does not depend on where the dot is: turning only moves the item.
    if (m_in.rotation == degrees)
        return;
    m_in.rotation = degrees;
    place();
    Q_EMIT inputsChanged();
}

void OrbitSatellite::setOrbitSize(qreal size) { setPlaced(m_orbitSize, size); }

qreal OrbitSatellite::side() const
{
    // Fixed by the dot's radius alone, with a pixel of room on each side for the antialiased edge.
    const QRectF bounds = BrandPainting::orbitDotBounds(QSizeF(m_orbitSize, m_orbitSize), 0, m_dot);
    return std::ceil(bounds.width()) + 3;
}

QRectF OrbitSatellite::placement() const
{
    if (m_orbitSize <= 0)
        return {};
    const qreal side = this->side();
    // The dot sits in the middle of its square; the square lands on the whole pixels nearest to where the
    // spin has carried the dot.
    const QPointF centre =
        BrandPainting::orbitDotCentre(QSizeF(m_orbitSize, m_orbitSize), m_in.rotation, m_dot);
    return QRectF(std::round(centre.x() - side / 2), std::round(centre.y() - side / 2), side, side);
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
    const qreal side = this->side();
    BrandPainting::paintOrbitDot(*painter, m_orbitSize, m_in, m_dot, QPointF(side / 2, side / 2));
}
