/*
 * Loads a picture when its source is set, then draws it centred and cropped inside a rounded
 * rectangle; painting only reads the image setSource kept.
 */
#include "widgets/flag_image.h"

#include <QPainter>
#include <QPainterPath>

FlagImage::FlagImage(QQuickItem *parent)
    : BrandPaintedItem(parent)
{
}

void FlagImage::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    const QString path = source.startsWith(QLatin1String("assets/")) ? QStringLiteral(":/") + source : source;
    m_image = source.isEmpty() ? QImage() : QImage(path);
    update();
    // Signalled after the image is replaced, since ready shares this signal and is read from
    // m_image.
    Q_EMIT sourceChanged();
}

void FlagImage::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
    Q_EMIT radiusChanged();
}

void FlagImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QRectF target(0, 0, width(), height());
    QPainterPath clip;
    clip.addRoundedRect(target, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    // Cover the square, cropping the longer side.
    const QSizeF scaled = QSizeF(m_image.size()).scaled(target.size(), Qt::KeepAspectRatioByExpanding);
    // The visible part in image pixels: a 60 × 40 picture in a 30 × 30 item scales to 45 × 30, so
    // x is 7.5 × 60 / 45 = 10 and the width 40.
    const QRectF source((scaled.width() - width()) / 2 * m_image.width() / scaled.width(),
                        (scaled.height() - height()) / 2 * m_image.height() / scaled.height(),
                        width() * m_image.width() / scaled.width(),
                        height() * m_image.height() / scaled.height());
    painter->drawImage(target, m_image, source);
}
