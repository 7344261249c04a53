import QtQuick
import QtTest
import Quorvel.Features

// The speed test and network pages bound to their views of the shared controllers, over loopback
// stand-ins for the outside services: a test starts on opening, the skeletons, and the cards.
Item {
    width: 1040
    height: 700

    TestCase {
        name: "DiagnosticsPages"
        when: windowShown

        function page(name, properties) {
            const component = Qt.createComponent("qrc:/qt/qml/Quorvel/Features/" + name + ".qml")
            verify(component.status === Component.Ready, component.errorString())
            return createTemporaryObject(component, parent, Object.assign({ width: 520, height: 700 }, properties))
        }

        // Like the other tabs, both pages stand on the page backdrop, behind everything else they draw.
        function test_a_pageBackdrop_data() {
            return [{ tag: "speed test", name: "SpeedTestPage", properties: { startOnOpen: false } },
                    { tag: "network", name: "NetworkInfoPage", properties: {} }]
        }
        function test_a_pageBackdrop(data) {
            testSession.resetDiagnostics()
            // A failed lookup leaves no address behind for the tests that follow.
            if (data.name === "NetworkInfoPage")
                testSession.answerOnce("GET", "/geo/", 502, '{"message":"Bad gateway"}')
            const shown = page(data.name, data.properties)
            const backdrop = findChild(shown, "pageBackdrop")
            verify(backdrop, "no backdrop")
            verify(backdrop.visible)
            compare(backdrop.width, shown.width)
            compare(backdrop.height, shown.height)
            verify(backdrop.z <= findChild(shown, "appBar").z)
            if (data.name === "NetworkInfoPage")
                tryCompare(findChild(shown, "networkError"), "visible", true)
        }

        function test_openingTheSpeedTestStartsATest() {
            testSession.resetDiagnostics(200)
            const speed = page("SpeedTestPage")
            const button = findChild(speed, "startButton")
            tryCompare(button, "label", "Testing…")
            compare(button.interactive, false)
            tryCompare(findChild(speed, "downloadSkeleton"), "active", true)
            compare(findChild(speed, "pingSkeleton").active, true)
            compare(findChild(speed, "premiumBannerSlot").visible, false)
            tryCompare(button, "label", "Recheck", 20000)
            compare(button.interactive, true)
            compare(findChild(speed, "downloadSkeleton").active, false)
            compare(findChild(speed, "pingSkeleton").active, false)
            compare(findChild(speed, "phaseChip").label, "Upload")
            compare(findChild(speed, "premiumBannerSlot").visible, true)
            compare(findChild(speed, "premiumBanner").source, "speed_test")
        }

        function test_networkCardsAndTheErrorView() {
            testSession.resetDiagnostics()
            testSession.answerOnce("GET", "/geo/", 502, '{"message":"Bad gateway"}')
            testSession.answer("GET", "/geo/", 200, '{"success":true,"ip":"198.51.100.4","country":"Germany","region":"Hesse","connection":{"isp":"Example Fibre"}}')
            const network = page("NetworkInfoPage")
            const error = findChild(network, "networkError")
            tryCompare(error, "visible", true)
            compare(error.message, "Bad gateway")
            compare(findChild(network, "networkCards").visible, false)

            error.onRetry()
            tryCompare(findChild(network, "networkCards"), "visible", true)
            const list = findChild(network, "networkCardList")
            compare(list.count, 5)
            tryCompare(list.itemAt(0), "active", false)
            compare(findChild(list.itemAt(0), "cardValue").text, "198.51.100.4")
            compare(findChild(list.itemAt(1), "cardValue").text, "Example Fibre")
            compare(findChild(list.itemAt(2), "cardValue").text, "N/A, Hesse, Germany")
            compare(findChild(list.itemAt(3), "cardValue").text, "N/A")
        }
    }
}
