#pragma once

#include <QRectF>
#include <QSGRenderNode>

#include <functional>

class QPainter;
class QQuickWindow;

/// A scene-graph node that paints with QPainter straight into the frame of a window drawn by Qt Quick's
/// software renderer: no picture of the item's size is kept, cleared, copied and blended each time it
/// changes, only the pixels the drawing covers are touched.
///
/// The painting is a call holding its own copy of the inputs (it may run while the item changes), made in
/// the item's coordinates and clipped to `bounds`, the rectangle the renderer redraws for this node.
class DirectPaintNode : public QSGRenderNode
{
public:
    using Painting = std::function<void(QPainter &)>;

    explicit DirectPaintNode(QQuickWindow *window);

    /// Takes the next painting and marks the node for a redraw.
    void setPainting(Painting painting, const QRectF &bounds);

    void render(const RenderState *state) override;
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return m_bounds; }

private:
    QQuickWindow *m_window;
    Painting m_painting;
    QRectF m_bounds;
};
