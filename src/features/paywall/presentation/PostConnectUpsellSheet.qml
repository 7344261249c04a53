import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// Offered once in a while after a free connection: premium, with a way to the plans.
BottomSheet {
    id: sheet
    readonly property alias offer: offer

    PremiumOffer {
        id: offer
        source: "post_connect"
        onFinished: sheet.close()
    }

    Column {
        id: content
        x: 24
        y: 20
        width: sheet.width - 48
        height: implicitHeight + 24
        spacing: 16

        Row {
            width: parent.width
            spacing: 12
            IconBadge {
                anchors.verticalCenter: parent.verticalCenter
                size: 44
                ring: false
                icon: "workspace_premium"
            }
            Headline {
                objectName: "upsellTitle"
                width: parent.width - 56
                anchors.verticalCenter: parent.verticalCenter
                text: "You're connected — nice."
                highlight: "connected"
                textStyle: AppTextStyles.titleLarge
            }
        }
        BrandText {
            width: parent.width
            textStyle: AppTextStyles.bodyMedium
            wrapMode: Text.WordWrap
            text: "Premium unlocks every location at full speed, with no ads, on all your devices."
        }
        PillButton {
            objectName: "seePlansButton"
            width: parent.width
            expand: true
            label: "See Premium plans"
            variant: PillVariant.Primary
            size: PillSize.Lg
            action: function() { offer.open() }
        }
        TextLink {
            objectName: "upsellNotNow"
            anchors.horizontalCenter: parent.horizontalCenter
            textStyle: AppTextStyles.labelLarge.withColor(AppTheme.colors.inkMuted)
            text: "Not now"
            action: function() { offer.dismiss() }
        }
    }
}
