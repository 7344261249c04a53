#pragma once

#include "widgets/brand_painted_item.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

/// The connect button's breathing halo. Repaints when `value`, `color` or `coreSize` changes.
class HaloPainter : public BrandPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY inputsChanged)
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY inputsChanged)
    Q_PROPERTY(qreal coreSize READ coreSize WRITE setCoreSize NOTIFY inputsChanged)

public:
    explicit HaloPainter(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal value() const { return m_value; }
    void setValue(qreal value);
    qreal coreSize() const { return m_coreSize; }
    void setCoreSize(qreal size);

    void paint(QPainter *painter) override;

protected:
    Painting painting() const override;
    /// The disc at its current size: it swells from the core's size to 1.7 times that, and only the
    /// square around it needs redrawing at each step.
    QRectF paintedArea() const override;

Q_SIGNALS:
    void inputsChanged();

private:
    QColor m_color = Qt::white;
    qreal m_value = 0;
    qreal m_coreSize = 0;
};
