#pragma once

#include "core/theme/theme_colors.h"
#include "widgets/brand_painted_item.h"

#include <QPointF>
#include <QtQml/qqmlregistration.h>

/// A radial gauge with one axis from `minimum` to `maximum` over a 270° sweep that opens at the bottom:
/// the axis line (0.09 of the radius, rounded ends, deep accent), major and minor ticks (0.06 and 0.03
/// of the radius, 1.5 wide, strong hairline and hairline), the labels of the major ticks ("Fira Code"
/// 11, subtle ink), the range from the minimum to `value` (0.09 thick, a sweep from accent to second
/// accent) and a needle at `value` (0.72 of the radius, 1 wide at its base and 4 at its tip, accent)
/// with a knob of 0.07 of the radius. `value` outside the axis is drawn at its nearer end. Repaints when
/// an input or its size changes.
class RadialGaugePainter : public BrandPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ThemeColors colors READ colors WRITE setColors NOTIFY inputsChanged)
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY inputsChanged)
    Q_PROPERTY(qreal minimum READ minimum WRITE setMinimum NOTIFY inputsChanged)
    Q_PROPERTY(qreal maximum READ maximum WRITE setMaximum NOTIFY inputsChanged)
    Q_PROPERTY(qreal interval READ interval WRITE setInterval NOTIFY inputsChanged)
    /// Where the centre of the dial lies in the item, for what sits on top of it.
    Q_PROPERTY(QPointF dialCentre READ dialCentre NOTIFY geometryChanged)
    Q_PROPERTY(qreal radius READ radius NOTIFY geometryChanged)

public:
    static constexpr qreal StartDegrees = 135; ///< clockwise from three o'clock
    static constexpr qreal SweepDegrees = 270;

    explicit RadialGaugePainter(QQuickItem *parent = nullptr);

    ThemeColors colors() const { return m_colors; }
    void setColors(const ThemeColors &colors);
    qreal value() const { return m_value; }
    void setValue(qreal value);
    qreal minimum() const { return m_minimum; }
    void setMinimum(qreal minimum);
    qreal maximum() const { return m_maximum; }
    void setMaximum(qreal maximum);
    qreal interval() const { return m_interval; }
    void setInterval(qreal interval);

    QPointF dialCentre() const;
    qreal radius() const;
    /// The clockwise angle from three o'clock at which `value` is drawn (clamped to the axis).
    qreal angleFor(qreal value) const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void inputsChanged();
    void geometryChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    ThemeColors m_colors = ThemeColors::dark();
    qreal m_value = 0;
    qreal m_minimum = 0;
    qreal m_maximum = 100;
    qreal m_interval = 10;
};
