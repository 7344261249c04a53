import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// A flag picture in a glyph tile, clipped to rounded corners; when the picture cannot be loaded, the
// fallback text (or a globe).
GlyphTile {
    id: tile
    property string asset
    property string fallback: ""

    readonly property bool showsFallback: !flag.ready

    FlagImage {
        id: flag
        anchors.centerIn: parent
        width: 0.6 * tile.size
        height: width
        radius: 0.3 * tile.size
        source: tile.asset
        visible: ready
    }

    Text {
        objectName: "fallbackText"
        visible: tile.showsFallback
        anchors.centerIn: parent
        width: 0.6 * tile.size
        height: width
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: tile.fallback !== "" ? tile.fallback : "🌐"
        // The body family: its substitution list brings in the emoji face for a flag or the globe, while
        // letters such as "DE" stay in DM Sans.
        font.family: "DM Sans"
        font.weight: Font.DemiBold
        font.pixelSize: Math.round(0.42 * tile.size)
        color: AppTheme.colors.ink
    }
}
