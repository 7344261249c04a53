import QtQuick
import Quorvel.Core

// A loading placeholder laid over its content: while `active` the content is hidden and a rounded block
// shows where it will be, with a soft band sweeping across it. The sweep runs only while the block is on
// screen and the window is shown.
Item {
    id: skeleton
    default property alias content: holder.data
    property bool active: false
    property real radius: AppTheme.radiusTile

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        opacity: skeleton.active ? 0 : 1
    }

    Loader {
        objectName: "skeletonBlock"
        anchors.fill: parent
        active: skeleton.active
        sourceComponent: Rectangle {
            id: block
            radius: skeleton.radius
            antialiasing: true
            color: AppTheme.colors.surfaceRaised
            border.width: 1
            border.color: AppTheme.colors.hairline
            clip: true

            Rectangle {
                id: band
                width: block.width * 0.4
                height: block.height
                rotation: 0
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.5; color: AppTheme.alpha(AppTheme.colors.ink, 0.06) }
                    GradientStop { position: 1; color: "transparent" }
                }
                NumberAnimation on x {
                    from: -band.width
                    to: block.width
                    duration: 1400
                    loops: Animation.Infinite
                    running: block.visible && DesktopSettings.windowShown
                }
            }
        }
    }
}
