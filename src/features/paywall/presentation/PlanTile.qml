import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// One plan on the paywall: the selection ring, the name with its chip, and the price with its period
// and monthly equivalent. The selected tile is highlighted; a tile without an action does not react.
// For assistive technology the tiles are a group of radio buttons.
GlassCard {
    id: tile
    required property string code
    required property string name
    required property string chipLabel
    required property int chipTone
    required property string priceLabel
    required property string periodLabel
    required property string perMonthLabel
    required property bool selected

    objectName: "planTile"
    width: parent ? parent.width : 400
    padding: 16
    highlighted: selected
    implicitHeight: Math.max(middle.implicitHeight, right.implicitHeight) + 32
    Accessible.role: Accessible.RadioButton
    Accessible.name: name
    Accessible.description: [priceLabel, periodLabel, perMonthLabel, chipLabel].filter(Boolean).join(", ")
    Accessible.checkable: true
    Accessible.checked: selected

    Item {
        width: parent.width
        height: parent.height

        Rectangle {
            id: mark
            objectName: "selectionMark"
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            radius: 11
            antialiasing: true
            color: "transparent"
            border.width: 2
            border.color: tile.selected ? AppTheme.colors.accent : AppTheme.colors.hairlineStrong
            Rectangle {
                anchors.centerIn: parent
                visible: tile.selected
                width: 12
                height: 12
                radius: 6
                antialiasing: true
                color: AppTheme.colors.accent
            }
        }

        Column {
            id: middle
            anchors.left: mark.right
            anchors.leftMargin: 14
            anchors.right: right.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            BrandText {
                objectName: "planName"
                width: parent.width
                text: tile.name
                textStyle: AppTextStyles.titleSmall
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            BrandChip {
                objectName: "planChip"
                visible: tile.chipLabel !== ""
                label: tile.chipLabel
                tone: tile.chipTone
            }
        }

        Column {
            id: right
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            BrandText {
                objectName: "planPrice"
                anchors.right: parent.right
                text: tile.priceLabel
                textStyle: AppTextStyles.titleMedium
            }
            BrandText {
                objectName: "planPeriod"
                anchors.right: parent.right
                visible: text !== ""
                text: tile.periodLabel
                textStyle: AppTextStyles.bodySmall
            }
            BrandText {
                objectName: "planPerMonth"
                anchors.right: parent.right
                visible: text !== ""
                text: tile.perMonthLabel
                textStyle: AppTextStyles.bodySmall.withColor(AppTheme.colors.accentText)
            }
        }
    }
}
