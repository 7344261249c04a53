import QtQuick
import Quorvel.Widgets

// The brand mark in its fixed colours: lime rounded square, near-black shield.
Rectangle {
    property real size: 24
    property var radiusOverride: undefined

    width: size
    height: size
    radius: radiusOverride !== undefined ? radiusOverride : 5.5 * size / 24
    color: "#8FE05A"
    Accessible.role: Accessible.Graphic
    Accessible.name: "Quorvel"

    Glyph {
        anchors.centerIn: parent
        size: parent.size * 0.78
        kind: GlyphPainter.Shield
        color: "#0B0F0A"
    }
}
