/*
 * Passes the item's size, kind and colour to BrandPainting::paintGlyph, converting its own enum by
 * value; the setters signal only when assign reports a change.
 */
#include "widgets/glyph_painter.h"

GlyphPainter::GlyphPainter(QQuickItem *parent)
    : BrandPaintedItem(parent)
{
}

void GlyphPainter::setKind(Kind kind)
{
    if (assign(m_kind, kind))
        Q_EMIT kindChanged();
}

void GlyphPainter::setColor(const QColor &color)
{
    if (assign(m_color, color))
        Q_EMIT colorChanged();
}

void GlyphPainter::paint(QPainter *painter)
{
    BrandPainting::paintGlyph(*painter, size(), BrandPainting::GlyphKind(m_kind), m_color);
}
