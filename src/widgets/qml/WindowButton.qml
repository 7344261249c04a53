import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// A title-bar button, 46 × 38, holding a Material icon, or any drawing given as its children (which
// colour themselves with `iconColor`).
Rectangle {
    id: button
    property string icon
    property string label
    property var action: null
    property bool hovered: false
    default property alias glyph: glyphHolder.data
    readonly property color iconColor: hovered ? AppTheme.colors.ink : AppTheme.colors.inkMuted

    width: 46
    height: 38
    color: hovered ? AppTheme.alpha(AppTheme.colors.ink, 0.08) : "transparent"
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (action) action()
    activeFocusOnTab: !!action
    Keys.onPressed: (event) => {
        if (action && (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
            event.accepted = true
            action()
        }
    }

    FocusRing {
        x: 2
        y: 2
        width: button.width - 4
        height: button.height - 4
        radius: 6
    }

    MaterialIcon {
        visible: glyphHolder.children.length === 0
        anchors.centerIn: parent
        name: button.icon
        size: 17
        color: button.iconColor
    }
    Item {
        id: glyphHolder
        anchors.centerIn: parent
        width: 17
        height: 17
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: button.hovered = true
        onExited: button.hovered = false
        onClicked: if (button.action) button.action()
    }
}
