#pragma once

#include "core/theme/theme_colors.h"
#include "widgets/brand_painted_item.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

/// The page backdrop: grid, bottom glow and, with `beams`, the two blurred light beams; with a
/// `globeOpacity` above 0, the faint tinted globe filling `globeRect` (item coordinates) over them, in the
/// same picture. With an opaque `base`, all of it is painted over that colour and the item is opaque: the
/// page's colour under it need not be drawn, and the picture is copied rather than blended each time the
/// region is redrawn. Repaints when an input changes (and when its size does).
class BackdropPainter : public BrandPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ThemeColors colors READ colors WRITE setColors NOTIFY inputsChanged)
    Q_PROPERTY(bool beams READ beams WRITE setBeams NOTIFY inputsChanged)
    Q_PROPERTY(qreal globeOpacity READ globeOpacity WRITE setGlobeOpacity NOTIFY inputsChanged)
    Q_PROPERTY(QRectF globeRect READ globeRect WRITE setGlobeRect NOTIFY inputsChanged)
    /// The colour under the backdrop, painted first when opaque; transparent (the default) leaves the
    /// picture translucent.
    Q_PROPERTY(QColor base READ base WRITE setBase NOTIFY inputsChanged)

public:
    explicit BackdropPainter(QQuickItem *parent = nullptr);

    ThemeColors colors() const { return m_colors; }
    void setColors(const ThemeColors &colors);
    bool beams() const { return m_beams; }
    void setBeams(bool beams);
    qreal globeOpacity() const { return m_globeOpacity; }
    void setGlobeOpacity(qreal opacity);
    QRectF globeRect() const { return m_globeRect; }
    void setGlobeRect(const QRectF &rect);
    QColor base() const { return m_base; }
    void setBase(const QColor &base);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void inputsChanged();

private:
    ThemeColors m_colors = ThemeColors::dark();
    bool m_beams = true;
    qreal m_globeOpacity = 0;
    QRectF m_globeRect;
    QColor m_base = Qt::transparent;
};
