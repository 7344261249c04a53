#pragma once

#include "core/theme/theme_colors.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <array>
#include <optional>

class QPainter;

/// The brand's drawings as pure functions of their inputs and the canvas size. The painted items of the
/// brand kit call them; tests call them on images. Coordinates are logical pixels, origin top left, y
/// down; angles grow clockwise from the positive x axis; S is the canvas's shortest side.
namespace BrandPainting {

enum class GlyphKind { ArrowRight, Power, Spark, Shield };

void paintGlyph(QPainter &painter, const QSizeF &size, GlyphKind kind, const QColor &color);

/// The globe's projection of (latitude, longitude) in degrees onto the unit disc (y up), turned by +40°
/// in longitude and tilted by 34°; nothing for a point on the far side (depth at or below 0.02).
std::optional<QPointF> projectGlobePoint(double latitude, double longitude);
/// The globe's fixed location points (latitude, longitude).
const std::array<QPointF, 7> &globeLocations();
/// The wire-frame globe in white at fixed alphas, centred, radius 0.47 × S.
void paintGlobe(QPainter &painter, const QSizeF &size);
/// The globe filling `rect`, its lines tinted top to bottom from `top` to `bottom` (white when either is
/// invalid), at the painter's opacity.
void paintTintedGlobe(QPainter &painter, const QRectF &rect, const QColor &top, const QColor &bottom);

struct OrbitInputs
{
    ThemeColors colors;
    qreal rotation = 0; ///< degrees
    qreal ping = 0;     ///< 0–1
    bool alive = false;
    qreal glow = 0;      ///< 0–0.85
    qreal intensity = 0; ///< 0–1
    bool operator==(const OrbitInputs &) const = default;
};
/// The orbit's layers, painted bottom to top: what stays still (the glow and the two fixed rings; it reads
/// only `colors` and `glow`), the ping rings, then each of the four dots. Painted one over the other in
/// that order they are the whole orbit.
enum OrbitLayers {
    OrbitStill = 1,
    OrbitPings = 2,
    OrbitDot1 = 4,
    OrbitDot2 = 8,
    OrbitDot3 = 16,
    OrbitDot4 = 32,
    OrbitDots = OrbitDot1 | OrbitDot2 | OrbitDot3 | OrbitDot4,
    OrbitMoving = OrbitPings | OrbitDots,
    OrbitWhole = OrbitStill | OrbitMoving
};
constexpr int OrbitDotCount = 4;
void paintOrbit(QPainter &painter, const QSizeF &size, const OrbitInputs &in, int layers = OrbitWhole);
/// Where dot `index` (0–3) paints on a canvas of `size` at the spin `rotation`: its glow's square, or
/// the dot's own for the one without a glow.
QRectF orbitDotBounds(const QSizeF &size, qreal rotation, int index);
/// The centre of dot `index` on a canvas of `size` at the spin `rotation`.
QPointF orbitDotCentre(const QSizeF &size, qreal rotation, int index);
/// Dot `index` of an orbit whose shortest side is `side` (its glow, then the dot), centred on `centre`,
/// with `in`'s colours and intensity. `paintOrbit` paints each dot so, at `orbitDotCentre`.
void paintOrbitDot(QPainter &painter, qreal side, const OrbitInputs &in, int index, QPointF centre);
/// How far past the sides of an S × S orbit the dots' glows reach, wherever the spin has carried them.
qreal orbitGlowReach(qreal side);

/// The radius of a ping ring at `value` (0–1) on an orbit whose shortest side is `side`.
qreal pingRadius(qreal value, qreal side);
/// The halo's radius at `value` around a core of `coreSize`.
qreal haloRadius(qreal value, qreal coreSize);
/// A disc that swells from the core's size to 1.7 times it and fades out as `value` goes 0 → 1. Nothing
/// while it lies within `hiddenRadius`, where the core covers it.
void paintHalo(QPainter &painter, const QSizeF &size, const QColor &color, qreal value, qreal coreSize,
               qreal hiddenRadius = 0);

void paintSpinner(QPainter &painter, const QSizeF &size, qreal progress, const QColor &color);

/// The page backdrop: grid, the two blurred skewed light beams (with `beams`), the bottom glow.
void paintBackdrop(QPainter &painter, const QSizeF &size, const ThemeColors &colors, bool beams);
/// The strength factor of the beams: width / 1040 kept within 0.4–1.0.
qreal beamStrength(qreal width);

/// Approximates a gaussian blur of standard deviation `sigma` (pixels) with three box passes, in place.
void blur(QImage &image, qreal sigma);

} // namespace BrandPainting
