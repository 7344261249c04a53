import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The keyboard focus indication of a brand item: a ring just outside `target`, drawn while the target
// has the active focus and the keyboard was the last thing used (KeyboardFocus), so a click leaves none.
// It follows the target's shape through `radius` and paints nothing else, so it never changes a look.
Rectangle {
    property Item target: parent
    // Set when the target is a control whose focus counts from elsewhere (its inner control, say).
    property bool focused: target ? target.activeFocus : false
    readonly property bool shown: focused && KeyboardFocus.shown

    objectName: "focusRing"
    x: -3
    y: -3
    width: (target ? target.width : 0) + 6
    height: (target ? target.height : 0) + 6
    visible: shown
    color: "transparent"
    antialiasing: true
    border.width: 2
    border.color: AppTheme.colors.accentText
}
