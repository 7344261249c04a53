import QtQuick
import QtTest
import Quorvel.Widgets

Item {
    width: 600
    height: 400

    Component { id: headlineComponent; Headline {} }
    Component { id: flagComponent; FlagTile { size: 40 } }
    Component { id: backdropComponent; Item { width: 300; height: 200; BrandBackdrop {} } }
    Component { id: cardComponent; GlassCard { width: 100; height: 60 } }
    Component { id: logoComponent; BrandLogo { size: 38 } }
    // A short view over a long column of cards.
    Component {
        id: scrollerComponent
        Flickable {
            width: 200
            height: 150
            contentHeight: column.height
            Column {
                id: column
                spacing: 10
                Repeater {
                    model: 8
                    GlassCard { width: 180; height: 60; action: function() {} }
                }
            }
        }
    }

    TestCase {
        name: "BrandComponents"
        when: windowShown

        function test_headlineRuns_data() {
            return [
                { tag: "highlighted word", text: "Welcome to Quorvel", highlight: "Quorvel", runs: ["Welcome to ", "Quorvel", ""] },
                { tag: "first occurrence only", text: "Quorvel keeps Quorvel private", highlight: "Quorvel", runs: ["", "Quorvel", " keeps Quorvel private"] },
                { tag: "absent", text: "Stay private", highlight: "Quorvel", runs: ["Stay private"] },
                { tag: "empty", text: "Stay private", highlight: "", runs: ["Stay private"] }
            ]
        }

        function test_headlineRuns(data) {
            const headline = createTemporaryObject(headlineComponent, parent, { text: data.text, highlight: data.highlight })
            compare(headline.runs, data.runs)
            verify(headline.implicitHeight > 0)
            compare(headline.Accessible.name, data.text)
        }

        function test_flagFallback_data() {
            return [
                { tag: "fallback text", fallback: "AU", shown: "AU" },
                { tag: "no fallback", fallback: "", shown: "🌐" }
            ]
        }

        function test_flagFallback(data) {
            const tile = createTemporaryObject(flagComponent, parent,
                                               { asset: "assets/flags/zz-missing.png", fallback: data.fallback })
            compare(tile.showsFallback, true)
            const text = findChild(tile, "fallbackText")
            compare(text.visible, true)
            compare(text.text, data.shown)
        }

        function test_flagPictureWhenItLoads() {
            const tile = createTemporaryObject(flagComponent, parent, { asset: "assets/icons/tray_icon.png", fallback: "AU" })
            compare(tile.showsFallback, false)
            compare(findChild(tile, "fallbackText").visible, false)
        }

        function test_cardIsAButtonOnlyWithAction() {
            let presses = 0
            const still = createTemporaryObject(cardComponent, parent)
            compare(still.interactive, false)
            compare(still.Accessible.role, Accessible.NoRole)
            const live = createTemporaryObject(cardComponent, parent, { action: function() { presses += 1 } })
            compare(live.Accessible.role, Accessible.Button)
            // The focus shows only while the keyboard was the last thing used.
            live.forceActiveFocus()
            mouseClick(live)
            compare(presses, 1)
            compare(live.focused, false)
            compare(findChild(live, "focusRing").visible, false)
            keyClick(Qt.Key_Space)
            compare(presses, 2)
            compare(live.lit, true)
            compare(findChild(live, "focusRing").visible, true)
        }

        function test_tabScrollsTheFocusIntoView() {
            const view = createTemporaryObject(scrollerComponent, parent)
            const cards = view.contentItem.children[0].children
            cards[0].forceActiveFocus()
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            verify(cards[3].activeFocus)
            // The fourth card (210 to 270) shows whole, with room for its ring below it.
            verify(view.contentY >= 270 + 16 - view.height)
            verify(view.contentY <= 210)
            // Shift+Tab back to the first brings the view back to its start.
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(cards[0].activeFocus)
            compare(view.contentY, 0)
        }

        function test_logoIsAnImageNamedQuorvel() {
            const logo = createTemporaryObject(logoComponent, parent)
            compare(logo.Accessible.role, Accessible.Graphic)
            compare(logo.Accessible.name, "Quorvel")
            compare(logo.radius, 5.5 * 38 / 24)
        }
    }
}
