import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// A filled circle around an icon (or any content), optionally with a hard double ring.
Item {
    id: badge
    default property alias content: inner.data
    property real size: 52
    property bool ring: true
    property color fill: AppTheme.colors.accent
    property color foreground: AppTheme.colors.onAccent
    // Shortcut of the named constructor: a Material icon at 0.42 × size in `foreground`.
    property string icon: ""
    // How far the double ring reaches past the circle; a column that places the badge leaves this much
    // room around it, or the ring crowds the next line.
    readonly property real ringReach: ring ? 1 + 5 * size / 52 : 0

    width: size
    height: size

    Rectangle {
        visible: badge.ring
        anchors.fill: parent
        anchors.margins: -badge.ringReach
        radius: width / 2
        antialiasing: true
        color: AppTheme.colors.hairlineStrong
    }
    Rectangle {
        visible: badge.ring
        readonly property real spread: 5 * badge.size / 52
        anchors.fill: parent
        anchors.margins: -spread
        radius: width / 2
        antialiasing: true
        color: AppTheme.colors.surfaceRaised
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        antialiasing: true
        color: badge.fill
    }
    Item {
        id: inner
        anchors.fill: parent
        MaterialIcon {
            visible: badge.icon !== ""
            anchors.centerIn: parent
            name: badge.icon
            size: 0.42 * badge.size
            color: badge.foreground
        }
    }
}
