#pragma once

#include "widgets/brand_painted_item.h"

#include <QImage>
#include <QtQml/qqmlregistration.h>

/// A picture from the resources (or a file) drawn with rounded corners. `ready` tells whether it could
/// be loaded; the flag tile shows its fallback text otherwise.
class FlagImage : public BrandPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY sourceChanged)

public:
    explicit FlagImage(QQuickItem *parent = nullptr);

    QString source() const { return m_source; }
    /// "assets/flags/au.png" is read from the resources; any other path as given.
    void setSource(const QString &source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool ready() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();

private:
    QString m_source;
    qreal m_radius = 0;
    QImage m_image;
};
