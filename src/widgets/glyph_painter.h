/*
 * Declares an item whose kind and colour are set from QML and read back by paint, which leaves the
 * drawing to BrandPainting.
 */
#pragma once

#include "widgets/brand_painted_item.h"
#include "widgets/brand_painting.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

/// Paints one brand glyph. Repaints when `kind` or `color` changes.
class GlyphPainter : public BrandPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    // The numeric values are cast straight to BrandPainting::GlyphKind, so adding or reordering
    // entries must keep the two enums in step.
    enum Kind { ArrowRight, Power, Spark, Shield };
    Q_ENUM(Kind)

    explicit GlyphPainter(QQuickItem *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void kindChanged();
    void colorChanged();

private:
    Kind m_kind = ArrowRight;
    QColor m_color = Qt::white;
};
