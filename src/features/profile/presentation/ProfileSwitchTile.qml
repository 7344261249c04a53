import QtQuick
import QtQuick.Controls
import Quorvel.Core
import Quorvel.Widgets

// A card row of the profile that holds a setting: the title and subtitle, and a switch. A click anywhere
// on the row flips it, as on the switch itself.
GlassTile {
    id: tile
    property string title
    property string subtitle
    property bool checked: false
    // Called with the new value; the owner stores it and hands it back through `checked`.
    signal toggled(bool checked)

    width: parent ? parent.width : 400
    implicitHeight: Math.max(row.implicitHeight, toggle.implicitHeight) + 28
    padding: 0
    action: function() { tile.toggled(!tile.checked) }
    Accessible.role: Accessible.CheckBox
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.checkable: true
    Accessible.checked: checked

    Column {
        id: row
        x: 16
        width: tile.width - 32 - toggle.width - 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        BrandText {
            objectName: "tileTitle"
            width: parent.width
            text: tile.title
            textStyle: AppTextStyles.titleSmall.withColor(AppTheme.colors.ink)
            elide: Text.ElideRight
        }
        BrandText {
            objectName: "tileSubtitle"
            width: parent.width
            visible: text !== ""
            text: tile.subtitle
            textStyle: AppTextStyles.bodySmall.withColor(AppTheme.colors.inkMuted)
            wrapMode: Text.WordWrap
        }
    }
    Switch {
        id: toggle
        objectName: "tileSwitch"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        checked: tile.checked
        focusPolicy: Qt.NoFocus
        onToggled: {
            tile.toggled(checked)
            checked = Qt.binding(function() { return tile.checked })
        }
    }
}
