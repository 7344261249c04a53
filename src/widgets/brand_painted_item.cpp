#include "widgets/brand_painted_item.h"

#include "widgets/direct_paint_node.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGRendererInterface>

#include <algorithm>
#include <cmath>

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

namespace {

/// Which of the three ways of painting a node serves.
enum class NodeKind { Direct, Picture, PaintedItem };

NodeKind kindOf(QSGNode *node)
{
    if (node->type() == QSGNode::RenderNodeType)
        return NodeKind::Direct;
    // A picture is one image node, or a plain node holding the pieces of a sliced one.
    return node->type() == QSGNode::BasicNodeType || dynamic_cast<QSGImageNode *>(node)
               ? NodeKind::Picture
               : NodeKind::PaintedItem;
}

} // namespace

QSGNode *BrandPaintedItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    // Whole pixels of the picture's own size (the painted item's path would round the item's size to
    // it), so the edge of the drawing is never cut between two. With nothing to draw there is no node:
    // a painting node is redrawn in every frame, and an empty rectangle means the whole window to the
    // software renderer.
    const QRectF area = paintedArea();
    const QRect bounds = area.toAlignedRect().intersected(QRect(QPoint(0, 0), size().toSize()));
    if (bounds.isEmpty() || !isVisible()) {
        delete oldNode;
        return nullptr;
    }
    const bool software =
        window() && window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    Painting drawing = software ? painting() : Painting{};
    // Shown scaled or turned, a still item keeps Qt's painted-item node: the renderer measured cheaper at
    // resampling its picture in every frame than an image node's.
    const NodeKind kind = drawing ? NodeKind::Direct
                          : software && itemTransform(nullptr, nullptr).type() <= QTransform::TxTranslate
                              ? NodeKind::Picture
                              : NodeKind::PaintedItem;
    // A node of another kind (the item changed which way it paints) is not reused.
    if (oldNode && kindOf(oldNode) != kind) {
        delete oldNode;
        oldNode = nullptr;
    }
    if (kind == NodeKind::Picture)
        return updatePicture(oldNode, area);
    if (kind == NodeKind::PaintedItem)
        return QQuickPaintedItem::updatePaintNode(oldNode, data);
    auto *node = static_cast<DirectPaintNode *>(oldNode);
    if (!node)
        node = new DirectPaintNode(window());
    node->setPainting(std::move(drawing), bounds);
    return node;
}

void BrandPaintedItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    // Hidden with its page or on its own, the item lets its picture go; shown again, it paints anew.
    if (change == ItemVisibleHasChanged)
        update();
    QQuickPaintedItem::itemChange(change, value);
}

QImage BrandPaintedItem::paintPixels(const QRect &pixels, qreal sx, qreal sy)
{
    // An item that paints every pixel of itself (`opaquePainting`) gets a picture without alpha: the
    // renderer then copies it instead of blending it, and draws nothing that lies under it.
    const bool opaque = opaquePainting();
    QImage picture(pixels.size(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    picture.fill(opaque ? Qt::black : Qt::transparent);
    QPainter painter(&picture);
    if (antialiasing())
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                               | QPainter::SmoothPixmapTransform);
    painter.translate(-pixels.topLeft());
    painter.scale(sx, sy);
    paint(&painter);
    return picture;
}

namespace {

/// An image node over `picture`, shown on `target` (the window's pixels of the item, divided back to
/// item coordinates by `sx`, `sy`). The texture shares the picture's pixels; a reused node lets its
/// previous texture go.
QSGImageNode *pictureNode(QQuickWindow *window, QSGImageNode *node, const QImage &picture,
                          const QRect &target, qreal sx, qreal sy, QSGTexture::Filtering filtering)
{
    if (!node) {
        node = window->createImageNode();
        node->setOwnsTexture(true);
    }
    const bool opaque = !picture.hasAlphaChannel();
    node->setTexture(window->createTextureFromImage(picture, opaque ? QQuickWindow::CreateTextureOptions()
                                                                    : QQuickWindow::TextureHasAlphaChannel));
    node->setRect(QRectF(target.x() / sx, target.y() / sy, target.width() / sx, target.height() / sy));
    node->setSourceRect(QRectF(QPointF(0, 0), picture.size()));
    node->setFiltering(filtering);
    return node;
}

/// Below this many repeated columns the three pieces cost more nodes than they save pixels.
constexpr int MinRepeatedColumns = 16;

} // namespace

QSGNode *BrandPaintedItem::updatePicture(QSGNode *oldNode, const QRectF &area)
{
    // The pixels the painted item's own node would paint (the item's rounded size at the window's pixel
    // ratio, cleared, antialiased as the item asks), but only those of the painted area: a card's room
    // for a shadow it does not cast costs neither memory nor blending. The caller has checked that the
    // area meets the item's whole pixels, so neither size is empty.
    const QSize itemSize = size().toSize();
    const QSize itemPixels = itemSize * window()->effectiveDevicePixelRatio();
    const qreal sx = qreal(itemPixels.width()) / itemSize.width();
    const qreal sy = qreal(itemPixels.height()) / itemSize.height();
    const QRect pixels = QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy)
                             .toAlignedRect()
                             .intersected(QRect(QPoint(0, 0), itemPixels));
    const QSGTexture::Filtering filtering = smooth() ? QSGTexture::Linear : QSGTexture::Nearest;

    // The whole columns inside the repeated stretch: the first of them is kept and stretched over all.
    int first = 0;
    int end = 0;
    if (const auto columns = repeatedColumns()) {
        first = std::max(int(std::ceil(columns->first * sx)), pixels.left());
        end = std::min(int(std::floor(columns->second * sx)), pixels.right() + 1);
    }
    const bool sliced = end - first >= MinRepeatedColumns;
    const bool wasSliced = oldNode && oldNode->type() == QSGNode::BasicNodeType;
    if (oldNode && sliced != wasSliced) {
        delete oldNode;
        oldNode = nullptr;
    }
    if (!sliced)
        return pictureNode(window(), static_cast<QSGImageNode *>(oldNode), paintPixels(pixels, sx, sy),
                           pixels, sx, sy, filtering);

    // The two ends and one column, each painted as the whole picture would paint those pixels.
    QSGNode *holder = oldNode ? oldNode : new QSGNode;
    while (QSGNode *piece = holder->firstChild()) {
        holder->removeChildNode(piece);
        delete piece;
    }
    const QRect left(pixels.left(), pixels.top(), first - pixels.left(), pixels.height());
    const QRect column(first, pixels.top(), 1, pixels.height());
    const QRect right(end, pixels.top(), pixels.right() + 1 - end, pixels.height());
    if (!left.isEmpty())
        holder->appendChildNode(
            pictureNode(window(), nullptr, paintPixels(left, sx, sy), left, sx, sy, filtering));
    // Every column of the stretch is this one: shown without filtering, the stretch copies it exactly.
    holder->appendChildNode(pictureNode(window(), nullptr, paintPixels(column, sx, sy),
                                        QRect(first, pixels.top(), end - first, pixels.height()), sx, sy,
                                        QSGTexture::Nearest));
    if (!right.isEmpty())
        holder->appendChildNode(
            pictureNode(window(), nullptr, paintPixels(right, sx, sy), right, sx, sy, filtering));
    return holder;
}
