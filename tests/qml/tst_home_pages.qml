import QtQuick
import QtTest
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features
import Quorvel.App

// The home and servers pages as the user sees them, over the application's controllers and the fake
// panel: the selected location, the locations panel's list and search, the connect button's premium
// gate, the disclosure sheet's buttons, the servers page's states and the premium banner.
Item {
    id: root
    width: 1040
    height: 700

    Component {
        id: homeComponent
        HomePage { width: 1040; height: 662 }
    }
    Component {
        id: serversComponent
        ServersPage { width: 1040; height: 662 }
    }
    Component {
        id: sheetComponent
        VpnDisclosureSheet {}
    }
    Component {
        id: bannerComponent
        PremiumBanner { width: 400; source: "speed_test"; title: "Premium servers run at full speed" }
    }

    readonly property string catalogue: JSON.stringify({ data: [
        { id: "de-1", name: "Frankfurt 1", city: "Frankfurt", country: { code: "DE", name: "Germany" }, loadPercent: 40 },
        { id: "jp-1", name: "Tokyo 1", country: { code: "JP", name: "Japan" }, loadPercent: 10, locked: true },
        { id: "us-1", name: "", country: { code: "US", name: "United States" }, loadPercent: 70 },
        { id: "fr-1", name: "Paris 1", city: "Paris", country: { code: "FR", name: "France" }, loadPercent: 90 }
    ] })

    TestCase {
        name: "HomePages"
        when: windowShown

        function init() {
            testSession.signIn(true)
            testSession.answer("GET", "/geo/", 200, '{"success": true, "ip": "203.0.113.7", "city": "Berlin", "country": "Germany", "country_code": "DE"}')
            testSession.answer("GET", "/api/v1/servers", 200, root.catalogue)
            testSession.answer("GET", "/api/v1/servers/recommended", 200, '{"data": {}}')
            testSession.setMonetization("free")
        }

        function pageOf(component) {
            return createTemporaryObject(component, root)
        }

        // Runs first (alphabetical): nothing is selected yet in this process.
        function test_a_noSelectionReadsFastestAvailable() {
            testSession.answer("GET", "/api/v1/servers", 200, '{"data": []}')
            const page = pageOf(homeComponent)
            compare(findChild(page, "selectedName").text, "Fastest available")
            compare(findChild(page, "selectedFlag").asset, "assets/flags/au.png")
            compare(findChild(page, "selectedPremium").visible, false)
            compare(findChild(page, "stageChip").label, "Not Connected")
            compare(findChild(page, "duration").text, "00:00:00")
            tryCompare(findChild(page, "noLocations"), "visible", true, 3000)
            tryCompare(findChild(page, "ipAddress"), "text", "203.0.113.7", 3000)
            compare(findChild(page, "ipDetail").text, "Berlin, Germany")
            compare(findChild(page, "protectionChip").label, "Unprotected")
            compare(findChild(page, "downloadStat").value, "—")
        }

        function test_c_locationsPanelListsAndSearches() {
            const page = pageOf(homeComponent)
            ServersBloc.getVpnServers()
            const list = findChild(page, "locationList")
            tryCompare(list, "visible", true, 3000)
            tryCompare(list, "count", 4, 3000)
            const top = findChild(page, "topLocations")
            compare(top.count, 3)
            compare(top.itemAt(0).server.serverId, "jp-1")
            compare(top.itemAt(0).server.chip, "Premium")

            const search = findChild(page, "locationSearch")
            search.text = "  FRANKF"
            compare(list.count, 1)
            compare(list.headerItem.visible, false)
            search.text = "states"
            compare(list.count, 1)
            search.text = "zurich"
            compare(findChild(page, "noLocations").visible, true)
            compare(list.visible, false)
        }

        function test_b_lockedSelectionOnlyOpensTheGate() {
            // The panel recommends a locked location: it becomes the selection all the same.
            testSession.answer("GET", "/api/v1/servers/recommended", 200, JSON.stringify({ data: JSON.parse(root.catalogue).data[1] }))
            const page = pageOf(homeComponent)
            ServersBloc.getVpnServers()
            tryCompare(findChild(page, "selectedName"), "text", "Tokyo 1", 3000)
            compare(findChild(page, "selectedPremium").visible, true)
            const toasts = ToastModel.count
            const widget = findChild(page, "vpnConnector")
            findChild(widget, "connectButton").activate()
            compare(ToastModel.count, toasts + 1)
            compare(widget.disclosureSheet.opened, false)
            compare(testSession.requestCount("POST", "/api/v1/vpn/tunnel"), 0)
        }

        function test_disclosureButtons_data() {
            return [
                { tag: "Not now", button: "notNowLink", location: "" },
                { tag: "Read the full Privacy Policy", button: "readPolicyLink", location: "/webview" }
            ]
        }

        SignalSpy {
            id: answers
            signalName: "answered"
        }

        function test_disclosureButtons(data) {
            AppRouter.go("/home")
            const sheet = createTemporaryObject(sheetComponent, root)
            answers.clear()
            answers.target = sheet
            sheet.open()
            tryCompare(sheet, "opened", true, 2000)
            compare(findChild(sheet.contentItem, "disclosureTitle").text, "Before we connect")
            findChild(sheet.contentItem, data.button).activate()
            compare(answers.count, 1)
            compare(answers.signalArguments[0][0], false)
            tryCompare(sheet, "visible", false, 2000)
            compare(testSession.disclosureAccepted(), false)
            if (data.location !== "")
                tryCompare(AppRouter, "path", data.location, 2000)
            compare(answers.count, 1) // closing answers nothing more
        }

        function test_serversPageStates() {
            testSession.answer("GET", "/api/v1/servers", 500, '{"message": "Catalogue offline."}')
            testSession.forgetCatalogue()
            const failing = pageOf(serversComponent)
            ServersBloc.getVpnServers()
            tryCompare(findChild(failing, "serversError"), "visible", true, 3000)
            compare(findChild(failing, "serversError").message, "Catalogue offline.")

            testSession.answer("GET", "/api/v1/servers", 200, root.catalogue)
            const page = pageOf(serversComponent)
            ServersBloc.getVpnServers()
            const list = findChild(page, "serverList")
            tryCompare(list, "visible", true, 3000)
            compare(list.count, 4)
            compare(findChild(page, "serverLoading").visible, false)
            list.positionViewAtIndex(1, ListView.Beginning)
            const locked = list.itemAtIndex(1)
            compare(locked.locked, true)
            compare(findChild(locked, "serverChip").label, "Premium")
            compare(findChild(locked, "lockIcon").visible, true)
            compare(findChild(locked, "selectionMark").visible, false)
            compare(findChild(list.itemAtIndex(2), "serverTitle").text, "United States")
            compare(findChild(list.itemAtIndex(3), "serverChip").tone, ChipTone.Danger)
        }

        function test_premiumBannerOnlyWhenPremiumIsSold() {
            const banner = createTemporaryObject(bannerComponent, root)
            compare(banner.visible, false)
            compare(banner.height, 0)
            testSession.setMonetization("subscription")
            compare(banner.visible, true)
            verify(banner.height > 0)
            testSession.signInPremium()
            compare(banner.visible, false)
            testSession.signIn(true)
            compare(findChild(banner, "premiumBannerTitle").text, "Premium servers run at full speed")
        }
    }
}
