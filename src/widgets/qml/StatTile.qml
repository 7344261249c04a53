import QtQuick
import Quorvel.Core
import Quorvel.Widgets

GlassTile {
    id: tile
    property string label
    property string value
    property string icon: ""

    padding: 0
    implicitHeight: column.implicitHeight + 24
    implicitWidth: 160

    Column {
        id: column
        x: 16
        y: 12
        width: tile.width - 32
        spacing: 6

        Row {
            spacing: 8
            width: parent.width
            MaterialIcon {
                name: tile.icon
                size: 13
                color: AppTheme.colors.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            BrandText {
                width: parent.width - 21
                textStyle: AppTextStyles.eyebrow
                text: tile.label.toUpperCase()
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 6
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
        }
        BrandText {
            objectName: "statValue"
            width: parent.width
            textStyle: AppTextStyles.mono.withWeight(500).withSize(AppTextStyles.titleMedium.size)
            text: tile.value
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 6
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
        }
    }
}
