import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// One location of the servers page: flag, title and subtitle, the load (or "Premium" for a locked
// location) and the selection mark. `skeleton` draws it as grey placeholder blocks.
Item {
    id: row
    property string flagAsset
    property string flagFallback: ""
    property string title
    property string subtitle
    property int load: 0
    property bool selected: false
    property bool locked: false
    property var tapAction: null
    property bool skeleton: false

    implicitHeight: card.height + 10

    GlassCard {
        id: card
        y: 10
        width: parent.width
        height: content.height + 24
        padding: 12
        highlighted: row.selected
        action: row.skeleton ? null : row.tapAction

        Item {
            id: content
            width: card.width - 24
            height: 44

            FlagTile {
                id: flag
                visible: !row.skeleton
                size: 44
                asset: row.flagAsset
                fallback: row.flagFallback
                highlighted: row.selected
            }
            SkeletonBlock { visible: row.skeleton; width: 44; height: 44 }

            Column {
                anchors.left: flag.right
                anchors.leftMargin: 12
                anchors.right: trailing.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3

                BrandText {
                    objectName: "serverTitle"
                    visible: !row.skeleton
                    width: parent.width
                    textStyle: AppTextStyles.titleMedium
                    text: row.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                SkeletonBlock { visible: row.skeleton; width: parent.width * 0.55; height: 14 }
                BrandText {
                    objectName: "serverSubtitle"
                    visible: !row.skeleton
                    width: parent.width
                    textStyle: AppTextStyles.bodySmall
                    text: row.subtitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                SkeletonBlock { visible: row.skeleton; width: parent.width * 0.8; height: 11 }
            }

            Row {
                id: trailing
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10

                BrandChip {
                    objectName: "serverChip"
                    visible: !row.skeleton
                    anchors.verticalCenter: parent.verticalCenter
                    label: row.locked ? "Premium" : ServerChips.loadLabel(row.load)
                    tone: row.locked ? ChipTone.Solid : ServerChips.loadTone(row.load)
                    icon: row.locked ? "workspace_premium" : ""
                    dot: !row.locked
                }
                SkeletonBlock { visible: row.skeleton; width: 72; height: 22; anchors.verticalCenter: parent.verticalCenter }

                MaterialIcon {
                    objectName: "lockIcon"
                    visible: row.locked && !row.skeleton
                    anchors.verticalCenter: parent.verticalCenter
                    name: "lock"
                    size: 20
                    color: AppTheme.colors.warn
                }
                Rectangle {
                    objectName: "selectionMark"
                    visible: !row.locked
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    radius: 12
                    antialiasing: true
                    color: row.selected ? AppTheme.colors.accent : "transparent"
                    border.width: 1.5
                    border.color: row.selected ? AppTheme.colors.accent : AppTheme.colors.hairlineStrong
                    Behavior on color { ColorAnimation { duration: 200 } }
                    Behavior on border.color { ColorAnimation { duration: 200 } }

                    MaterialIcon {
                        anchors.centerIn: parent
                        visible: row.selected
                        name: "check"
                        size: 16
                        color: AppTheme.colors.onAccent
                    }
                }
            }
        }
    }
}
