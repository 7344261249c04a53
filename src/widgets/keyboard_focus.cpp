/*
 * Keeps one application-wide flag that says whether the keyboard is in use, and scrolls the
 * focused item into view while it is. The event filter sees each event before its receiver does,
 * so a Tab press has already set the flag when the focus it moves reaches `revealFocus`, and a
 * click has already cleared it. `revealFocus` reads the geometry of the surrounding Flickables and
 * leaves the arithmetic to `revealed`, which touches no item.
 */
#include "widgets/keyboard_focus.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>

#include <algorithm>

namespace {

// Room kept between a revealed item and the view's edge, so its ring (drawn outside it) shows too.
constexpr qreal RevealMargin = 16;

} // namespace

KeyboardFocus::KeyboardFocus(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::focusObjectChanged, this, &KeyboardFocus::revealFocus);
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        setShown(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setShown(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardFocus::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

void KeyboardFocus::revealFocus()
{
    if (!m_shown)
        return;
    auto *item = qobject_cast<QQuickItem *>(qApp->focusObject());
    // The focus object may be null or something other than an item; the cast gives null for both.
    if (!item)
        return;
    // Flickable is not public API; its geometry is, as properties.
    for (QQuickItem *ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        // Matching by class name also accepts subclasses such as ListView. The walk goes on after
        // a match, innermost view first.
        if (!ancestor->inherits("QQuickFlickable"))
            continue;
        auto *content = ancestor->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        // Measured against the content item, the span is in the same coordinates as `contentY` and
        // does not depend on the current scroll.
        const QRectF span = item->mapRectToItem(content, item->boundingRect());
        const qreal originY = ancestor->property("originY").toReal();
        const qreal contentY = ancestor->property("contentY").toReal();
        const qreal minY = originY - ancestor->property("topMargin").toReal();
        const qreal maxY = originY + ancestor->property("contentHeight").toReal()
                           + ancestor->property("bottomMargin").toReal() - ancestor->height();
        const qreal target = KeyboardFocusGeometry::revealed(contentY, ancestor->height(), span.top(),
                                                             span.bottom(), RevealMargin, minY, maxY);
        if (!qFuzzyCompare(target, contentY))
            ancestor->setProperty("contentY", target);
    }
}

qreal KeyboardFocusGeometry::revealed(qreal contentY, qreal viewHeight, qreal top, qreal bottom, qreal margin,
                                      qreal minY, qreal maxY)
{
    qreal target = contentY;
    // With `contentY` 0, a view 400 high, an item from 500 to 540 and a margin of 16, 556 lies
    // past 400, so the target becomes 156.
    if (bottom + margin > contentY + viewHeight)
        target = bottom + margin - viewHeight;
    // The top wins over the bottom: an item taller than the view shows its beginning.
    if (top - margin < target)
        target = top - margin;
    // Content shorter than the view puts `maxY` below `minY`, and `std::clamp` is undefined for
    // reversed bounds; the inner max then pins the view to `minY`.
    return std::clamp(target, minY, std::max(minY, maxY));
}
