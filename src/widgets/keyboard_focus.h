#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

/// Whether focus should be drawn: true once a key is pressed, false again at the next pointer press, as
/// desktop toolkits and browsers decide it. Every focusable brand item draws its focus ring only while
/// it has the active focus and `shown` is true, so a click never leaves a ring behind while Tab always
/// shows where the keyboard is.
///
/// While `shown`, an item that takes the focus is also scrolled into view in every Flickable it sits in,
/// so walking a long page with Tab never leaves the focus below the fold.
class KeyboardFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit KeyboardFocus(QObject *parent = nullptr);

    bool shown() const { return m_shown; }

Q_SIGNALS:
    void shownChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setShown(bool shown);
    void revealFocus();

    bool m_shown = false;
};

namespace KeyboardFocusGeometry {

/// The content position that brings the span [top, bottom] of the content into a view `viewHeight`
/// high showing from `contentY`, keeping `margin` clear of either edge where the view allows, moving as
/// little as possible and staying within [minY, maxY]. The item's span is in content coordinates.
qreal revealed(qreal contentY, qreal viewHeight, qreal top, qreal bottom, qreal margin, qreal minY,
               qreal maxY);

} // namespace KeyboardFocusGeometry
