/*
 * Paints the brand's pictures with QPainter, from the wireframe globe and the orbit to the
 * progress arc and the page backdrop. Callers pass sizes, colours and animation values, and no
 * animation state is kept here, so the same inputs give the same drawing. Geometry that a caller
 * may need for placing or clipping comes from small functions that the painting code uses as well,
 * or whose formulas it repeats, and the two have to stay in step. Effects that cannot be drawn
 * straight onto the target, the tinted globe and the blurred beams, are built in a temporary image
 * and then drawn as one picture.
 */
#include "widgets/brand_painting.h"

#include "widgets/brand_glyphs.h"
#include "widgets/glow_sprite.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace BrandPainting {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Degree = Pi / 180.0;

qreal shortestSide(const QSizeF &size) { return std::min(size.width(), size.height()); }

QColor white(double alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }

// Draws a line that may have gaps: an empty entry ends the current run and the next point starts a
// new one. A, B, gap, C, gap, D, E gives the lines A–B and D–E; the lone C is dropped.
void strokePolylines(QPainter &painter, const std::vector<std::optional<QPointF>> &points)
{
    QPolygonF run;
    auto flush = [&] {
        if (run.size() > 1)
            painter.drawPolyline(run);
        run.clear();
    };
    for (const auto &p : points) {
        if (!p) {
            flush();
            continue;
        }
        run << *p;
    }
    // The last run has no gap after it to end it.
    flush();
}

// One horizontal or vertical box pass of radius r over premultiplied pixels.
void boxPass(QImage &image, int r, bool horizontal)
{
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    std::vector<int> acc(4);
    // The pass writes back into the row it reads, while the moving window still has to subtract
    // pixels already overwritten, so it works from a copy of the originals.
    std::vector<QRgb> copy(len);
    for (int line = 0; line < lines; ++line) {
        auto px = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(image.scanLine(line))[i]
                              : reinterpret_cast<QRgb *>(image.scanLine(i))[line];
        };
        for (int i = 0; i < len; ++i)
            copy[i] = px(i);
        int sa = 0, sr = 0, sg = 0, sb = 0;
        auto add = [&](int i, int sign) {
            // Positions outside the image add nothing, which makes them count as transparent.
            if (i < 0 || i >= len)
                return;
            const QRgb c = copy[i];
            sa += sign * qAlpha(c);
            sr += sign * qRed(c);
            sg += sign * qGreen(c);
            sb += sign * qBlue(c);
        };
        for (int i = -r; i <= r; ++i)
            add(i, 1);
        // The divisor stays the full window width at the borders too, so the picture fades out
        // there. With r = 1 the first pixel becomes (copy[0] + copy[1]) / 3. All four channels
        // share the divisor, so a colour never exceeds its alpha and the result stays valid
        // premultiplied data.
        const int n = 2 * r + 1;
        for (int i = 0; i < len; ++i) {
            px(i) = qRgba(sr / n, sg / n, sb / n, sa / n);
            // Slides the window from pixel i to i + 1 by dropping one pixel and taking in one, so
            // the cost does not grow with the radius.
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

} // namespace

void paintGlyph(QPainter &painter, const QSizeF &size, GlyphKind kind, const QColor &color)
{
    switch (kind) {
    case GlyphKind::Shield:
        BrandGlyphs::drawShield(painter, size, color);
        break;
    case GlyphKind::Spark:
        BrandGlyphs::drawSpark(painter, size, color);
        break;
    case GlyphKind::Power:
        BrandGlyphs::drawPower(painter, size, color);
        break;
    case GlyphKind::ArrowRight:
        BrandGlyphs::drawArrowRight(painter, size, color);
        break;
    }
}

std::optional<QPointF> projectGlobePoint(double latitude, double longitude)
{
    // An orthographic view of a unit sphere, seen from above latitude 34°, longitude −40°: that
    // point lands on (0, 0) with depth 1. The result's y points up, so callers that draw have to
    // flip it.
    const double phi = latitude * Degree;
    const double lambda = (longitude + 40.0) * Degree;
    const double tau = 34.0 * Degree;
    const double x = std::cos(phi) * std::sin(lambda);
    const double depth = std::sin(phi) * std::sin(tau) + std::cos(phi) * std::cos(lambda) * std::cos(tau);
    const double y = std::sin(phi) * std::cos(tau) - std::cos(phi) * std::cos(lambda) * std::sin(tau);
    // Depth is positive on the side facing the viewer. The cut lies slightly above zero, so points
    // on the very rim count as hidden too.
    if (depth <= 0.02)
        return std::nullopt;
    return QPointF(x, y);
}

const std::array<QPointF, 7> &globeLocations()
{
    // In these points x holds the latitude and y the longitude. The order matters: paintGlobe
    // joins neighbours in the list with arcs, so seven entries give at most six arcs.
    static const std::array<QPointF, 7> points{{
        {34.1, -118.2},
        {43.7, -79.4},
        {40.7, -74.0},
        {51.5, -0.1},
        {52.4, 4.9},
        {50.1, 8.7},
        {47.4, 8.5},
    }};
    return points;
}

void paintGlobe(QPainter &painter, const QSizeF &size)
{
    // The 6% margin keeps the outline's stroke within the canvas. On a 200 × 200 canvas R is 94.
    const qreal R = shortestSide(size) / 2.0 * 0.94;
    auto onScreen = [R](double lat, double lon) -> std::optional<QPointF> {
        auto p = projectGlobePoint(lat, lon);
        if (!p)
            return std::nullopt;
        return QPointF(p->x() * R, -p->y() * R);
    };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.setBrush(Qt::NoBrush);

    // Widths grow with the globe but have a floor, so that small globes keep visible lines: at R =
    // 94, 0.006 × R is 0.564 and the floor of 0.6 applies.
    painter.setPen(QPen(white(0.8), std::max(0.006 * R, 0.6)));
    painter.drawEllipse(QPointF(0, 0), R, R);

    painter.setPen(QPen(white(0.34), std::max(0.005 * R, 0.5)));
    for (double lat : {-60.0, -30.0, 0.0, 30.0, 60.0}) {
        std::vector<std::optional<QPointF>> points;
        // Longitude 360 repeats longitude 0, which closes the circle where it is visible.
        for (int lon = 0; lon <= 360; lon += 3)
            points.push_back(onScreen(lat, lon));
        strokePolylines(painter, points);
    }
    // Each pass draws a whole great circle, up one meridian and down the opposite one, so four
    // start values give eight meridians 45° apart. Both halves meet at the pole, where longitude
    // makes no difference.
    for (double lon : {0.0, 45.0, 90.0, 135.0}) {
        std::vector<std::optional<QPointF>> points;
        for (int lat = -90; lat <= 90; lat += 3)
            points.push_back(onScreen(lat, lon));
        for (int lat = 90; lat >= -90; lat -= 3)
            points.push_back(onScreen(lat, lon + 180.0));
        strokePolylines(painter, points);
    }

    const auto &cities = globeLocations();
    QPen arcPen(white(0.85), std::max(0.012 * R, 0.9));
    arcPen.setCapStyle(Qt::RoundCap);
    painter.setPen(arcPen);
    for (size_t i = 0; i + 1 < cities.size(); ++i) {
        const auto p = onScreen(cities[i].x(), cities[i].y());
        const auto q = onScreen(cities[i + 1].x(), cities[i + 1].y());
        // An arc with one hidden end is left out whole rather than cut at the rim.
        if (!p || !q)
            continue;
        const QPointF d = *p - *q;
        const double chord = std::hypot(d.x(), d.y());
        const QPointF mid = (*p + *q) / 2.0;
        const double len = std::hypot(mid.x(), mid.y());
        // The arc bends away from the globe's centre. A midpoint exactly on the centre has no such
        // direction, so up is used and a division by zero avoided.
        const QPointF outwards = len > 0 ? mid / len : QPointF(0, -1);
        QPainterPath arc(*p);
        // A quadratic curve gets half way to its control point: for a chord of 100 the control
        // point lies 12 outwards and the arc bulges by 6.
        arc.quadTo(mid + outwards * (0.12 * chord), *q);
        painter.drawPath(arc);
    }

    painter.setPen(Qt::NoPen);
    // Drawn after the arcs, so the dots cover the arc ends.
    for (const QPointF &city : cities) {
        const auto p = onScreen(city.x(), city.y());
        if (!p)
            continue;
        const qreal halo = std::max(0.05 * R, 2.4);
        const qreal dot = std::max(0.022 * R, 1.2);
        painter.setBrush(white(0.22));
        painter.drawEllipse(*p, halo, halo);
        painter.setBrush(white(0.95));
        painter.drawEllipse(*p, dot, dot);
    }
    painter.restore();
}

void paintTintedGlobe(QPainter &painter, const QRectF &rect, const QColor &top, const QColor &bottom)
{
    // Without two valid colours there is nothing to tint with, and the globe is drawn in its own
    // white.
    if (!top.isValid() || !bottom.isValid()) {
        painter.save();
        painter.translate(rect.topLeft());
        paintGlobe(painter, rect.size());
        painter.restore();
        return;
    }
    // The lines are masked (source-in) on a layer of their own, so the tint reaches nothing under them.
    const QTransform &t = painter.transform();
    // Layer pixels per painter unit: the device's pixel ratio times the painter's scale along x,
    // which stays right under rotation. With a ratio of 2 and a scale of 1.5, a rect 400 wide
    // needs 1200 pixels.
    const qreal dpr = painter.device()->devicePixelRatio() * std::hypot(t.m11(), t.m12());
    const QSize full = (rect.size() * dpr).toSize();
    if (full.isEmpty())
        return;
    // The layer holds only the part the device shows (a pixel more each side for smoothing at the cut),
    // because a backdrop's globe reaches far past its edges. It keeps the whole layer's pixel grid and
    // scale, so what shows is what the whole layer would show.
    const QPaintDevice *device = painter.device();
    // The device's area, taken back into the painter's coordinates so that it can be intersected
    // with the clip and with rect.
    QRectF shown =
        painter.deviceTransform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    if (painter.hasClipping())
        shown &= painter.clipBoundingRect();
    shown &= rect;
    if (shown.isEmpty())
        return;
    // The size of one layer pixel in painter units, taken from the rounded pixel count so that the
    // full layer fits rect exactly.
    const qreal sx = rect.width() / full.width();
    const qreal sy = rect.height() / full.height();
    // Rounds outwards and clamps to the full layer. With rect.left() at −100, the shown part
    // starting at 0 and sx = 0.5, the cut is at pixel 200 and the layer starts at 199.
    const QPoint from(std::max(0, int(std::floor((shown.left() - rect.left()) / sx)) - 1),
                      std::max(0, int(std::floor((shown.top() - rect.top()) / sy)) - 1));
    const QPoint to(std::min(full.width(), int(std::ceil((shown.right() - rect.left()) / sx)) + 1),
                    std::min(full.height(), int(std::ceil((shown.bottom() - rect.top()) / sy)) + 1));
    QImage layer(QSize(to.x() - from.x(), to.y() - from.y()), QImage::Format_ARGB32_Premultiplied);
    // Lets the globe be painted in rect's own units, and has to be set before the painter below is
    // opened on the layer.
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.translate(-QPointF(from) / dpr);
        paintGlobe(lp, rect.size());
        // Spans the whole rect, not the cut-out part, so a line keeps its colour however much of
        // the globe is shown.
        QLinearGradient tint(0, 0, 0, rect.height());
        tint.setColorAt(0, top);
        tint.setColorAt(1, bottom);
        // Source-in keeps the alpha already in the layer and replaces its colour, so the white
        // lines serve purely as a mask for the gradient.
        lp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        lp.fillRect(QRectF(QPointF(0, 0), rect.size()), tint);
    }
    // The target is computed from the same pixel offsets as the layer, which puts the cut-out back
    // in its place. An opacity set by the caller applies here once, to the finished globe.
    painter.drawImage(QRectF(rect.left() + from.x() * sx, rect.top() + from.y() * sy, layer.width() * sx,
                             layer.height() * sy),
                      layer);
}

namespace {

struct OrbitDot
{
    // The home's fractions of width and height, and the dot's diameter as a fraction of the
    // shortest side; a glow has the radius 2.2 × k × side.
    qreal fx, fy, k;
    bool glow;
};

// Home (as fractions of the square), size factor and glow of the four dots, in drawing order.
constexpr OrbitDot DotTable[] = {
    {0.09, 0.3, 0.058, true},
    {0.96, 0.62, 0.077, true},
    {0.38, 0.91, 0.045, true},
    {0.78, 0.08, 0.038, false},
};

/// Each dot turns at its own rate, in degrees for the spin's `rotation`.
qreal dotAngle(qreal rotation, int index)
{
    // Positive rates turn clockwise on screen, negative ones the other way: a rotation of 36 turns
    // dot 0 by 60°, one of 52 turns dot 1 by −60°. At a rotation of 360 dot 0 stands at 600°, not
    // back at its home. The index has to lie within this table.
    constexpr qreal rates[] = {60.0 / 36.0, -60.0 / 52.0, 60.0 / 44.0, -1.0};
    return rotation * rates[index];
}

} // namespace

/// Where dot `index` is at the spin `rotation`: its home turned about the canvas centre. Glow and dot
/// are circles about that point, so the turn moves them and nothing else.
QPointF orbitDotCentre(const QSizeF &size, qreal rotation, int index)
{
    const OrbitDot &dot = DotTable[index];
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    // Qt applies the last of these calls first: the point is moved so that the centre becomes the
    // origin, turned, and moved back.
    QTransform turn;
    turn.translate(c.x(), c.y());
    turn.rotate(dotAngle(rotation, index));
    turn.translate(-c.x(), -c.y());
    return turn.map(QPointF(dot.fx * size.width(), dot.fy * size.height()));
}

QRectF orbitDotBounds(const QSizeF &size, qreal rotation, int index)
{
    const OrbitDot &dot = DotTable[index];
    const qreal s = shortestSide(size);
    const QPointF centre = orbitDotCentre(size, rotation, index);
    // The same radii as in paintOrbitDot; a change there belongs here too, or the box no longer
    // encloses what is drawn. For a side of 200, dot 0 needs 25.52 with its glow and dot 3, which
    // has none, 3.8.
    const qreal radius = dot.glow ? s * dot.k * 2.2 : s * dot.k / 2;
    return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

qreal orbitGlowReach(qreal side)
{
    // A dot circles the centre at its home's distance; its glow reaches 2.2 × k × S further.
    qreal reach = 0;
    for (const OrbitDot &dot : DotTable) {
        const qreal radius = std::hypot(dot.fx - 0.5, dot.fy - 0.5) + (dot.glow ? 2.2 * dot.k : dot.k / 2);
        // How far the dot's circle passes the square's edge, which lies 0.5 from the centre. Dot 1
        // decides: 0.475 + 0.169 − 0.5 is about 0.145, so a side of 200 gives 28.96, rounded up to
        // 29.
        reach = std::max(reach, radius - 0.5);
    }
    return std::ceil(reach * side);
}

void paintOrbit(QPainter &painter, const QSizeF &size, const OrbitInputs &in, int layers)
{
    using ColorMath::scaleAlpha;
    using ColorMath::withAlpha;
    const qreal s = shortestSide(size);
    const qreal r = s / 2.0;
    const QPointF c(size.width() / 2.0, size.height() / 2.0);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // The mask lets a caller paint the still parts, the pings and single dots separately. Within
    // one call the glow comes first, so that rings and dots lie over it.
    if ((layers & OrbitStill) && in.glow > 0)
        GlowSprite::fillGradient(painter, c, 0.9 * r, scaleAlpha(in.colors.accentGlow, in.glow));

    painter.setBrush(Qt::NoBrush);
    if (layers & OrbitStill) {
        painter.setPen(QPen(in.colors.hairline, 1));
        // Half a unit smaller, so the one-unit stroke stays inside the square.
        painter.drawEllipse(c, r - 0.5, r - 0.5);
        painter.setPen(QPen(withAlpha(in.colors.accent, 0.3), 1));
        painter.drawEllipse(c, 0.89 * r, 0.89 * r);
    }
    if (in.alive && (layers & OrbitPings)) {
        // Two rings half a cycle apart, which grow and fade out. For ping = 0.7 the second value
        // is 0.2; on a side of 200 the radii are 82 and 52, the alphas 0.165 and 0.44.
        for (qreal v : {in.ping, std::fmod(in.ping + 0.5, 1.0)}) {
            painter.setPen(QPen(withAlpha(in.colors.accent, (1 - v) * 0.55), 1));
            const qreal radius = pingRadius(v, s);
            painter.drawEllipse(c, radius, radius);
        }
    }

    for (int i = 0; i < OrbitDotCount; ++i) {
        // Relies on the dots' flags being consecutive bits that start at OrbitDot1.
        if (layers & (OrbitDot1 << i))
            paintOrbitDot(painter, s, in, i, orbitDotCentre(size, in.rotation, i));
    }
    painter.restore();
}

void paintOrbitDot(QPainter &painter, qreal side, const OrbitInputs &in, int index, QPointF centre)
{
    const OrbitDot &dot = DotTable[index];
    // The last dot takes the second accent, the others the first.
    const QColor colour = index == OrbitDotCount - 1 ? in.colors.accentSecond : in.colors.accent;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (dot.glow)
        GlowSprite::fill(painter, centre, side * dot.k * 2.2, in.colors.accentGlow, in.intensity);
    painter.setBrush(ColorMath::withAlpha(colour, in.intensity));
    painter.drawEllipse(centre, side * dot.k / 2, side * dot.k / 2);
    painter.restore();
}

// Runs from 40% of the half side at value 0 to the square's edge at 1.
qreal pingRadius(qreal value, qreal side) { return (0.4 + 0.6 * value) * side / 2.0; }

// Grows from the core's own radius to 1.7 times it: a core of 100 gives 50 at value 0 and 85 at 1.
qreal haloRadius(qreal value, qreal coreSize) { return coreSize / 2.0 * (1 + 0.7 * value); }

void paintHalo(QPainter &painter, const QSizeF &size, const QColor &color, qreal value, qreal coreSize,
               qreal hiddenRadius)
{
    const qreal radius = haloRadius(value, coreSize);
    // Nothing of the disc would show beyond the area the caller declares hidden, so the fill is
    // skipped.
    if (radius <= hiddenRadius)
        return;
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColorMath::withAlpha(color, (1 - value) * 0.45));
    // The whole disc even past `hiddenRadius`: a disc with a hole costs more to fill than the pixels the
    // hole saves.
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

void paintSpinner(QPainter &painter, const QSizeF &size, qreal progress, const QColor &color)
{
    const qreal t = 0.1 * shortestSide(size);
    // The arc's stroke straddles this rectangle's edge, so half the width is taken off on all
    // sides.
    const QRectF rect = QRectF(QPointF(0, 0), size).adjusted(t / 2, t / 2, -t / 2, -t / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ColorMath::withAlpha(color, 0.22), t));
    painter.drawEllipse(rect);

    // In one cycle the start makes two full turns while the arc grows from 40° to 260° and shrinks
    // back, so progress 1 looks like 0 and the loop has no jump. At 0.25 the start is 180° and the
    // length 150°.
    const double a = progress * 2 * Pi;
    const double startDeg = 2 * a / Degree;
    const double sweepDeg = 40 + 220 * (0.5 - 0.5 * std::cos(a));
    QPen head(color, t);
    head.setCapStyle(Qt::RoundCap);
    painter.setPen(head);
    // Clockwise angles become negative in Qt's anticlockwise sixteenths.
    painter.drawArc(rect, int(std::lround(-startDeg * 16)), int(std::lround(-sweepDeg * 16)));
    painter.restore();
}

// A width of 1040 or more gives full strength, 520 gives 0.5, and 416 or less the floor of 0.4.
qreal beamStrength(qreal width) { return std::clamp(width / 1040.0, 0.4, 1.0); }

void blur(QImage &image, qreal sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    // boxPass reads four premultiplied 8-bit channels per pixel. The caller's image itself is
    // replaced, so its format may have changed afterwards.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of this radius have about the same spread as the gaussian.
    const int r = std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, r, true);
        boxPass(image, r, false);
    }
}

void paintBackdrop(QPainter &painter, const QSizeF &size, const ThemeColors &colors, bool beams)
{
    using ColorMath::scaleAlpha;
    using ColorMath::withAlpha;
    const qreal w = size.width();
    const qreal h = size.height();
    painter.save();

    QLinearGradient fade(0, 0, 0, h);
    fade.setColorAt(0, colors.hairline);
    fade.setColorAt(0.55, scaleAlpha(colors.hairline, 0.5));
    fade.setColorAt(1, withAlpha(colors.hairline, 0));
    // The gradient runs down the page, so vertical lines fade along their length, while a
    // horizontal line has the one colour that belongs to its height.
    painter.setPen(QPen(QBrush(fade), 1));
    // Starting at 0.5 centres the one-unit lines on pixels at a scale of 1. A width of 1040 gets
    // 15 lines, the last at 1008.5.
    for (qreal x = 0.5; x < w; x += 72)
        painter.drawLine(QPointF(x, 0), QPointF(x, h));
    for (qreal y = 0.5; y < h; y += 72)
        painter.drawLine(QPointF(0, y), QPointF(w, y));

    if (beams && w > 0 && h > 0) {
        const qreal k = beamStrength(w);
        const QColor beam =
            colors.isDark() ? white(0.07 * k) : withAlpha(QColor::fromRgb(0x4F9A2F), 0.09 * k);
        // In page units; the floor of 10 applies below a width of 500.
        const qreal sigma = std::max(0.02 * w, 10.0);
        // The blur is soft, so a quarter-resolution layer is enough and keeps the pass cheap.
        const qreal scale = 0.25;
        QImage layer(QSize(int(std::ceil(w * scale)), int(std::ceil(h * scale))),
                     QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            lp.setRenderHint(QPainter::Antialiasing);
            lp.scale(scale, scale);
            const qreal shear = std::tan(28 * Degree);
            // Two mirrored beams near the left and right edges, with the opposite shears leaning
            // both tops towards the middle.
            for (auto [cx, sh] : {std::pair{0.05 * w, -shear}, std::pair{0.95 * w, shear}}) {
                // Taller than the page by a tenth at both ends, so the beam's ends stay out of
                // sight.
                const QRectF rect(cx - 0.23 * w, 0.5 * h - 0.6 * h, 0.46 * w, 1.2 * h);
                QLinearGradient g(rect.left(), 0, rect.right(), 0);
                // Colour shows between 0.4 and 0.6 of the rectangle, so at a width of 1040 the
                // band is about 96 wide before the blur.
                g.setColorAt(0.4, withAlpha(beam, 0));
                g.setColorAt(0.5, beam);
                g.setColorAt(0.6, withAlpha(beam, 0));
                lp.save();
                // Shearing about the beam's own centre keeps its middle at cx. On a page 700 high
                // the top and bottom edges move about 186 sideways.
                lp.translate(cx, 0.5 * h);
                lp.shear(sh, 0);
                lp.translate(-cx, -0.5 * h);
                lp.fillRect(rect, g);
                lp.restore();
            }
        }
        // Sigma shrinks with the layer: 20.8 at a width of 1040 becomes 5.2 here, which blur turns
        // into a box radius of 5.
        blur(layer, sigma * scale);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, w, h), layer);
    }

    // A unit circle, stretched below into an ellipse centred on the middle of the bottom edge. The
    // colour ends at 0.7 of the radius, so on a 1040 × 700 page it reaches about 510 to each side
    // and 270 up.
    QRadialGradient glow(QPointF(0, 0), 1.0);
    glow.setColorAt(0, colors.accentGlow);
    glow.setColorAt(0.7, withAlpha(colors.accentGlow, 0));
    glow.setColorAt(1, withAlpha(colors.accentGlow, 0));
    QTransform ellipse;
    ellipse.translate(w / 2, h);
    ellipse.scale(0.7 * w, 0.55 * h);
    painter.setTransform(ellipse, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    bool invertible = false;
    // The painter now works in the ellipse's units, so the page rectangle is mapped back into them
    // to fill exactly the page. With a width or height of zero there is no inverse, and the glow
    // is skipped.
    const QTransform back = ellipse.inverted(&invertible);
    if (invertible)
        painter.drawRect(back.mapRect(QRectF(0, 0, w, h)));
    painter.restore();
}

} // namespace BrandPainting
