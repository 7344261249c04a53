#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>

/// The largest difference of any premultiplied channel (alpha included) of any pixel of two images of the
/// same size, 0–255: how far a drawing made one way is from the same drawing made another. Premultiplied,
/// as pixels are blended: a faint pixel's colour rounds coarsely and would otherwise count as a change.
inline int largestChannelDifference(const QImage &a, const QImage &b)
{
    const QImage p = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage q = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const QRgb u = p.pixel(x, y);
            const QRgb v = q.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                              std::abs(qBlue(u) - qBlue(v)), std::abs(qAlpha(u) - qAlpha(v))});
        }
    }
    return worst;
}
