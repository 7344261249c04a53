import QtQuick
import Quorvel

// The navigation rail: logo, the three tabs, the theme switch, Settings and the version.
Rectangle {
    id: rail
    // The router's current location, compared as a whole string.
    property string currentLocation
    // Application version; unknown shows as 0.0.0.
    property string version: ""
    // Navigation: go(path) replaces the stack, pushNamed(name) stacks a page.
    property var go: null
    property var pushNamed: null

    width: 76
    color: AppTheme.colors.pageBackground

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: AppTheme.colors.hairline
    }

    function navigate(path) {
        if (go)
            go(path)
    }

    Column {
        id: top
        anchors.horizontalCenter: parent.horizontalCenter
        y: 14
        spacing: 0

        BrandLogo {
            size: 38
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Item { width: 1; height: 22 }

        Repeater {
            model: [
                { icon: "shield", label: "VPN", path: "/home" },
                { icon: "speed", label: "Speed", path: "/speed-test" },
                { icon: "signal_cellular_alt", label: "Network", path: "/network-info" }
            ]
            SideNavItem {
                objectName: "tab_" + modelData.label
                anchors.horizontalCenter: parent.horizontalCenter
                icon: modelData.icon
                label: modelData.label
                selected: rail.currentLocation === modelData.path
                action: function() { rail.navigate(modelData.path) }
            }
        }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        spacing: 0

        SideNavItem {
            objectName: "themeItem"
            anchors.horizontalCenter: parent.horizontalCenter
            icon: ThemeCubit.mode === ThemeCubit.Dark ? "light_mode" : "dark_mode"
            label: ThemeCubit.mode === ThemeCubit.Dark ? "Light" : "Dark"
            selected: false
            action: function() { ThemeCubit.changeTheme() }
        }
        SideNavItem {
            objectName: "settingsItem"
            anchors.horizontalCenter: parent.horizontalCenter
            icon: "settings"
            label: "Settings"
            selected: false
            action: function() { if (rail.pushNamed) rail.pushNamed("profile") }
        }
        Item { width: 1; height: 8 }
        BrandText {
            objectName: "versionLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            textStyle: AppTextStyles.labelSmall.withSize(10 * AppTheme.sp).withColor(AppTheme.colors.inkSubtle)
            text: "v" + (rail.version !== "" ? rail.version : "0.0.0")
        }
    }
}
