/*
 * Fills the ellipse inscribed in the item with a vertical gradient; the setters signal a change
 * only when the base's assign reports one.
 */
#include "widgets/disc_painter.h"

#include <QLinearGradient>
#include <QPainter>

DiscPainter::DiscPainter(QQuickItem *parent)
    : BrandPaintedItem(parent)
{
}

void DiscPainter::setTopColor(const QColor &color)
{
    if (assign(m_top, color))
        Q_EMIT inputsChanged();
}

void DiscPainter::setBottomColor(const QColor &color)
{
    if (assign(m_bottom, color))
        Q_EMIT inputsChanged();
}

void DiscPainter::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    // Both ends share the same x, so the colour varies with height alone: halfway down it is an
    // even mix.
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, m_top);
    gradient.setColorAt(1, m_bottom);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(box);
    painter->restore();
}
