#pragma once

#include <QColor>
#include <QPainterPath>
#include <QSizeF>

class QPainter;

/// The brand's vector glyphs, drawn with anti-aliasing in `color` unchanged. S is the canvas's shortest
/// side. The shield is scaled from its 24 × 24 design box and centred; the spark, the power sign and the
/// arrow are drawn from the canvas's top-left corner within an S × S square.
namespace BrandGlyphs {

/// The shield outline in its 24 × 24 design box.
QPainterPath shieldOutline();

void drawShield(QPainter &painter, const QSizeF &size, const QColor &color);
void drawSpark(QPainter &painter, const QSizeF &size, const QColor &color);
void drawPower(QPainter &painter, const QSizeF &size, const QColor &color);
void drawArrowRight(QPainter &painter, const QSizeF &size, const QColor &color);

} // namespace BrandGlyphs
