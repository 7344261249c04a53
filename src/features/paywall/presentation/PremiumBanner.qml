import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// An invitation to premium on another screen: a card with the premium icon, the title and an arrow
// that opens the paywall with `source`. It takes no space at all while premium is not on sale or the
// user already has it.
Item {
    id: banner
    property string source
    property string title
    readonly property alias offer: offer

    visible: offer.shown
    implicitWidth: 360
    implicitHeight: visible ? card.implicitHeight : 0

    PremiumOffer {
        id: offer
        source: banner.source
    }

    GlassCard {
        id: card
        objectName: "premiumBannerCard"
        width: parent.width
        padding: 14
        implicitHeight: row.height + 28
        action: function() { offer.open() }

        Item {
            id: row
            width: card.width - 28
            height: 28

            IconBadge {
                id: badge
                anchors.verticalCenter: parent.verticalCenter
                size: 28
                ring: false
                icon: "workspace_premium"
            }
            BrandText {
                objectName: "premiumBannerTitle"
                anchors.left: badge.right
                anchors.leftMargin: 12
                anchors.right: arrow.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                textStyle: AppTextStyles.titleSmall
                text: banner.title
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Glyph {
                id: arrow
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                size: 14
                kind: GlyphPainter.ArrowRight
                color: AppTheme.colors.inkMuted
            }
        }
    }
}
