#pragma once

#include "widgets/brand_painted_item.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

/// The connect button's breathing halo. Repaints when `value`, `color`, `coreSize` or `hiddenRadius`
/// changes.
///
/// `hiddenRadius` is how far from the centre something opaque lies over the halo (the core's ring): the
/// halo has nothing to draw, and no node, while it has not grown past it.
class HaloPainter : public BrandPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY inputsChanged)
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY inputsChanged)
    Q_PROPERTY(qreal coreSize READ coreSize WRITE setCoreSize NOTIFY inputsChanged)
    Q_PROPERTY(qreal hiddenRadius READ hiddenRadius WRITE setHiddenRadius NOTIFY inputsChanged)

public:
    explicit HaloPainter(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal value() const { return m_value; }
    void setValue(qreal value);
    qreal coreSize() const { return m_coreSize; }
    void setCoreSize(qreal size);
    qreal hiddenRadius() const { return m_hiddenRadius; }
    void setHiddenRadius(qreal radius);

    void paint(QPainter *painter) override;

protected:
    Painting painting() const override;
    /// The disc at its current size: it swells from the core's size to 1.7 times that, and only the
    /// square around it needs redrawing at each step; nothing while it is all hidden.
    QRectF paintedArea() const override;

Q_SIGNALS:
    void inputsChanged();

private:
    QColor m_color = Qt::white;
    qreal m_value = 0;
    qreal m_coreSize = 0;
    qreal m_hiddenRadius = 0;
};
