#include "widgets/brand_painted_item.h"

#include "widgets/direct_paint_node.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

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

QSGNode *BrandPaintedItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    const bool software =
        window() && window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    Painting drawing = software ? painting() : Painting{};
    // A node of the other kind (the item changed which way it paints) is not reused.
    if (oldNode && (oldNode->type() == QSGNode::RenderNodeType) != bool(drawing)) {
        delete oldNode;
        oldNode = nullptr;
    }
    if (!drawing)
        return QQuickPaintedItem::updatePaintNode(oldNode, data);
    // The picture's own size: the painted item's path would round the item's size to it.
    const QSize pictureSize = size().toSize();
    if (pictureSize.isEmpty()) {
        delete oldNode;
        return nullptr;
    }
    auto *node = static_cast<DirectPaintNode *>(oldNode);
    if (!node)
        node = new DirectPaintNode(window());
    // Whole pixels, as the picture would be: the edge of the drawing is never cut between two.
    const QRectF bounds = paintedArea().toAlignedRect().intersected(QRect(QPoint(0, 0), pictureSize));
    if (bounds.isEmpty()) {
        // (An empty rectangle would mean the whole window to the renderer.)
        delete node;
        return nullptr;
    }
    node->setPainting(std::move(drawing), bounds);
    return node;
}
