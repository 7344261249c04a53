import QtQuick
import Quorvel.Core
import Quorvel.Widgets

Rectangle {
    id: chip
    property string label
    property int tone: ChipTone.Accent
    property string icon: ""
    property bool dot: false

    readonly property var look: BrandStyle.chipLook(tone, AppTheme.colors)

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    radius: height / 2
    antialiasing: true
    color: look.fill
    border.width: look.hasBorder ? 1 : 0
    border.color: look.hasBorder ? look.border : "transparent"
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 0

        Rectangle {
            visible: chip.dot
            width: 6
            height: 6
            radius: 3
            antialiasing: true
            color: chip.look.text
            anchors.verticalCenter: parent.verticalCenter
        }
        Item { visible: chip.dot; width: 6; height: 1 }
        MaterialIcon {
            visible: chip.icon !== ""
            name: chip.icon
            size: 12
            color: chip.look.text
            anchors.verticalCenter: parent.verticalCenter
        }
        Item { visible: chip.icon !== ""; width: 5; height: 1 }
        BrandText {
            objectName: "chipLabel"
            readonly property var base: AppTextStyles.eyebrow
            textStyle: base.withColor(chip.look.text).withLetterSpacing(0.1 * base.size)
            text: chip.label.toUpperCase()
            elide: Text.ElideRight
            maximumLineCount: 1
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
