#pragma once

#include "widgets/brand_painted_item.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

/// The loading spinner: a faint track and a head that grows and shrinks while turning. Repaints when
/// `progress` or `color` changes.
class SpinnerPainter : public BrandPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY inputsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY inputsChanged)

public:
    explicit SpinnerPainter(QQuickItem *parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void inputsChanged();

private:
    qreal m_progress = 0;
    QColor m_color = Qt::white;
};
