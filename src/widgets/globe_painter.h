#pragma once

#include "widgets/brand_painted_item.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

/// The static wire-frame globe, tinted top to bottom by masking its white lines (source-in) with a
/// gradient from `tintTop` to `tintBottom`. The drawing has no inputs: it is painted once per size and
/// tint and kept as a texture, never repainted for anything else.
class GlobePainter : public BrandPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor tintTop READ tintTop WRITE setTintTop NOTIFY tintChanged)
    Q_PROPERTY(QColor tintBottom READ tintBottom WRITE setTintBottom NOTIFY tintChanged)

public:
    explicit GlobePainter(QQuickItem *parent = nullptr);

    QColor tintTop() const { return m_tintTop; }
    void setTintTop(const QColor &color);
    QColor tintBottom() const { return m_tintBottom; }
    void setTintBottom(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void tintChanged();

private:
    QColor m_tintTop;
    QColor m_tintBottom;
};
