import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// One line of what the internet sees: a glyph tile with the icon, the label in upper case and the value
// (two lines at most; monospaced for addresses and codes).
GlassTile {
    id: card
    property string icon
    property string label
    property string value
    property bool monospace: false

    width: parent ? parent.width : 400
    padding: 12
    implicitHeight: Math.max(42, texts.implicitHeight) + 24

    Row {
        width: parent.width
        spacing: 12
        GlyphTile {
            anchors.verticalCenter: parent.verticalCenter
            size: 42
            highlighted: false
            MaterialIcon {
                anchors.centerIn: parent
                name: card.icon
                size: 20
                color: AppTheme.colors.accentText
            }
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 42 - 12
            spacing: 4
            BrandText {
                text: card.label.toUpperCase()
                textStyle: AppTextStyles.eyebrow
            }
            BrandText {
                objectName: "cardValue"
                width: parent.width
                text: card.value
                textStyle: card.monospace ? AppTextStyles.mono.withSize(15) : AppTextStyles.titleSmall
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
