/*
 * Keeps the progress and colour that `paint` hands to BrandPainting::paintSpinner with the item's
 * size; a setter emits `inputsChanged` only when `assign` returns true.
 */
#include "widgets/spinner_painter.h"

#include "widgets/brand_painting.h"

SpinnerPainter::SpinnerPainter(QQuickItem *parent)
    : BrandPaintedItem(parent)
{
}

void SpinnerPainter::setProgress(qreal progress)
{
    if (assign(m_progress, progress))
        Q_EMIT inputsChanged();
}

void SpinnerPainter::setColor(const QColor &color)
{
    if (assign(m_color, color))
        Q_EMIT inputsChanged();
}

void SpinnerPainter::paint(QPainter *painter)
{
    BrandPainting::paintSpinner(*painter, size(), m_progress, m_color);
}
