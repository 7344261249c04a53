import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// One figure of the speed test: the icon and label over the value and its unit.
GlassTile {
    id: tile
    property string icon
    property string label
    property string value
    property string unit

    padding: 0
    implicitHeight: column.implicitHeight + 24
    implicitWidth: 160

    Column {
        id: column
        x: 14
        y: 12
        width: tile.width - 28
        spacing: 8

        Row {
            width: parent.width
            spacing: 8
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: tile.icon
                size: 14
                color: AppTheme.colors.accentText
            }
            BrandText {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 22
                text: tile.label.toUpperCase()
                textStyle: AppTextStyles.eyebrow
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Row {
            width: parent.width
            spacing: 6
            BrandText {
                id: valueText
                objectName: "statisticValue"
                width: Math.min(implicitWidth, parent.width - unitText.implicitWidth - 6)
                text: tile.value
                textStyle: AppTextStyles.monoDisplay.withSize(AppTextStyles.headlineSmall.size)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            BrandText {
                id: unitText
                objectName: "statisticUnit"
                anchors.baseline: valueText.baseline
                text: tile.unit
                textStyle: AppTextStyles.labelSmall.withColor(AppTheme.colors.inkSubtle)
            }
        }
    }
}
