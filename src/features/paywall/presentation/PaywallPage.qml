import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// Go Premium: the plans with their prices and savings, the promo code, the browser checkout and the
// wait for the payment; for a premium account, how to manage the subscription instead. PaywallScreen
// says what shows and does what is pressed.
AccountScaffold {
    id: page
    pageTitle: "Go Premium"
    backAction: function() { paywall.back() }

    PaywallScreen {
        id: paywall
        source: page.query.source !== undefined ? page.query.source : ""
    }

    // 1. Loading with no plans yet.
    Item {
        objectName: "paywallLoading"
        visible: paywall.body === PaywallScreen.Loading
        width: parent.width
        height: visible ? Math.max(240, page.scroller.height - 60) : 0
        Loader {
            anchors.centerIn: parent
            active: parent.visible
            sourceComponent: CircleLoadingWidget {}
        }
    }

    // 2. The load failed with no plans.
    Item {
        objectName: "paywallError"
        visible: paywall.body === PaywallScreen.Error
        width: parent.width
        height: visible ? Math.max(240, page.scroller.height - 60) : 0
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width, 420)
            spacing: 14
            IconBadge {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 56
                icon: "cloud_off"
                fill: AppTheme.colors.surfaceRaised
                foreground: AppTheme.colors.inkMuted
            }
            BrandText {
                objectName: "paywallErrorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: paywall.errorMessage
                textStyle: AppTextStyles.bodyMedium.withColor(AppTheme.colors.ink)
                wrapMode: Text.WordWrap
            }
            PillButton {
                objectName: "paywallRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                label: "Try again"
                variant: PillVariant.Outline
                size: PillSize.Sm
                badgeIcon: "refresh"
                badgeLeading: true
                action: function() { paywall.retry() }
            }
        }
    }

    // 3. The content.
    Column {
        objectName: "paywallContent"
        visible: paywall.body === PaywallScreen.Content
        width: parent.width
        spacing: 14

        Item { width: 1; height: 6 }
        IconBadge {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 72
            ring: true
            icon: "workspace_premium"
        }
        Headline {
            text: "Unlock every server"
            highlight: "every server"
            textAlign: Text.AlignHCenter
        }
        Standfirst {
            width: parent.width
            text: "One subscription, your whole account: premium locations, no ads, every device you sign in to."
            textAlign: Text.AlignHCenter
        }

        GlassCard {
            objectName: "benefitsCard"
            width: parent.width
            padding: 16
            implicitHeight: benefits.implicitHeight + 32
            Column {
                id: benefits
                width: parent.width
                spacing: 12
                Repeater {
                    model: [{ icon: "public", text: "Every premium location, full speed" },
                            { icon: "block", text: "No ads, ever" },
                            { icon: "devices", text: "Works on all your devices with one account" }]
                    Row {
                        required property var modelData
                        width: benefits.width
                        spacing: 12
                        GlyphTile {
                            size: 32
                            MaterialIcon {
                                anchors.centerIn: parent
                                name: modelData.icon
                                size: 18
                                color: AppTheme.colors.accentText
                            }
                        }
                        BrandText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 44
                            text: modelData.text
                            textStyle: AppTextStyles.bodyMedium.withColor(AppTheme.colors.ink)
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }
        }

        // A premium account: how to manage it, and nothing to buy.
        GlassCard {
            objectName: "alreadyPremiumCard"
            visible: paywall.premium
            width: parent.width
            padding: 16
            highlighted: true
            implicitHeight: premiumColumn.implicitHeight + 32
            Column {
                id: premiumColumn
                width: parent.width
                spacing: 10
                BrandChip {
                    label: "Premium active"
                    tone: ChipTone.Solid
                    icon: "workspace_premium"
                }
                BrandText {
                    objectName: "premiumText"
                    width: parent.width
                    text: paywall.premiumText
                    textStyle: AppTextStyles.bodyMedium.withColor(AppTheme.colors.ink)
                    wrapMode: Text.WordWrap
                }
            }
        }

        Column {
            objectName: "purchaseBlock"
            visible: !paywall.premium
            width: parent.width
            spacing: 12

            // One Tab stop, as a radio group: Tab enters at the selected plan, Up and Down select
            // the plan before or after it.
            Repeater {
                id: planTiles
                objectName: "planTiles"
                model: paywall.plans
                PlanTile {
                    required property int index
                    action: paywall.inert ? null : function() { paywall.select(code) }
                    tabStop: index === Math.max(0, paywall.plans.selectedRow)
                    Keys.onUpPressed: planTiles.step(index - 1)
                    Keys.onDownPressed: planTiles.step(index + 1)
                }

                function step(row) {
                    const tile = itemAt(row)
                    if (!tile || paywall.inert)
                        return
                    // The focus moves first: the tile it leaves stops being the Tab stop.
                    tile.forceActiveFocus(Qt.TabFocusReason)
                    paywall.select(tile.code)
                }
            }

            PromoCodeField {
                screen: paywall
            }

            PillButton {
                objectName: "mainButton"
                width: parent.width
                expand: true
                label: paywall.mainLabel
                size: PillSize.Lg
                ring: false
                badgeComponent: paywall.mainBusy ? mainSpinner : null
                action: paywall.mainEnabled ? function() { paywall.purchase() } : null
            }

            BrandText {
                objectName: "paymentNote"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: paywall.paymentNote
                textStyle: AppTextStyles.bodySmall
                wrapMode: Text.WordWrap
            }
            // No browser would open: the order is watched all the same, and its page opens by hand.
            Column {
                objectName: "manualCheckout"
                visible: paywall.checkoutLink !== ""
                width: parent.width
                spacing: 6
                BrandText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Your browser could not be opened. Open this address in any browser to pay:"
                    textStyle: AppTextStyles.bodySmall
                    wrapMode: Text.WordWrap
                }
                BrandText {
                    objectName: "checkoutLink"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: paywall.checkoutLink
                    textStyle: AppTextStyles.bodySmall.withColor(AppTheme.colors.ink)
                    wrapMode: Text.WrapAnywhere
                }
                TextLink {
                    objectName: "copyCheckoutLink"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Copy link"
                    action: function() { paywall.copyCheckoutLink() }
                }
            }
            TextLink {
                objectName: "cancelCheckout"
                visible: paywall.waitingForPayment
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Cancel"
                action: function() { paywall.cancelCheckout() }
            }

            BrandText {
                objectName: "disclosure"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Payment is processed by Stripe on a secure page in your browser — Quorvel never sees your card details. Subscriptions renew automatically until canceled from your profile; the lifetime plan is a one-time payment."
                textStyle: AppTextStyles.bodySmall.withColor(AppTheme.colors.inkSubtle)
                wrapMode: Text.WordWrap
            }
        }

        Row {
            objectName: "legalLinks"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 2
            TextLink {
                objectName: "termsLink"
                text: "Terms"
                textStyle: AppTextStyles.labelMedium.withColor(AppTheme.colors.accentText)
                action: function() { paywall.openTerms() }
            }
            BrandText {
                anchors.verticalCenter: parent.verticalCenter
                text: "·"
                textStyle: AppTextStyles.labelMedium.withColor(AppTheme.colors.inkSubtle)
            }
            TextLink {
                objectName: "privacyLink"
                text: "Privacy"
                textStyle: AppTextStyles.labelMedium.withColor(AppTheme.colors.accentText)
                action: function() { paywall.openPrivacy() }
            }
        }
    }

    Component {
        id: mainSpinner
        BrandSpinner { size: 16; color: AppTheme.colors.accent }
    }
}
