/*
 * Holds a paint callback with its bounds and runs it on the window's own QPainter when the scene
 * graph renders the node; setPainting draws nothing itself, it stores both and marks the node
 * dirty.
 */
#include "widgets/direct_paint_node.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>

DirectPaintNode::DirectPaintNode(QQuickWindow *window)
    : m_window(window)
{
}

void DirectPaintNode::setPainting(Painting painting, const QRectF &bounds)
{
    m_painting = std::move(painting);
    m_bounds = bounds;
    markDirty(QSGNode::DirtyMaterial);
}

void DirectPaintNode::render(const RenderState *state)
{
    QSGRendererInterface *renderer = m_window->rendererInterface();
    auto *painter =
        static_cast<QPainter *>(renderer->getResource(m_window, QSGRendererInterface::PainterResource));
    if (!painter || !m_painting)
        return;
    // The clip first: it is given in the frame's coordinates.
    const QRegion *clip = state->clipRegion();
    if (clip && !clip->isEmpty())
        painter->setClipRegion(*clip, Qt::ReplaceClip);
    painter->setTransform(matrix()->toTransform());
    painter->setOpacity(inheritedOpacity());
    // Set after the transform, so m_bounds is read in the item's coordinates; intersecting keeps
    // the clip already set in force.
    painter->setClipRect(m_bounds, Qt::IntersectClip);
    m_painting(*painter);
}
