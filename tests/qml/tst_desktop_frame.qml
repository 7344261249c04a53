import QtQuick
import QtTest
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features
import Quorvel.App

Item {
    width: 1040
    height: 700

    Component {
        id: railComponent
        DesktopSideNav { height: 700; tabs: AppRouter.shellTabs }
    }
    Component {
        id: shellComponent
        BottomNavigationPage {
            width: 1040; height: 662; tabs: AppRouter.shellTabs
            Item { objectName: "content"; anchors.fill: parent }
        }
    }
    Component {
        id: wideComponent
        WideConstrainedBody { Item { anchors.fill: parent } }
    }

    TestCase {
        name: "DesktopFrame"
        when: windowShown

        function test_tabSelectionComparesTheWholeLocation_data() {
            return [
                { tag: "home", location: "/home", selected: "VPN" },
                { tag: "home with a query", location: "/home?tab=1", selected: "" },
                { tag: "speed", location: "/speed-test", selected: "Speed" },
                { tag: "network", location: "/network-info", selected: "Network" },
                { tag: "profile", location: "/profile", selected: "" }
            ]
        }

        function test_tabSelectionComparesTheWholeLocation(data) {
            const rail = createTemporaryObject(railComponent, parent, { currentLocation: data.location })
            for (const label of ["VPN", "Speed", "Network"])
                compare(findChild(rail, "tab_" + label).selected, label === data.selected, label)
            compare(findChild(rail, "themeItem").selected, false)
            compare(findChild(rail, "settingsItem").selected, false)
        }

        function test_tabsNavigate() {
            const visited = []
            let settings = 0
            const rail = createTemporaryObject(railComponent, parent, {
                go: function(location) { visited.push(location) },
                openSettings: function() { ++settings }
            })
            for (const label of ["VPN", "Speed", "Network"])
                mouseClick(findChild(rail, "tab_" + label))
            mouseClick(findChild(rail, "settingsItem"))
            compare(visited, ["/home", "/speed-test", "/network-info"])
            compare(settings, 1)
        }

        function test_versionLabel_data() {
            return [
                { tag: "unknown", version: "", shown: "v0.0.0" },
                { tag: "known", version: "1.4.2", shown: "v1.4.2" }
            ]
        }

        function test_versionLabel(data) {
            const rail = createTemporaryObject(railComponent, parent, { version: data.version })
            compare(findChild(rail, "versionLabel").text, data.shown)
        }

        function test_themeItemNamesTheOtherLook() {
            const rail = createTemporaryObject(railComponent, parent)
            const item = findChild(rail, "themeItem")
            const startedDark = ThemeCubit.mode === ThemeCubit.Dark
            compare(item.label, startedDark ? "Light" : "Dark")
            ThemeCubit.changeTheme()
            compare(item.label, startedDark ? "Dark" : "Light")
            compare(item.icon, startedDark ? "dark_mode" : "light_mode")
            ThemeCubit.changeTheme()
        }

        function test_aTabThatFillsTheShellTakesTheWholeArea() {
            const shell = createTemporaryObject(shellComponent, parent, { currentLocation: "/home", fillsShell: true })
            const content = findChild(shell, "content")
            compare(content.width, 1040 - 76)
            shell.currentLocation = "/speed-test"
            shell.fillsShell = false
            compare(content.width, 520)
        }

        function test_wideBodyLimitsFrom600_data() {
            return [
                { tag: "narrow", width: 500, content: 500 },
                { tag: "600", width: 600, content: 560 },
                { tag: "wide", width: 900, content: 560 }
            ]
        }

        function test_wideBodyLimitsFrom600(data) {
            const body = createTemporaryObject(wideComponent, parent, { width: data.width, height: 300 })
            compare(findChild(body, "wideContent").width, data.content)
        }
    }
}
