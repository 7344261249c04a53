/*
 * Paints the chosen layers of the orbit, either across the whole item or in a centred square of a
 * set size. Direct painting and the function handed to the base class both come from `drawing`, so
 * they give the same picture. The size and layer setters update the implicit size before they
 * signal the change.
 */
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

void OrbitPainter::paint(QPainter *painter) { drawing()(*painter); }

BrandPaintedItem::Painting OrbitPainter::painting() const
{
    if (m_layers & BrandPainting::OrbitStill)
        return {};
    return drawing();
}

QRectF OrbitPainter::paintedArea() const
{
    // Masking out the pings bit leaves zero when no other layer is chosen.
    if (!m_in.alive && !(m_layers & ~BrandPainting::OrbitPings))
        return {};
    return BrandPaintedItem::paintedArea();
}

BrandPaintedItem::Painting OrbitPainter::drawing() const
{
    // Everything is captured by value, so the function does not read the item when it is called
    // later.
    return [in = m_in, layers = m_layers, size = size(), orbitSize = m_orbitSize](QPainter &painter) {
        if (orbitSize <= 0) {
            BrandPainting::paintOrbit(painter, size, in, layers);
            return;
        }
        painter.save();
        // An item 120 wide with an orbit of 100 shifts the drawing by 10, leaving equal room on
        // both sides.
        painter.translate((size.width() - orbitSize) / 2, (size.height() - orbitSize) / 2);
        BrandPainting::paintOrbit(painter, QSizeF(orbitSize, orbitSize), in, layers);
        painter.restore();
    };
}
