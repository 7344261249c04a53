#include "widgets/brand_painted_item.h"

BrandPaintedItem::BrandPaintedItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BrandPaintedItem::requestRepaint()
{
    ++m_repaintRequests;
    update();
    Q_EMIT repainted();
}
