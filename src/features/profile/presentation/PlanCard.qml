import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The plan the account is on: the title row with its chip, the rows that apply, and either the
// cancel-renewal button or "Upgrade to Premium". All from `screen`.
GlassCard {
    id: card
    property var screen

    width: parent ? parent.width : 400
    padding: 16
    implicitHeight: body.implicitHeight + 32
    highlighted: screen.planPremium

    Column {
        id: body
        width: parent.width
        spacing: 12

        Row {
            width: parent.width
            spacing: 10
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: card.screen.planPremium ? "workspace_premium" : "shield"
                size: 22
                color: AppTheme.colors.accentText
            }
            BrandText {
                objectName: "planTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 22 - 20 - chip.width
                text: card.screen.planTitle
                textStyle: AppTextStyles.titleMedium
                elide: Text.ElideRight
            }
            BrandChip {
                id: chip
                objectName: "planChip"
                anchors.verticalCenter: parent.verticalCenter
                label: card.screen.planChip
                tone: card.screen.planPremium ? ChipTone.Solid : ChipTone.Neutral
            }
        }

        Repeater {
            model: card.screen.planRows
            Item {
                required property var modelData
                objectName: "planRow"
                width: body.width
                height: 22
                BrandText {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.label
                    textStyle: AppTextStyles.bodyMedium
                }
                BrandText {
                    objectName: "planRowValue"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.value
                    textStyle: AppTextStyles.labelLarge
                }
            }
        }

        Loader {
            objectName: "cancelRenewalSlot"
            active: card.screen.cancelRenewalShown
            visible: active
            sourceComponent: CancelRenewalButton {}
        }
        PillButton {
            objectName: "upgradeButton"
            visible: card.screen.upgradeShown
            label: "Upgrade to Premium"
            variant: PillVariant.Primary
            size: PillSize.Sm
            badgeIcon: "workspace_premium"
            action: function() { card.screen.upgrade() }
        }
    }
}
