#pragma once

#include "widgets/brand_painted_item.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

/// A circle filling the item, with a top-to-bottom gradient and anti-aliased edges under every renderer.
/// (Qt Quick's software renderer draws a Rectangle that has both a radius and a gradient with hard,
/// stepped edges.) Repaints when either colour changes.
class DiscPainter : public BrandPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor topColor READ topColor WRITE setTopColor NOTIFY inputsChanged)
    Q_PROPERTY(QColor bottomColor READ bottomColor WRITE setBottomColor NOTIFY inputsChanged)

public:
    explicit DiscPainter(QQuickItem *parent = nullptr);

    QColor topColor() const { return m_top; }
    void setTopColor(const QColor &color);
    QColor bottomColor() const { return m_bottom; }
    void setBottomColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void inputsChanged();

private:
    QColor m_top = Qt::white;
    QColor m_bottom = Qt::white;
};
