#include "support/image_difference.h"
#include "widgets/backdrop_painter.h"
#include "widgets/brand_painting.h"
#include "widgets/brand_style.h"
#include "widgets/globe_painter.h"
#include "widgets/glow_sprite.h"
#include "widgets/glyph_painter.h"
#include "widgets/halo_painter.h"
#include "widgets/headline_text.h"
#include "widgets/orbit_painter.h"
#include "widgets/orbit_satellite.h"
#include "widgets/spinner_painter.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QTest>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

QImage render(const QSize &size, const std::function<void(QPainter &)> &paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

// The smallest rectangle holding every pixel with some coverage.
QRect inkBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 40)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace

class BrandPaintingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void globeProjection_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QPointF>("where");
        // Facing point of the equator: straight below the centre by sin 34°.
        QTest::newRow("equator facing") << 0.0 << -40.0 << true << QPointF(0, -0.559193);
        QTest::newRow("north pole") << 90.0 << 0.0 << true << QPointF(0, 0.829038);
        QTest::newRow("south pole hidden") << -90.0 << 0.0 << false << QPointF();
        // On the equator the depth is cos(λ + 40°) × cos 34°.
        QTest::newRow("limb exactly") << 0.0 << 50.0 << false << QPointF();
        QTest::newRow("depth 0.016, hidden") << 0.0 << 48.9 << false << QPointF();
        QTest::newRow("depth 0.043, shown") << 0.0 << 47.0 << true << QPointF(0.998630, -0.029268);
    }

    void globeProjection()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(bool, visible);
        QFETCH(QPointF, where);
        const auto p = BrandPainting::projectGlobePoint(lat, lon);
        QCOMPARE(p.has_value(), visible);
        if (visible) {
            QVERIFY2(std::abs(p->x() - where.x()) < 1e-5, qPrintable(QString::number(p->x())));
            QVERIFY2(std::abs(p->y() - where.y()) < 1e-5, qPrintable(QString::number(p->y())));
        }
    }

    void allSevenLocationsFaceTheViewer()
    {
        for (const QPointF &city : BrandPainting::globeLocations()) {
            const auto p = BrandPainting::projectGlobePoint(city.x(), city.y());
            QVERIFY2(p.has_value(), qPrintable(QStringLiteral("%1, %2").arg(city.x()).arg(city.y())));
            QVERIFY(std::hypot(p->x(), p->y()) < 1.0);
        }
        // London sits right of and above Los Angeles once turned and tilted.
        const auto la = BrandPainting::projectGlobePoint(34.1, -118.2);
        const auto london = BrandPainting::projectGlobePoint(51.5, -0.1);
        QVERIFY(london->x() > la->x());
    }

    void shieldScalesByTheShortestSideAndIsCentred()
    {
        const QImage wide = render(QSize(120, 60), [](QPainter &p) {
            BrandPainting::paintGlyph(p, QSizeF(120, 60), BrandPainting::GlyphKind::Shield, Qt::white);
        });
        const QRect b = inkBounds(wide);
        // Scale 60 / 24 = 2.5: the outline spans x 4–20 and y 3.06–20.89 of the design box, plus the
        // stroke's half width (2.5 px), shifted right by (120 − 60) / 2.
        QVERIFY2(std::abs(b.center().x() - 59.5) <= 1.5, qPrintable(QString::number(b.center().x())));
        QVERIFY2(std::abs(b.width() - 45) <= 2, qPrintable(QString::number(b.width())));
        QVERIFY2(std::abs(b.top() - 5) <= 2, qPrintable(QString::number(b.top())));
        QVERIFY2(std::abs(b.bottom() - 54.7) <= 2, qPrintable(QString::number(b.bottom())));

        const QImage tall = render(QSize(60, 120), [](QPainter &p) {
            BrandPainting::paintGlyph(p, QSizeF(60, 120), BrandPainting::GlyphKind::Shield, Qt::white);
        });
        QVERIFY(std::abs(inkBounds(tall).center().y() - 59.5) <= 2.5);
    }

    void sparkAndArrowStayInTheTopLeftSquare_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("spark") << int(BrandPainting::GlyphKind::Spark);
        QTest::newRow("arrow") << int(BrandPainting::GlyphKind::ArrowRight);
    }

    void sparkAndArrowStayInTheTopLeftSquare()
    {
        QFETCH(int, kind);
        const QImage image = render(QSize(120, 60), [kind](QPainter &p) {
            BrandPainting::paintGlyph(p, QSizeF(120, 60), BrandPainting::GlyphKind(kind), Qt::white);
        });
        const QRect b = inkBounds(image);
        QVERIFY(!b.isEmpty());
        QVERIFY2(b.right() < 62, qPrintable(QString::number(b.right())));
    }

    void orbitDrawsPingRingsOnlyWhileAlive()
    {
        auto orbit = [](bool alive, double ping) {
            BrandPainting::OrbitInputs in;
            in.colors = ThemeColors::dark();
            in.alive = alive;
            in.ping = ping;
            in.intensity = 0.35;
            return render(QSize(160, 160),
                          [&](QPainter &p) { BrandPainting::paintOrbit(p, QSizeF(160, 160), in); });
        };
        // (The second ring runs half a cycle behind, so 0.2 and 0.7 draw the same pair.)
        QCOMPARE(orbit(false, 0.2), orbit(false, 0.4));
        QVERIFY(orbit(true, 0.2) != orbit(true, 0.4));
        QVERIFY(orbit(true, 0.2) != orbit(false, 0.2));
    }

    void orbitLayersMakeTheWhole()
    {
        BrandPainting::OrbitInputs in;
        in.colors = ThemeColors::dark();
        in.alive = true;
        in.ping = 0.3;
        in.rotation = 40;
        in.glow = 0.85;
        in.intensity = 1;
        const auto layer = [&](int layers) {
            return render(QSize(160, 160),
                          [&](QPainter &p) { BrandPainting::paintOrbit(p, QSizeF(160, 160), in, layers); });
        };
        const QImage whole = layer(BrandPainting::OrbitWhole);
        // Painted bottom to top as the button stacks them: still, pings, then each dot.
        QImage stacked = layer(BrandPainting::OrbitStill);
        {
            QPainter p(&stacked);
            p.drawImage(0, 0, layer(BrandPainting::OrbitPings));
            for (int i = 0; i < BrandPainting::OrbitDotCount; ++i)
                p.drawImage(0, 0, layer(BrandPainting::OrbitDot1 << i));
        }
        QVERIFY2(largestChannelDifference(whole, stacked) <= 2,
                 qPrintable(QString::number(largestChannelDifference(whole, stacked))));
        // The still layer does not move: the spin, the ping and the dots' intensity leave it as it was.
        const QImage still = layer(BrandPainting::OrbitStill);
        in.rotation = 200;
        in.ping = 0.8;
        in.intensity = 0.35;
        QCOMPARE(layer(BrandPainting::OrbitStill), still);
        QVERIFY(layer(BrandPainting::OrbitMoving) != layer(BrandPainting::OrbitStill));
    }

    // Each dot's own item is a square on whole pixels with the dot in its middle, within half a pixel of
    // where the whole orbit draws it, wherever the spin has carried it; its picture is the orbit's dot
    // there, nothing cut off, and turning moves the item without painting it anew.
    void satellitesPaintTheirPartOfTheOrbit_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<double>("side");
        QTest::newRow("at rest") << 0.0 << 320.0;
        QTest::newRow("a fraction of a turn") << 37.3 << 320.0;
        QTest::newRow("past a full turn, odd side") << 411.7 << 181.0;
    }

    void satellitesPaintTheirPartOfTheOrbit()
    {
        QFETCH(double, rotation);
        QFETCH(double, side);
        BrandPainting::OrbitInputs in;
        in.colors = ThemeColors::dark();
        in.rotation = rotation;
        in.intensity = 0.9;
        const QSizeF orbit(side, side);
        // The orbit square with room for the glows, as the button lays it out.
        const int reach = int(BrandPainting::orbitGlowReach(side));
        const QSize canvas(int(side) + 2 * reach, int(side) + 2 * reach);
        for (int dot = 0; dot < BrandPainting::OrbitDotCount; ++dot) {
            OrbitSatellite satellite;
            satellite.setOrbitSize(side);
            satellite.setOrbitRotation(rotation);
            satellite.setIntensity(0.9);
            satellite.setDot(dot);
            const QRectF placed(satellite.position(), satellite.size());
            QCOMPARE(placed, satellite.placement());
            QCOMPARE(placed.toRect(), placed.toAlignedRect());
            QVERIFY(placed.contains(BrandPainting::orbitDotBounds(orbit, rotation, dot)));
            const QPointF shift =
                satellite.drawnCentre() - BrandPainting::orbitDotCentre(orbit, rotation, dot);
            QVERIFY2(
                std::abs(shift.x()) <= 0.5 && std::abs(shift.y()) <= 0.5,
                qPrintable(QStringLiteral("dot %1 drawn %2, %3 off").arg(dot).arg(shift.x()).arg(shift.y())));

            // The orbit's own dot, moved by that shift, is the satellite's picture where it is placed.
            const QImage expected = render(canvas, [&](QPainter &p) {
                p.translate(QPointF(reach, reach) + shift);
                BrandPainting::paintOrbit(p, orbit, in, BrandPainting::OrbitDot1 << dot);
            });
            const QImage picture = render(placed.size().toSize(), [&](QPainter &p) { satellite.paint(&p); });
            QImage placedPicture(canvas, QImage::Format_ARGB32_Premultiplied);
            placedPicture.fill(Qt::transparent);
            QPainter(&placedPicture).drawImage(placed.topLeft() + QPointF(reach, reach), picture);
            QVERIFY2(largestChannelDifference(expected, placedPicture) <= 2,
                     qPrintable(QStringLiteral("dot %1: %2")
                                    .arg(dot)
                                    .arg(largestChannelDifference(expected, placedPicture))));

            // Turning moves the square by whole pixels and keeps its picture.
            const int repaints = satellite.repaintRequests();
            satellite.setOrbitRotation(rotation + 123.4);
            QCOMPARE(satellite.size(), placed.size());
            QVERIFY(QPointF(satellite.position()) != placed.topLeft());
            QCOMPARE(satellite.repaintRequests(), repaints);
            QCOMPARE(render(placed.size().toSize(), [&](QPainter &p) { satellite.paint(&p); }), picture);
        }
    }

    // A halo that has not grown past the core's opaque ring draws nothing and has no area to redraw;
    // under the ring the screen is the same either way.
    void haloLeavesOutWhatTheCoreCovers_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("still under the core") << 0.05;
        QTest::newRow("past the core") << 0.3;
        QTest::newRow("nearly gone") << 0.9;
    }

    void haloLeavesOutWhatTheCoreCovers()
    {
        QFETCH(double, value);
        const QSize canvas(180, 180);
        const qreal core = 100;
        const qreal ringRadius = (core + 12) / 2;
        const qreal hidden = ringRadius - 2;
        const auto withCore = [&](qreal hiddenRadius) {
            return render(canvas, [&](QPainter &p) {
                BrandPainting::paintHalo(p, canvas, QColor(0x8F, 0xE0, 0x5A), value, core, hiddenRadius);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0x1C, 0x23, 0x1B));
                p.drawEllipse(QPointF(90, 90), ringRadius, ringRadius);
            });
        };
        QCOMPARE(withCore(hidden), withCore(0));

        HaloPainter halo;
        halo.setSize(canvas);
        halo.setCoreSize(core);
        halo.setValue(value);
        halo.setHiddenRadius(hidden);
        const QImage alone = render(canvas, [&](QPainter &p) { halo.paint(&p); });
        const bool grownPast = BrandPainting::haloRadius(value, core) > hidden;
        QCOMPARE(alone.pixelColor(90 + int(ringRadius) + 3, 90).alpha() > 0, grownPast);
        QCOMPARE(alone.pixelColor(90, 90).alpha() > 0, grownPast);
    }

    // The dots' glows are blended from a picture drawn once, on the whole pixel nearest to where the
    // glow is: it must look like the gradient filled at the exact place, at any position, scale and
    // strength, and be that gradient under a transform a picture cannot follow.
    void glowLooksLikeItsGradient_data()
    {
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<QTransform>("transform");
        QTest::addColumn<qreal>("strength");
        QTest::addColumn<qreal>("shift"); // how far the picture may land from the exact centre
        // A quarter pixel off the grid: the nearest whole pixel is a quarter away, any other half further.
        QTest::newRow("quarter pixel") << QPointF(80.25, 70.75) << QTransform() << 1.0 << 0.25;
        QTest::newRow("faded, moved")
            << QPointF(79.75, 70.25) << QTransform::fromTranslate(0.5, 0) << 0.35 << 0.25;
        QTest::newRow("twice the scale")
            << QPointF(40.125, 35.375) << QTransform::fromScale(2, 2) << 1.0 << 0.25;
        QTest::newRow("turned: the gradient itself")
            << QPointF(80.25, 70.75) << QTransform().translate(80, 70).rotate(30).translate(-80, -70) << 1.0
            << 0.0;
    }

    void glowLooksLikeItsGradient()
    {
        QFETCH(QPointF, centre);
        QFETCH(QTransform, transform);
        QFETCH(qreal, strength);
        QFETCH(qreal, shift);
        // The largest glow of a 336-pixel button, in the light theme's colour (the more opaque one).
        const qreal radius = 336 * 0.077 * 2.2 / transform.m11();
        const QColor colour = ThemeColors::light().accentGlow;
        const QSize size(160, 140);
        const QImage sprite = render(size, [&](QPainter &p) {
            p.setTransform(transform);
            GlowSprite::fill(p, centre, radius, colour, strength);
        });
        const QImage exact = render(size, [&](QPainter &p) {
            p.setTransform(transform);
            p.setRenderHint(QPainter::Antialiasing);
            QRadialGradient gradient(centre, radius);
            gradient.setColorAt(0, ColorMath::scaleAlpha(colour, strength));
            gradient.setColorAt(1, ColorMath::withAlpha(colour, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(gradient);
            p.drawEllipse(centre, radius, radius);
        });
        const int difference = largestChannelDifference(sprite, exact);
        QVERIFY2(difference <= 2, qPrintable(QString::number(difference)));

        // Where its weight sits, in device pixels: on the exact centre, give or take the allowed shift.
        const auto weightCentre = [](const QImage &image) {
            qreal total = 0, x = 0, y = 0;
            for (int row = 0; row < image.height(); ++row) {
                for (int column = 0; column < image.width(); ++column) {
                    const int alpha = qAlpha(image.pixel(column, row));
                    total += alpha;
                    x += alpha * (column + 0.5);
                    y += alpha * (row + 0.5);
                }
            }
            return QPointF(x / total, y / total);
        };
        const QPointF offset = weightCentre(sprite) - weightCentre(exact);
        QVERIFY2(std::abs(offset.x()) <= shift + 0.05 && std::abs(offset.y()) <= shift + 0.05,
                 qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));
    }

    void beamStrength_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("strength");
        QTest::newRow("narrow, at the floor") << 300.0 << 0.4;
        QTest::newRow("416 is the floor") << 416.0 << 0.4;
        QTest::newRow("half the design width") << 520.0 << 0.5;
        QTest::newRow("design width") << 1040.0 << 1.0;
        QTest::newRow("wider stays full") << 2000.0 << 1.0;
    }

    void beamStrength()
    {
        QFETCH(double, width);
        QFETCH(double, strength);
        QCOMPARE(BrandPainting::beamStrength(width), strength);
    }

    void beamsChangeTheBackdrop()
    {
        auto backdrop = [](bool beams) {
            return render(QSize(400, 260), [beams](QPainter &p) {
                BrandPainting::paintBackdrop(p, QSizeF(400, 260), ThemeColors::dark(), beams);
            });
        };
        QVERIFY(backdrop(true) != backdrop(false));
    }

    // The faint globe is part of the backdrop's own picture: drawn only with an opacity and a place, and
    // nowhere outside that place, the edges of the backdrop cutting it.
    void backdropHoldsTheGlobeInItsPlace()
    {
        BackdropPainter backdrop;
        backdrop.setSize(QSizeF(300, 200));
        backdrop.setBeams(false);
        const auto picture = [&backdrop] {
            return render(QSize(300, 200), [&backdrop](QPainter &p) { backdrop.paint(&p); });
        };
        const QImage plain = picture();
        backdrop.setGlobeOpacity(0.07);
        QCOMPARE(picture(), plain);

        const QRectF place(-15, 120, 330, 330);
        backdrop.setGlobeRect(place);
        const QImage withGlobe = picture();
        int changed = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (withGlobe.pixel(x, y) == plain.pixel(x, y))
                    continue;
                ++changed;
                QVERIFY2(place.contains(QPointF(x + 0.5, y + 0.5)),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        QVERIFY(changed > 100);
        // Faint: no channel moves by more than its opacity's share.
        QVERIFY(largestChannelDifference(withGlobe, plain) <= int(std::ceil(0.07 * 255)));

        backdrop.setGlobeOpacity(0);
        QCOMPARE(picture(), plain);
    }

    // A globe reaching past the picture's edges paints there what the whole globe has in that place.
    void globeCutByTheEdgesIsPartOfTheWhole_data()
    {
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QRectF>("place");
        QTest::newRow("past the left and bottom edges") << 1.0 << QRectF(-37, 60, 260.4, 260.4);
        QTest::newRow("past every edge, at twice the density") << 2.0 << QRectF(-21.5, -30, 250, 250);
    }

    void globeCutByTheEdgesIsPartOfTheWhole()
    {
        QFETCH(qreal, dpr);
        QFETCH(QRectF, place);
        const auto paint = [&](const QSize &size, const QPointF &shift) {
            QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.translate(shift);
            BrandPainting::paintTintedGlobe(painter, place, QColor(0x3b, 0xe8, 0xb0),
                                            QColor(0x7c, 0x5c, 0xff));
            painter.end();
            return image;
        };
        const QSize cut(200, 120);
        const QPoint shift(40, 40);
        const QImage whole = paint(QSize(400, 400), shift);
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(400, 400)).contains(place.translated(shift)));
        const QImage part = paint(cut, QPointF(0, 0));
        const QImage expected = whole.copy(QRect(shift * dpr, cut * dpr));
        QVERIFY(inkBounds(part).isValid());
        // The tint's gradient is evaluated from another origin: it may round a channel the other way.
        QCOMPARE(part.size(), expected.size());
        QVERIFY(largestChannelDifference(part, expected) <= 1);
    }

    // Each painter asks for a new frame only when a compared input changes.
    void repaintRules()
    {
        GlyphPainter glyph;
        const int g0 = glyph.repaintRequests();
        glyph.setColor(glyph.color());
        glyph.setKind(glyph.kind());
        QCOMPARE(glyph.repaintRequests(), g0);
        glyph.setKind(GlyphPainter::Shield);
        glyph.setColor(Qt::red);
        QCOMPARE(glyph.repaintRequests(), g0 + 2);

        OrbitPainter orbit;
        const int o0 = orbit.repaintRequests();
        orbit.setColors(ThemeColors::dark());
        orbit.setPing(0);
        orbit.setAlive(false);
        QCOMPARE(orbit.repaintRequests(), o0);
        orbit.setOrbitRotation(12);
        orbit.setPing(0.5);
        orbit.setAlive(true);
        orbit.setGlow(0.4);
        orbit.setIntensity(0.8);
        orbit.setColors(ThemeColors::light());
        QCOMPARE(orbit.repaintRequests(), o0 + 6);

        OrbitSatellite satellite;
        const int d0 = satellite.repaintRequests();
        satellite.setOrbitRotation(0);
        satellite.setIntensity(0);
        QCOMPARE(satellite.repaintRequests(), d0);
        satellite.setOrbitRotation(12);
        satellite.setIntensity(0.8);
        satellite.setDot(2);
        // The spin only moves a satellite.
        QCOMPARE(satellite.repaintRequests(), d0 + 2);

        HaloPainter halo;
        const int h0 = halo.repaintRequests();
        halo.setValue(0);
        QCOMPARE(halo.repaintRequests(), h0);
        halo.setValue(0.3);
        halo.setColor(Qt::green);
        halo.setCoreSize(80);
        QCOMPARE(halo.repaintRequests(), h0 + 3);

        SpinnerPainter spinner;
        const int s0 = spinner.repaintRequests();
        spinner.setProgress(0);
        QCOMPARE(spinner.repaintRequests(), s0);
        spinner.setProgress(0.1);
        spinner.setColor(Qt::green);
        QCOMPARE(spinner.repaintRequests(), s0 + 2);

        BackdropPainter backdrop;
        const int b0 = backdrop.repaintRequests();
        backdrop.setColors(ThemeColors::dark());
        backdrop.setBeams(true);
        QCOMPARE(backdrop.repaintRequests(), b0);
        backdrop.setGlobeOpacity(0);
        backdrop.setGlobeRect({});
        QCOMPARE(backdrop.repaintRequests(), b0);
        backdrop.setBeams(false);
        backdrop.setColors(ThemeColors::light());
        backdrop.setGlobeOpacity(0.07);
        backdrop.setGlobeRect(QRectF(0, 0, 50, 50));
        QCOMPARE(backdrop.repaintRequests(), b0 + 4);

        // The globe has no inputs of its own: nothing but its tint asks it to paint again.
        GlobePainter globe;
        const int gl0 = globe.repaintRequests();
        globe.setSize(QSizeF(120, 120));
        QCOMPARE(globe.repaintRequests(), gl0);
    }

    void headlineRuns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<QStringList>("runs");
        QTest::newRow("word at the end") << "Welcome to Quorvel"
                                         << "Quorvel" << QStringList{"Welcome to ", "Quorvel", ""};
        QTest::newRow("first occurrence only") << "Fast, then fast again"
                                               << "fast" << QStringList{"Fast, then ", "fast", " again"};
        QTest::newRow("not found") << "Stay private"
                                   << "Quorvel" << QStringList{"Stay private"};
        QTest::newRow("empty highlight") << "Stay private"
                                         << "" << QStringList{"Stay private"};
        QTest::newRow("whole text") << "Quorvel"
                                    << "Quorvel" << QStringList{"", "Quorvel", ""};
    }

    void headlineRuns()
    {
        QFETCH(QString, text);
        QFETCH(QString, highlight);
        QFETCH(QStringList, runs);
        QCOMPARE(HeadlineText::splitRuns(text, highlight), runs);
    }

    void pillTables()
    {
        const PillMetrics md = BrandStyle::pillMetrics(PillSize::Md);
        QCOMPARE(md.height, 44.0);
        QCOMPARE(md.badgeSize, 32.0);
        QCOMPARE(BrandStyle::pillMetrics(PillSize::Sm).glyphSize, 12.0);
        QCOMPARE(BrandStyle::pillMetrics(PillSize::Lg).padding, 24.0);

        QVERIFY(BrandStyle::pillRing(PillSize::Lg, QVariant()));
        QVERIFY(!BrandStyle::pillRing(PillSize::Lg, QVariant(false)));
        QVERIFY(!BrandStyle::pillRing(PillSize::Md, QVariant()));
        QVERIFY(BrandStyle::pillRing(PillSize::Sm, QVariant(true)));

        const ThemeColors &dark = ThemeColors::dark();
        const PillLook cool = BrandStyle::pillLook(PillVariant::Primary, false, dark);
        const PillLook hot = BrandStyle::pillLook(PillVariant::Primary, true, dark);
        QCOMPARE(cool.background, dark.accent);
        // White at 6 % over 0x8FE05A is about (149.7, 225.9, 99.9).
        QVERIFY(std::abs(hot.background.red() - 150) <= 1);
        QVERIFY(std::abs(hot.background.green() - 226) <= 1);
        QVERIFY(std::abs(hot.background.blue() - 100) <= 1);
        QVERIFY(!cool.hasBadgeBorder());
        const PillLook outlineHot = BrandStyle::pillLook(PillVariant::Outline, true, dark);
        QCOMPARE(outlineHot.badgeBorder, dark.accent);
        QCOMPARE(outlineHot.badgeGlyph, dark.accentText);
        QCOMPARE(BrandStyle::pillLook(PillVariant::Secondary, false, ThemeColors::light()).background,
                 ThemeColors::light().surface);
    }
};

QTEST_MAIN(BrandPaintingTest)
#include "tst_brand_painting.moc"
