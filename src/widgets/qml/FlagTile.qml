import QtQuick
import Quorvel

// A flag picture in a glyph tile; when the picture cannot be loaded, the fallback text (or a globe).
GlyphTile {
    id: tile
    property string asset
    property string fallback: ""

    readonly property bool showsFallback: flag.status !== Image.Ready

    Image {
        id: flag
        anchors.centerIn: parent
        width: 0.6 * tile.size
        height: width
        source: tile.asset === "" ? "" : (tile.asset.startsWith("assets/") ? "qrc:/" + tile.asset : tile.asset)
        fillMode: Image.PreserveAspectCrop
        visible: status === Image.Ready
        smooth: true
        asynchronous: false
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
        font.family: "Noto Color Emoji"
        font.pixelSize: Math.round(0.42 * tile.size)
        color: AppTheme.colors.ink
    }
}
