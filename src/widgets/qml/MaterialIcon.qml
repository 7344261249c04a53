import QtQuick
import Quorvel.Core

// One glyph of the Material icon font, by its ligature name ("shield", "speed", ...).
Text {
    property string name
    property real size: 22

    text: name
    font.family: "Material Icons"
    font.pixelSize: Math.round(size)
    color: AppTheme.colors.ink
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
    Accessible.ignored: true
}
