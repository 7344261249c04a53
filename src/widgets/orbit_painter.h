#pragma once

#include "core/theme/theme_colors.h"
#include "widgets/brand_painted_item.h"
#include "widgets/brand_painting.h"

#include <QtQml/qqmlregistration.h>

/// The connect button's orbit rings, ping rings and satellite dots (`orbitRotation` is the spin in
/// degrees; `rotation` stays the item's own). Repaints when `orbitRotation`, `ping`,
/// `alive`, `glow`, `intensity` or the colour set changes.
///
/// The dots' glows reach past the orbit's square. With `orbitSize` set, the orbit is that square,
/// centred, and the item's implicit size adds the glows' reach on every side, so the glows fade out
/// instead of ending at a straight edge (a pixel on every side when it paints no dot); without it the
/// orbit fills the item.
class OrbitPainter : public BrandPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ThemeColors colors READ colors WRITE setColors NOTIFY inputsChanged)
    Q_PROPERTY(qreal orbitRotation READ orbitRotation WRITE setOrbitRotation NOTIFY inputsChanged)
    Q_PROPERTY(qreal ping READ ping WRITE setPing NOTIFY inputsChanged)
    Q_PROPERTY(bool alive READ alive WRITE setAlive NOTIFY inputsChanged)
    Q_PROPERTY(qreal glow READ glow WRITE setGlow NOTIFY inputsChanged)
    Q_PROPERTY(qreal intensity READ intensity WRITE setIntensity NOTIFY inputsChanged)
    Q_PROPERTY(qreal orbitSize READ orbitSize WRITE setOrbitSize NOTIFY inputsChanged)
    /// Which of the orbit's layers this item paints (`Layers`; the whole by default).
    /// The connect button stacks a still item, a pings item and a small `OrbitSatellite` per dot, so a
    /// step of the spin repaints only the dots' squares and the still layer's large glow is painted once.
    Q_PROPERTY(int layers READ layers WRITE setLayers NOTIFY inputsChanged)

public:
    enum Layers {
        Still = BrandPainting::OrbitStill,
        Pings = BrandPainting::OrbitPings,
        Whole = BrandPainting::OrbitWhole
    };
    Q_ENUM(Layers)

    explicit OrbitPainter(QQuickItem *parent = nullptr);

    ThemeColors colors() const { return m_in.colors; }
    void setColors(const ThemeColors &colors) { set(m_in.colors, colors); }
    qreal orbitRotation() const { return m_in.rotation; }
    void setOrbitRotation(qreal degrees) { set(m_in.rotation, degrees); }
    qreal ping() const { return m_in.ping; }
    void setPing(qreal value) { set(m_in.ping, value); }
    bool alive() const { return m_in.alive; }
    void setAlive(bool alive) { set(m_in.alive, alive); }
    qreal glow() const { return m_in.glow; }
    void setGlow(qreal glow) { set(m_in.glow, glow); }
    qreal intensity() const { return m_in.intensity; }
    void setIntensity(qreal intensity) { set(m_in.intensity, intensity); }
    qreal orbitSize() const { return m_orbitSize; }
    void setOrbitSize(qreal size);
    int layers() const { return m_layers; }
    void setLayers(int layers);

    void paint(QPainter *painter) override;

protected:
    /// The still layer keeps its picture (its large glow is cheaper blended than drawn again); the
    /// moving layers paint straight into the frame.
    Painting painting() const override;
    /// Nothing for an item of ping rings alone while there are no pings.
    QRectF paintedArea() const override;

Q_SIGNALS:
    void inputsChanged();

private:
    void updateImplicitSize();
    Painting drawing() const;
    template<class T> void set(T &field, const T &value)
    {
        if (assign(field, value))
            Q_EMIT inputsChanged();
    }

    BrandPainting::OrbitInputs m_in;
    qreal m_orbitSize = 0;
    int m_layers = BrandPainting::OrbitWhole;
};
