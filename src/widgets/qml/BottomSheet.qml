import QtQuick
import QtQuick.Templates as T
import Quorvel.Core

// A modal sheet that rises from the bottom edge of the window: surface colour, top corners rounded 24,
// a hairline border, at most 640 wide. A sheet that is not dismissable closes neither on a tap outside
// nor on Escape; only its own buttons close it.
T.Popup {
    id: sheet
    default property alias content: body.data
    property bool dismissable: true
    readonly property real radius: 24

    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: dismissable ? (T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside) : T.Popup.NoAutoClose
    width: parent ? Math.min(parent.width, 640) : 640
    height: Math.min(implicitHeight, parent ? parent.height - 48 : implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0
    implicitHeight: body.childrenRect.y + body.childrenRect.height

    background: Item {
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + sheet.radius
            radius: sheet.radius
            antialiasing: true
            color: AppTheme.colors.surface
            border.width: 1
            border.color: AppTheme.colors.hairline
        }
    }

    contentItem: Item {
        id: body
    }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 250; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: sheet.parent ? sheet.parent.height : 0; duration: 200; easing.type: Easing.InCubic }
    }

    T.Overlay.modal: Rectangle { color: AppTheme.alpha("black", 0.55) }
}
