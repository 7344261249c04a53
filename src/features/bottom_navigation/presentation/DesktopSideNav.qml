import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The navigation rail: logo, the three tabs, the theme switch, Settings and the version.
Rectangle {
    id: rail
    // The router's current location, compared as a whole string.
    property string currentLocation
    // Application version; unknown shows as 0.0.0.
    property string version: ""
    // The tabs, in rail order: { location, icon, label } each, handed down from the route table.
    property var tabs: []
    // Navigation: go(location) replaces the stack; openSettings() stacks the profile.
    property var go: null
    property var openSettings: null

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
            model: rail.tabs
            SideNavItem {
                objectName: "tab_" + modelData.label
                anchors.horizontalCenter: parent.horizontalCenter
                icon: modelData.icon
                label: modelData.label
                selected: rail.currentLocation === modelData.location
                action: function() { rail.navigate(modelData.location) }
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
            action: function() { if (rail.openSettings) rail.openSettings() }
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
