#pragma once

#include <QColor>
#include <QPointF>

class QPainter;

/// The soft glow of the orbit's dots: a circle filled with a radial gradient from a colour to
/// transparent. The dots move at every step of the spin, and evaluating that gradient pixel by pixel is
/// most of what a step costs, so the gradient is drawn once into a picture of the glow's size in device
/// pixels and that picture is blended where the glow goes.
namespace GlowSprite {

/// Fills the circle of `radius` around `centre` (in the painter's coordinates) with a radial gradient
/// from `colour`, its alpha scaled by `strength` (0–1), at the centre to transparent at the rim.
///
/// Where the painter only moves and scales uniformly, the picture lands on the whole device pixel nearest
/// to the exact centre. The gradient has no edge (it is transparent at the rim), so that half-pixel
/// shift changes no pixel by more than the gradient's slope over half a pixel, under 2/255 for the
/// orbit's glows. Under any other transform the gradient is filled as it stands.
///
/// Pictures are kept per thread for the last few radii and colours asked for.
void fill(QPainter &painter, const QPointF &centre, qreal radius, const QColor &colour, qreal strength);

/// The same glow filled as the gradient itself, for one drawn once (the orbit's still glow) and for the
/// cases the picture cannot serve.
void fillGradient(QPainter &painter, const QPointF &centre, qreal radius, const QColor &from);

} // namespace GlowSprite
