#include "widgets/globe_painter.h"

#include "widgets/brand_painting.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>

GlobePainter::GlobePainter(QQuickItem *parent)
    : BrandPaintedItem(parent)
{
}

void GlobePainter::setTintTop(const QColor &color)
{
    if (assign(m_tintTop, color))
        Q_EMIT tintChanged();
}

void GlobePainter::setTintBottom(const QColor &color)
{
    if (assign(m_tintBottom, color))
        Q_EMIT tintChanged();
}

void GlobePainter::paint(QPainter *painter)
{
    if (!m_tintTop.isValid() || !m_tintBottom.isValid()) {
        BrandPainting::paintGlobe(*painter, size());
        return;
    }
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage layer((size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        BrandPainting::paintGlobe(lp, size());
        QLinearGradient tint(0, 0, 0, height());
        tint.setColorAt(0, m_tintTop);
        tint.setColorAt(1, m_tintBottom);
        lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        lp.fillRect(QRectF(QPointF(0, 0), size()), tint);
    }
    painter->drawImage(QRectF(QPointF(0, 0), size()), layer);
}
