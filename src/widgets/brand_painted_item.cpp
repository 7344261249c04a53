#include "widgets/brand_painted_item.h"

BrandPaintedItem::BrandPaintedItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BrandPaintedItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemVisibleHasChanged) {
        setFlag(ItemHasContents, value.boolValue);
        if (value.boolValue)
            update();
    }
    QQuickPaintedItem::itemChange(change, value);
}

void BrandPaintedItem::requestRepaint()
{
    ++m_repaintRequests;
    update();
    Q_EMIT repainted();
}
