import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The window's own chrome: the 38-high title bar above the current page.
Rectangle {
    id: frame
    default property alias page: pageHolder.data

    color: AppTheme.colors.pageBackground
    Behavior on color { ColorAnimation { duration: 200 } }

    Rectangle {
        id: titleBar
        objectName: "titleBar"
        width: parent.width
        height: 38
        color: AppTheme.colors.pageBackground

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppTheme.colors.hairline
        }

        // Dragging anywhere on the bar moves the window; taps still reach the button.
        DragHandler {
            target: null
            grabPermissions: PointerHandler.TakeOverForbidden
            onActiveChanged: if (active) DesktopWindowService.startDragging()
        }

        BrandWordmark {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            logoSize: 18
            fontSize: 12.5
            gap: 8
        }

        WindowButton {
            id: minimizeButton
            objectName: "minimizeButton"
            anchors.right: parent.right
            label: "Minimize"
            action: function() { DesktopWindowService.minimize() }
            // The icon font's minus is square-ended; the title bar's is a bar with round ends.
            Rectangle {
                objectName: "minimizeBar"
                anchors.centerIn: parent
                width: 10
                height: 2
                radius: 1
                antialiasing: true
                color: minimizeButton.iconColor
            }
        }
    }

    Item {
        id: pageHolder
        objectName: "framePage"
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
