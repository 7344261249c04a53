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

        function page(name) {
            const component = Qt.createComponent("qrc:/qt/qml/Quorvel/Features/" + name + ".qml")
            verify(component.status === Component.Ready, component.errorString())
            return createTemporaryObject(component, parent, { width: 520, height: 700 })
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
