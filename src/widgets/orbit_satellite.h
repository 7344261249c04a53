#pragma once

#include "core/theme/theme_colors.h"
#include "widgets/brand_painted_item.h"
#include "widgets/brand_painting.h"

#include <QtQml/qqmlregistration.h>

/// One of the orbit's four dots (`dot`, 0–3) with its glow, as an item of its own that follows the spin.
///
/// Its parent is the orbit's `orbitSize` square. The item is a square of fixed size with the dot in its
/// middle, placed on the whole pixels nearest to where the spin has carried the dot: the dot is drawn
/// within half a pixel of where the whole orbit draws it, and its picture is the same wherever it is. A
/// step of the spin then moves a square about the dot's glow instead of redrawing the orbit's whole square,
/// and paints nothing anew, which is what keeps the button cheap to show while it turns. It stays a picture
/// under every renderer: the ping rings redraw the region around it more often than it moves, and blending
/// its picture then costs less than drawing its glow again. Moves when `orbitRotation` changes; repaints
/// (and moves) when `dot`, `intensity`, `orbitSize` or the colour set changes.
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
    /// Where the dot is drawn, in the parent: the middle of `placement()`.
    QPointF drawnCentre() const { return placement().center(); }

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
    /// The side of the item's square.
    qreal side() const;

    BrandPainting::OrbitInputs m_in;
    qreal m_orbitSize = 0;
    int m_dot = 0;
};
