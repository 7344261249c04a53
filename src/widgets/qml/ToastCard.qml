import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// One toast: icon, title and message on the themed card, with a close button while hovered.
Item {
    id: card
    objectName: "toastCard"
    property string kind: "error"
    property string icon: "error"
    property string title
    property string message
    property var closeAction: null
    property bool hovered: hover.hovered

    readonly property color accent: kind === "success" ? AppTheme.colors.accentText : AppTheme.colors.danger

    implicitWidth: 360
    implicitHeight: Math.max(row.implicitHeight + 28, 56)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: title + ". " + message

    SoftShadow {
        anchors.fill: parent
        anchors.margins: -reach
        color: AppTheme.alpha("black", AppTheme.dark ? 0.45 : 0.12)
        radius: 16
        offset: Qt.point(0, 12)
        blur: 30
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: AppTheme.dark ? AppTheme.colors.surfaceAlt : AppTheme.colors.surface
        border.width: 1
        border.color: AppTheme.colors.hairline
    }

    HoverHandler { id: hover }

    Row {
        id: row
        x: 16
        y: 14
        width: card.width - 32 - 28
        spacing: 12

        MaterialIcon {
            objectName: "toastIcon"
            // The toast names its icons with hyphens; the icon font's ligatures use underscores.
            name: card.icon.replace(/-/g, "_")
            size: 22
            color: card.accent
        }
        Column {
            width: row.width - 34
            spacing: 2
            Text {
                objectName: "toastTitle"
                width: parent.width
                text: card.title
                font.family: "Urbanist"
                font.weight: 700
                font.pixelSize: 15
                color: AppTheme.colors.ink
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "toastMessage"
                width: parent.width
                visible: card.message !== ""
                text: card.message
                font.family: "DM Sans"
                font.pixelSize: 13
                lineHeightMode: Text.FixedHeight
                lineHeight: 13 * 1.45
                color: AppTheme.colors.inkMuted
                wrapMode: Text.Wrap
            }
        }
    }

    Rectangle {
        objectName: "toastClose"
        visible: card.hovered
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        width: 24
        height: 24
        radius: 12
        color: closeArea.containsMouse ? AppTheme.alpha(AppTheme.colors.ink, 0.08) : "transparent"
        Accessible.role: Accessible.Button
        Accessible.name: "Close"

        MaterialIcon {
            anchors.centerIn: parent
            name: "close"
            size: 16
            color: AppTheme.colors.inkMuted
        }
        MouseArea {
            id: closeArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: if (card.closeAction) card.closeAction()
        }
    }
}
