import QtQuick
import Quorvel

// A title-bar button, 46 × 38.
Rectangle {
    id: button
    property string icon
    property string label
    property var action: null
    property bool hovered: false

    width: 46
    height: 38
    color: hovered ? AppTheme.alpha(AppTheme.colors.ink, 0.08) : "transparent"
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (action) action()

    MaterialIcon {
        anchors.centerIn: parent
        name: button.icon
        size: 17
        color: button.hovered ? AppTheme.colors.ink : AppTheme.colors.inkMuted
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
