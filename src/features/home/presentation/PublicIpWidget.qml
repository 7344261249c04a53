import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The public address as the internet sees it: a tile (the desktop connection panel) or one line
// (`compact`). While a lookup runs, the texts are drawn as placeholder blocks. A tap looks up again
// after a failure and otherwise opens the network information page.
Item {
    id: widget
    property bool compact: false
    readonly property alias address: copy

    implicitWidth: compact ? line.implicitWidth : 360
    implicitHeight: compact ? line.implicitHeight : tile.implicitHeight

    PublicAddress { id: copy }

    readonly property color globeColor: copy.failed ? AppTheme.colors.inkSubtle : AppTheme.colors.accentText

    GlassTile {
        id: tile
        objectName: "publicIpTile"
        visible: !widget.compact
        width: widget.width
        padding: 12
        implicitHeight: tileRow.height + 24
        action: function() { copy.activate() }
        Accessible.name: copy.accessibleLabel

        Item {
            id: tileRow
            width: tile.width - 24
            height: Math.max(globeTile.height, texts.implicitHeight)

            GlyphTile {
                id: globeTile
                size: 42
                anchors.verticalCenter: parent.verticalCenter
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "public"
                    size: 20
                    color: widget.globeColor
                }
            }

            Column {
                id: texts
                anchors.left: globeTile.right
                anchors.leftMargin: 12
                anchors.right: protection.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter

                Item {
                    width: parent.width
                    height: eyebrow.implicitHeight
                    BrandText {
                        id: eyebrow
                        visible: !copy.loading
                        textStyle: AppTextStyles.eyebrow
                        text: "YOUR IP"
                    }
                    SkeletonBlock { visible: copy.loading; width: 44; height: 9; anchors.verticalCenter: parent.verticalCenter }
                }
                Item { width: 1; height: 4 }
                Item {
                    width: parent.width
                    height: addressText.implicitHeight
                    BrandText {
                        id: addressText
                        objectName: "ipAddress"
                        visible: !copy.loading
                        width: parent.width
                        textStyle: AppTextStyles.mono.withSize(15)
                        text: copy.address
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    SkeletonBlock { visible: copy.loading; width: 120; height: 13; anchors.verticalCenter: parent.verticalCenter }
                }
                Item { width: 1; height: 2 }
                Item {
                    width: parent.width
                    height: detailText.implicitHeight
                    BrandText {
                        id: detailText
                        objectName: "ipDetail"
                        visible: !copy.loading
                        width: parent.width
                        textStyle: AppTextStyles.labelSmall.withColor(AppTheme.colors.inkSubtle)
                        text: copy.detail
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    SkeletonBlock { visible: copy.loading; width: 160; height: 9; anchors.verticalCenter: parent.verticalCenter }
                }
            }

            Row {
                id: protection
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10

                BrandChip {
                    objectName: "protectionChip"
                    anchors.verticalCenter: parent.verticalCenter
                    dot: true
                    label: copy.protectedNow ? "Protected" : "Unprotected"
                    tone: copy.protectedNow ? ChipTone.Accent : ChipTone.Neutral
                }
                Rectangle {
                    width: 30
                    height: 30
                    radius: 15
                    antialiasing: true
                    color: "transparent"
                    border.width: 1
                    border.color: AppTheme.colors.hairlineStrong
                    Glyph {
                        anchors.centerIn: parent
                        size: 12
                        kind: GlyphPainter.ArrowRight
                        color: AppTheme.colors.inkMuted
                    }
                }
            }
        }
    }

    Item {
        id: line
        objectName: "publicIpLine"
        visible: widget.compact
        width: widget.width
        implicitWidth: lineRow.implicitWidth + 24
        implicitHeight: lineRow.implicitHeight + 12

        Accessible.role: Accessible.Button
        Accessible.name: copy.accessibleLabel
        Accessible.onPressAction: copy.activate()

        Row {
            id: lineRow
            x: 12
            y: 6
            spacing: 0

            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "public"
                size: 14
                color: widget.globeColor
            }
            Item { width: 7; height: 1 }
            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: copy.loading ? 200 : lineText.implicitWidth
                height: lineText.implicitHeight
                Row {
                    id: lineText
                    visible: !copy.loading
                    BrandText {
                        textStyle: AppTextStyles.mono.withSize(13.5).withColor(AppTheme.colors.ink)
                        text: copy.address
                    }
                    BrandText {
                        textStyle: AppTextStyles.bodySmall.withColor(AppTheme.colors.inkSubtle)
                        text: "  ·  "
                    }
                    BrandText {
                        textStyle: AppTextStyles.bodySmall.withColor(AppTheme.colors.inkMuted)
                        text: copy.shortDetail
                    }
                }
                SkeletonBlock { visible: copy.loading; width: 200; height: 11; anchors.verticalCenter: parent.verticalCenter }
            }
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: copy.activate()
        }
    }
}
