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
    // Whole pixels of the picture's own size (the painted item's path would round the item's size to
    // it), so the edge of the drawing is never cut between two. With nothing to draw there is no node:
    // a painting node is redrawn in every frame, and an empty rectangle means the whole window to the
    // software renderer.
    const QRect bounds = paintedArea().toAlignedRect().intersected(QRect(QPoint(0, 0), size().toSize()));
    if (bounds.isEmpty()) {
        delete oldNode;
        return nullptr;
    }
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
    auto *node = static_cast<DirectPaintNode *>(oldNode);
    if (!node)
        node = new DirectPaintNode(window());
    node->setPainting(std::move(drawing), bounds);
    return node;
}
