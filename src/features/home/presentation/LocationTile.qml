import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// One location of the panel: flag, title and (when it says more) the location, and a chip for a locked
// or the selected location. `server` is a row of the locations model. The panel's tiles are one Tab
// stop: only the tile whose `order` is the panel's `cursor` takes Tab.
Item {
    id: tile
    property var server
    property var tapAction: null
    property int order: 0
    property int cursor: 0
    signal focusTaken()

    function takeFocus() {
        card.forceActiveFocus(Qt.TabFocusReason)
    }

    implicitHeight: card.height + 6

    GlassCard {
        id: card
        width: parent.width
        height: row.height + 14
        radius: 14
        highlighted: tile.server.selected
        action: tile.tapAction
        tabStop: tile.order === tile.cursor
        onActiveFocusChanged: if (activeFocus) tile.focusTaken()
        Accessible.name: tile.server.spoken
        Accessible.description: tile.server.spokenDetail

        Item {
            id: row
            x: 8
            y: 7
            width: card.width - 16
            height: flag.height

            FlagTile {
                id: flag
                size: 36
                asset: tile.server.flagAsset
                fallback: tile.server.flagFallback
                highlighted: tile.server.selected
            }
            Column {
                anchors.left: flag.right
                anchors.leftMargin: 10
                anchors.right: chip.visible ? chip.left : parent.right
                anchors.rightMargin: chip.visible ? 8 : 0
                anchors.verticalCenter: parent.verticalCenter

                BrandText {
                    objectName: "tileTitle"
                    width: parent.width
                    textStyle: AppTextStyles.titleSmall
                    text: tile.server.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                BrandText {
                    objectName: "tileLocation"
                    visible: tile.server.showsLocation
                    width: parent.width
                    textStyle: AppTextStyles.labelSmall.withColor(AppTheme.colors.inkSubtle)
                    text: tile.server.location
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            BrandChip {
                id: chip
                objectName: "tileChip"
                visible: tile.server.chip !== ""
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                label: tile.server.chip
                tone: tile.server.chipTone
                icon: tile.server.locked ? "workspace_premium" : ""
            }
        }
    }
}
