import QtQuick
import QtQuick.Controls
import Quorvel.Core
import Quorvel.Widgets

// One device of the account: its platform icon, the name (with "This device" for this installation),
// the platform and versions, when it was last active, and its delete button or, while it is being
// removed, a small spinner. This installation's card is highlighted.
GlassCard {
    id: card
    required property string deviceId
    required property string name
    required property bool current
    required property string icon
    required property string details
    required property string lastActive
    required property bool removing
    required property bool removable
    property var removeAction: null

    objectName: "deviceCard"
    width: parent ? parent.width : 400
    padding: 14
    radius: AppTheme.radiusTile
    highlighted: current
    implicitHeight: Math.max(texts.implicitHeight, 44) + 28

    Row {
        width: parent.width
        spacing: 12

        GlyphTile {
            anchors.verticalCenter: parent.verticalCenter
            size: 44
            highlighted: card.current
            MaterialIcon {
                anchors.centerIn: parent
                name: card.icon
                size: 22
                color: AppTheme.colors.accentText
            }
        }

        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 44 - 36 - 24
            spacing: 3

            Row {
                width: parent.width
                spacing: 8
                BrandText {
                    objectName: "deviceName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - (thisDevice.visible ? thisDevice.width + 8 : 0))
                    text: card.name
                    textStyle: AppTextStyles.titleSmall
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                BrandChip {
                    id: thisDevice
                    objectName: "thisDeviceChip"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: card.current
                    label: "This device"
                    tone: ChipTone.Accent
                }
            }
            BrandText {
                objectName: "deviceDetails"
                width: parent.width
                visible: text !== ""
                text: card.details
                textStyle: AppTextStyles.bodySmall
                elide: Text.ElideRight
            }
            BrandText {
                objectName: "deviceLastActive"
                width: parent.width
                visible: text !== ""
                text: card.lastActive
                textStyle: AppTextStyles.bodySmall.withColor(AppTheme.colors.inkSubtle)
                elide: Text.ElideRight
            }
        }

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36

            Loader {
                anchors.centerIn: parent
                active: card.removing
                sourceComponent: BrandSpinner { size: 20 }
            }
            Rectangle {
                id: deleteButton
                objectName: "removeDeviceButton"
                visible: card.removable && !card.removing
                anchors.fill: parent
                radius: 18
                antialiasing: true
                color: deleteArea.containsMouse ? AppTheme.colors.dangerTint : "transparent"
                activeFocusOnTab: visible
                Accessible.role: Accessible.Button
                Accessible.name: "Remove device"
                Accessible.onPressAction: card.remove()
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        event.accepted = true
                        card.remove()
                    }
                }
                border.width: activeFocus && KeyboardFocus.shown ? 1.5 : 0
                border.color: AppTheme.colors.accentText

                MaterialIcon {
                    anchors.centerIn: parent
                    name: "delete_outline"
                    size: 20
                    color: deleteArea.containsMouse ? AppTheme.colors.danger : AppTheme.colors.inkMuted
                }
                MouseArea {
                    id: deleteArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.remove()
                }
                ToolTip.visible: deleteArea.containsMouse
                ToolTip.text: "Remove device"
                ToolTip.delay: 500
            }
        }
    }

    function remove() {
        if (removeAction)
            removeAction(deviceId)
    }
}
