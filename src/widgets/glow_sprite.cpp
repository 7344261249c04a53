#include "widgets/glow_sprite.h"

#include "core/theme/theme_colors.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace GlowSprite {

namespace {

struct Sprite
{
    qreal radius = 0;
    QRgb colour = 0;
    QImage image;
};

/// A handful of glows are on screen at once (three dots, at one or two button sizes); a transition of
/// sizes or themes passes through more, and the oldest are dropped.
constexpr std::size_t Kept = 8;

/// The glow of `radius` device pixels centred on the corner shared by the picture's four middle pixels.
const QImage &sprite(qreal radius, const QColor &colour)
{
    thread_local std::vector<Sprite> kept;
    const QRgb key = colour.rgba();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->radius == radius && it->colour == key) {
            // The most recent at the back: that is the one dropped last.
            std::rotate(it, it + 1, kept.end());
            return kept.back().image;
        }
    }
    if (kept.size() == Kept)
        kept.erase(kept.begin());
    const int half = int(std::ceil(radius)) + 1;
    QImage image(2 * half, 2 * half, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        fillGradient(painter, QPointF(half, half), radius, colour);
    }
    kept.push_back(Sprite{radius, key, std::move(image)});
    return kept.back().image;
}

} // namespace

void fillGradient(QPainter &painter, const QPointF &centre, qreal radius, const QColor &from)
{
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, ColorMath::withAlpha(from, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius, radius);
}

void fill(QPainter &painter, const QPointF &centre, qreal radius, const QColor &colour, qreal strength)
{
    const QTransform transform = painter.transform();
    const bool plain = transform.type() <= QTransform::TxScale && transform.m11() > 0
                       && qFuzzyCompare(transform.m11(), transform.m22());
    if (!plain || radius <= 0) {
        fillGradient(painter, centre, radius, ColorMath::scaleAlpha(colour, strength));
        return;
    }
    const QImage &image = sprite(radius * transform.m11(), colour);
    const QPointF at = transform.map(centre);
    const QPoint corner(qRound(at.x()) - image.width() / 2, qRound(at.y()) - image.height() / 2);
    painter.save();
    painter.setTransform(QTransform());
    painter.setOpacity(painter.opacity() * strength);
    painter.drawImage(corner, image);
    painter.restore();
}

} // namespace GlowSprite
