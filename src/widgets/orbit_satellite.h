#pragma once

#include "core/theme/theme_colors.h"
#include "widgets/brand_painted_item.h"
#include "widgets/brand_painting.h"

#include <QtQml/qqmlregistration.h>

/// One of the orbit's four dots (`dot`, 0–3) with its glow, as an item of its own that follows the spin.
///
/// Its parent is the orbit's `orbitSize` square: the item places and sizes itself around where the dot
/// is, on whole pixels, and paints the dot exactly where the whole orbit would. A step of the spin then
/// redraws a square about the dot's glow instead of the orbit's whole square, which is what keeps the
/// button cheap to show while it turns. It stays a picture under every renderer: the ping rings redraw
/// the region around it more often than it moves, and blending its picture then costs less than drawing
/// its glow again. Repaints and moves when `orbitRotation`, `intensity`, `orbitSize`
/// or the colour set changes.
class OrbitSatellite : public BrandPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int dot READ dot WRITE setDot NOTIFY inputsChanged)
    Q_PROPERTY(ThemeColors colors READ colors WRITE setColors NOTIFY inputsChanged)
    Q_PROPERTY(qreal orbitRotation READ orbitRotation WRITE setOrbitRotation NOTIFY inputsChanged)
    Q_PROPERTY(qreal intensity READ intensity WRITE setIntensity NOTIFY inputsChanged)
    Q_PROPERTY(qreal orbitSize READ orbitSize WRITE setOrbitSize NOTIFY inputsChanged)

public:
    explicit OrbitSatellite(QQuickItem *parent = nullptr);

    int dot() const { return m_dot; }
    void setDot(int dot);
    ThemeColors colors() const { return m_in.colors; }
    void setColors(const ThemeColors &colors) { set(m_in.colors, colors); }
    qreal orbitRotation() const { return m_in.rotation; }
    void setOrbitRotation(qreal degrees);
    qreal intensity() const { return m_in.intensity; }
    void setIntensity(qreal intensity) { set(m_in.intensity, intensity); }
    qreal orbitSize() const { return m_orbitSize; }
    void setOrbitSize(qreal size);

    /// The item's rectangle in its parent for the current inputs: whole pixels, a pixel of room around
    /// the dot's glow, and the same size whatever the spin, so turning never reallocates the picture.
    QRectF placement() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void inputsChanged();

private:
    template<class T> void set(T &field, const T &value)
    {
        if (assign(field, value))
            Q_EMIT inputsChanged();
    }
    /// For the inputs that move the dot: stores, re-places and repaints when the value differs.
    template<class T> void setPlaced(T &field, const T &value)
    {
        if (!assign(field, value))
            return;
        place();
        Q_EMIT inputsChanged();
    }
    void place();

    BrandPainting::OrbitInputs m_in;
    qreal m_orbitSize = 0;
    int m_dot = 0;
};
