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
    if (!assign(m_dot, dot))
        return;
    place();
    Q_EMIT inputsChanged();
}

void OrbitSatellite::setOrbitRotation(qreal degrees)
{
    if (!assign(m_in.rotation, degrees))
        return;
    place();
    Q_EMIT inputsChanged();
}

void OrbitSatellite::setOrbitSize(qreal size)
{
    if (!assign(m_orbitSize, size))
        return;
    place();
    Q_EMIT inputsChanged();
}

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

void OrbitSatellite::paint(QPainter *painter) { painting()(*painter); }

BrandPaintedItem::Painting OrbitSatellite::painting() const
{
    return [in = m_in, at = position(), orbitSize = m_orbitSize, dot = m_dot](QPainter &painter) {
        if (orbitSize <= 0)
            return;
        painter.save();
        painter.translate(-at);
        BrandPainting::paintOrbit(painter, QSizeF(orbitSize, orbitSize), in, BrandPainting::OrbitDot1 << dot);
        painter.restore();
    };
}
