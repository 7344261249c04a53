import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// Grid, bottom glow, optional light beams and an optional faint globe, filling the parent.
Item {
    id: root
    property bool beams: true
    property real globeOpacity: 0
    // Alignment in −1…1 on each axis, as a point (0, 0 is the centre).
    property point globeAlignment: Qt.point(0, 0)
    property real globeWidthFactor: 1
    // The page's colour under the backdrop, when it is one opaque colour: painted into the backdrop, which
    // then hides the page instead of being blended over it.
    property color base: "transparent"

    anchors.fill: parent
    enabled: false
    Accessible.ignored: true

    BackdropPainter {
        readonly property real side: root.width * root.globeWidthFactor

        anchors.fill: parent
        colors: AppTheme.colors
        beams: root.beams
        globeOpacity: root.globeOpacity
        base: root.base
        globeRect: Qt.rect((root.width - side) / 2 * (1 + root.globeAlignment.x),
                           (root.height - side) / 2 * (1 + root.globeAlignment.y), side, side)
    }
}
