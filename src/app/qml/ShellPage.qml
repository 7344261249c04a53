import QtQuick
import Quorvel.Widgets
import Quorvel.Features
import Quorvel.App

// The tab shell: the side navigation and a navigator of its own for "/home", "/network-info" and
// "/speed-test". Moving between tabs keeps this page and swaps only the child.
RoutePage {
    id: page
    // Whether the tab shown fills the whole tab area (from its route).
    property bool fillsShell: false

    BottomNavigationPage {
        id: shell
        anchors.fill: parent
        currentLocation: page.location
        fillsShell: page.fillsShell
        tabs: AppRouter.shellTabs
        version: Qt.application.version
        go: function(location) { AppRouter.go(location) }
        openSettings: function() { AppRouter.openSettings() }

        RouterStackView {
            id: tabs
            objectName: "tabNavigator"
            anchors.fill: parent
        }
    }

    function showChild(immediate) {
        const child = AppRouter.shellChild(pageKey)
        if (!child.url)
            return
        page.location = child.properties.location
        page.fillsShell = child.fillsShell
        if (immediate)
            tabs.show([child.url, child.properties])
        else
            tabs.replace(null, [child.url, child.properties])
    }

    Component.onCompleted: showChild(true)

    Connections {
        target: AppRouter
        function onShellChildChanged(shellKey) {
            if (shellKey === page.pageKey)
                page.showChild(false)
        }
    }
}
