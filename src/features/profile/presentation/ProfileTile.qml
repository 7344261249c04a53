import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// A card row of the profile: a round icon badge, the title and subtitle, and a chevron unless told
// otherwise. Without an action it is inert and drawn faded.
GlassTile {
    id: tile
    property string icon
    property string title
    property string subtitle
    property bool chevron: true
    property bool danger: false

    readonly property color tone: danger ? AppTheme.colors.danger : AppTheme.colors.ink

    width: parent ? parent.width : 400
    implicitHeight: row.implicitHeight + 28
    padding: 0
    opacity: action ? 1 : 0.55
    Accessible.name: title

    Row {
        id: row
        x: 14
        width: tile.width - 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        IconBadge {
            anchors.verticalCenter: parent.verticalCenter
            size: 38
            ring: false
            icon: tile.icon
            fill: tile.danger ? AppTheme.colors.dangerTint : AppTheme.colors.accentTint
            foreground: tile.danger ? AppTheme.colors.danger : AppTheme.colors.accentText
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 38 - 12 - (tile.chevron ? 20 + 12 : 0)
            spacing: 2
            BrandText {
                objectName: "tileTitle"
                width: parent.width
                text: tile.title
                textStyle: AppTextStyles.titleSmall.withColor(tile.tone)
                elide: Text.ElideRight
            }
            BrandText {
                objectName: "tileSubtitle"
                width: parent.width
                visible: text !== ""
                text: tile.subtitle
                textStyle: AppTextStyles.bodySmall.withColor(tile.danger ? AppTheme.alpha(AppTheme.colors.danger, 0.8)
                                                                          : AppTheme.colors.inkMuted)
                elide: Text.ElideRight
            }
        }
        MaterialIcon {
            visible: tile.chevron
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_right"
            size: 20
            color: AppTheme.colors.inkSubtle
        }
    }
}
