#pragma once

#include <QQuickPaintedItem>
#include <QRectF>

#include <functional>
#include <optional>
#include <utility>

/// Base of the brand kit's painted items. A painter asks for a new frame only when an input it compares
/// has changed (`requestRepaint`); the count of such requests lets tests check the repaint rules.
///
/// An item that repaints every step of an animation returns its drawing from `painting()`: under Qt
/// Quick's software renderer it then paints straight into the window's frame (`DirectPaintNode`) instead
/// of into a picture of its size that is blended in afterwards; other renderers keep the picture. Either
/// way the drawing is the same, clipped to the same whole-pixel rectangle.
///
/// Under the software renderer the picture of any other item shown unscaled is held once, in the texture
/// of an image node, and covers only `paintedArea()` (Qt's own painted-item node keeps a second,
/// never-shown copy of it for texture providers, which these items are not); a scaled or turned item
/// keeps Qt's node. A hidden item holds no picture at all: it is painted again when it is shown. An item
/// that sets `opaquePainting` paints every pixel of its painted area; its picture has no alpha, so the
/// renderer copies it and skips whatever lies under it.
class BrandPaintedItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(int repaintRequests READ repaintRequests NOTIFY repainted)

public:
    explicit BrandPaintedItem(QQuickItem *parent = nullptr);

    int repaintRequests() const { return m_repaintRequests; }

Q_SIGNALS:
    void repainted();

protected:
    using Painting = std::function<void(QPainter &)>;

    void requestRepaint();

    /// The item's drawing for its current inputs and size, holding copies of them; empty (the default)
    /// keeps the picture under every renderer. An item returns one always or never.
    virtual Painting painting() const { return {}; }
    /// The part of the item the drawing can touch for the current inputs; the renderer redraws no more
    /// of the frame for it, a picture covers no more, and an item with none has no node at all. The
    /// whole item by default.
    virtual QRectF paintedArea() const { return QRectF(QPointF(0, 0), size()); }
    /// Columns of the item (item coordinates) across which the drawing is the same from one column to the
    /// next: a card's stretch between its rounded ends, where its edges run straight and its fill changes
    /// only from top to bottom. Under the software renderer the picture of such an item keeps its two ends
    /// and one column of that stretch, drawn stretched across it: the same pixels in a fraction of the
    /// memory. None by default.
    virtual std::optional<std::pair<qreal, qreal>> repeatedColumns() const { return std::nullopt; }

    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

    /// Stores `value` into `field` and repaints when it differs; answers whether it changed.
    template<class T> bool assign(T &field, const T &value)
    {
        if (field == value)
            return false;
        field = value;
        requestRepaint();
        return true;
    }

private:
    /// The image node showing the drawing of `area` (item coordinates, meeting the item), painted anew;
    /// a node holding the ends and one stretched column where the item has `repeatedColumns`.
    QSGNode *updatePicture(QSGNode *oldNode, const QRectF &area);
    /// The drawing of `pixels` (the window's pixels of the item) as a picture of that size.
    QImage paintPixels(const QRect &pixels, qreal sx, qreal sy);

    int m_repaintRequests = 0;
};
