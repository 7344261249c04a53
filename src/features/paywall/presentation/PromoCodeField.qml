import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The paywall's promo code: "Have a promo code?" until expanded; then the field with "Apply" (the
// panel's refusal under it); the applied-coupon card once the panel accepted a code. The expanded flag
// and the typed text live in the PaywallScreen as long as the page.
Item {
    id: promo
    property var screen

    width: parent ? parent.width : 400
    implicitHeight: screen.couponApplied ? applied.implicitHeight
                  : screen.promoExpanded ? expanded.implicitHeight : collapsed.implicitHeight

    TextLink {
        id: collapsed
        objectName: "promoToggle"
        visible: !promo.screen.couponApplied && !promo.screen.promoExpanded
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Have a promo code?"
        action: promo.screen.inert ? null : function() { promo.screen.expandPromo() }
    }

    Column {
        id: expanded
        visible: !promo.screen.couponApplied && promo.screen.promoExpanded
        width: parent.width
        spacing: 0

        Row {
            width: parent.width
            spacing: 10
            FormField {
                id: field
                objectName: "promoField"
                width: parent.width - apply.width - 10
                anchors.verticalCenter: parent.verticalCenter
                label: "Promo code"
                icon: "local_offer"
                inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                enabled: promo.screen.promoEnabled
                text: promo.screen.promoText
                onTextEdited: promo.screen.promoText = text
                onAccepted: promo.screen.applyPromo()
            }
            PillButton {
                id: apply
                objectName: "applyButton"
                anchors.verticalCenter: parent.verticalCenter
                label: promo.screen.applyLabel
                variant: PillVariant.Secondary
                size: PillSize.Md
                showBadge: promo.screen.checkingCoupon
                badgeComponent: promo.screen.checkingCoupon ? checking : null
                action: promo.screen.promoEnabled ? function() { promo.screen.applyPromo() } : null
            }
        }
        FormError {
            objectName: "couponError"
            text: promo.screen.couponError
        }
    }

    // Expanding focuses the field at once.
    Connections {
        target: promo.screen
        function onChanged() {
            if (expanded.visible && !promo.wasExpanded)
                field.forceActiveFocus()
            promo.wasExpanded = expanded.visible
        }
    }
    property bool wasExpanded: false

    GlassCard {
        id: applied
        objectName: "appliedCoupon"
        visible: promo.screen.couponApplied
        width: parent.width
        padding: 12
        implicitHeight: Math.max(couponText.implicitHeight, remove.implicitHeight) + 24
        hasFill: true
        fill: AppTheme.colors.accentTint

        Row {
            width: parent.width
            spacing: 10
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "local_offer"
                size: 18
                color: AppTheme.colors.accentText
            }
            BrandText {
                id: couponText
                objectName: "couponText"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 28 - remove.width - 10
                text: promo.screen.couponText
                textStyle: AppTextStyles.labelLarge
                wrapMode: Text.WordWrap
            }
            TextLink {
                id: remove
                objectName: "removeCoupon"
                anchors.verticalCenter: parent.verticalCenter
                text: "Remove"
                action: promo.screen.inert ? null : function() { promo.screen.removeCoupon() }
            }
        }
    }

    Component {
        id: checking
        BrandSpinner { size: 14; color: AppTheme.colors.onAccent }
    }
}
