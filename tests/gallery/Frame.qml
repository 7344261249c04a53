import QtQuick
import Quorvel.Widgets
import Quorvel.Features
import Quorvel.App

// The window frame with the tab shell: the home tab (full width) and another tab (constrained body).
Column {
    width: 1040
    height: 1400

    DesktopWindowFrame {
        width: 1040
        height: 700
        BottomNavigationPage {
            anchors.fill: parent
            currentLocation: "/home"
            fillsShell: true
            tabs: AppRouter.shellTabs
            Item {
                anchors.fill: parent
                DesktopPanelBackground { globe: true }
                OrbitConnectButton {
                    anchors.centerIn: parent
                    size: 320
                    action: function() {}
                }
            }
        }
    }

    DesktopWindowFrame {
        width: 1040
        height: 700
        BottomNavigationPage {
            anchors.fill: parent
            currentLocation: "/speed-test"
            tabs: AppRouter.shellTabs
            version: "1.4.2"
            Column {
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 16
                Eyebrow { text: "Speed test" }
                Headline { text: "Measure your connection"; highlight: "connection" }
                Standfirst { width: parent.width; text: "Latency, download and upload, measured against the nearest test server." }
                PrimaryButton { label: "Start test"; action: function() {} }
            }
        }
    }
}
