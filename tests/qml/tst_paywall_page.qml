import QtQuick
import QtTest
import Quorvel.Features

// The paywall page bound to its PaywallScreen, over the fake panel: the tiles and their chips, the
// promo field, the inert page while the payment is awaited, and the premium card.
Item {
    width: 1040
    height: 700

    TestCase {
        name: "PaywallPage"
        when: windowShown

        readonly property string plans: '{"data":[{"code":"m","name":"Monthly","interval":"MONTH","price":{"amountMinor":999,"currency":"USD"}},'
                                        + '{"code":"y","name":"Yearly","interval":"YEAR","price":{"amountMinor":5999,"currency":"USD"}},'
                                        + '{"code":"l","name":"Lifetime","interval":"LIFETIME","price":{"amountMinor":14999,"currency":"USD"}}]}'

        function openPaywall() {
            const component = Qt.createComponent("qrc:/qt/qml/Quorvel/Features/PaywallPage.qml")
            verify(component.status === Component.Ready, component.errorString())
            const paywall = createTemporaryObject(component, parent, { width: 1040, height: 700, query: { source: "profile" } })
            tryCompare(findChild(paywall, "paywallContent"), "visible", true)
            return paywall
        }

        function init() {
            testSession.answer("GET", "/api/v1/plans", 200, plans)
            testSession.signInAs('{"email":"ada@example.test","tier":"FREE"}')
        }
        function cleanup() {
            testSession.signOut()
        }

        function test_tilesPromoAndTheWaitForPayment() {
            const paywall = openPaywall()
            const tiles = findChild(paywall, "planTiles")
            compare(tiles.count, 3)
            compare(findChild(tiles.itemAt(0), "planChip").visible, false)
            compare(findChild(tiles.itemAt(1), "planChip").label, "Best value · Save 50%")
            compare(findChild(tiles.itemAt(2), "planChip").label, "Pay once")
            compare(tiles.itemAt(1).selected, true)
            const main = findChild(paywall, "mainButton")
            compare(main.label, "Continue")

            mouseClick(tiles.itemAt(2))
            compare(tiles.itemAt(2).selected, true)
            compare(main.label, "Get lifetime access")

            // The promo field opens focused; a refusal keeps it open with the panel's words.
            testSession.answerOnce("POST", "/api/v1/billing/quote", 422, '{"message":"Unknown code."}')
            findChild(paywall, "promoToggle").activate()
            const field = findChild(paywall, "promoField")
            tryCompare(field, "activeFocus", true)
            keyClick("x")
            compare(field.text, "X")
            keyClick(Qt.Key_Return)
            tryCompare(findChild(paywall, "couponError"), "text", "Unknown code.")
            compare(field.visible, true)

            // Waiting for the payment: only "Cancel" answers.
            testSession.answerOnce("POST", "/api/v1/billing/checkout", 201,
                                   '{"data":{"order":{"number":"Q-1"},"redirectUrl":"https://pay.test/q1"}}')
            testSession.answer("GET", "/api/v1/billing/orders/Q-1", 200, '{"data":{"status":"open"}}')
            main.activate()
            tryCompare(main, "label", "Waiting for payment…")
            compare(main.interactive, false)
            compare(tiles.itemAt(0).action, null)
            // The page lays itself out again for the waiting state (the "Cancel" link shows) before the
            // pointer reaches it, or the click lands on a link that has not moved to its place yet.
            waitForRendering(paywall)
            mouseClick(tiles.itemAt(0))
            compare(tiles.itemAt(2).selected, true)
            compare(field.enabled, false)
            const cancel = findChild(paywall, "cancelCheckout")
            compare(cancel.visible, true)
            cancel.activate()
            compare(main.label, "Get lifetime access")
            compare(main.interactive, true)
        }

        function test_premiumSeesTheCardAndTheLegalLinksOnly() {
            testSession.signInAs('{"tier":"PREMIUM","entitlements":{"subscription":{"platform":"APPLE"}}}')
            const paywall = openPaywall()
            compare(findChild(paywall, "alreadyPremiumCard").visible, true)
            compare(findChild(paywall, "premiumText").text,
                    "This account already has premium. Manage or cancel it in App Store › Subscriptions.")
            compare(findChild(paywall, "purchaseBlock").visible, false)
            compare(findChild(paywall, "legalLinks").visible, true)
        }
    }
}
