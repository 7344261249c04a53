import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The tab shell: the rail on the left and the tab page beside it. A tab that fills the shell (home)
// takes the whole area; the others sit in a constrained body at most 520 wide.
Rectangle {
    id: shell
    default property alias page: pageHolder.data
    property string currentLocation
    // Whether the current tab fills the whole tab area.
    property bool fillsShell: false
    property var tabs: []
    property string version: ""
    property var go: null
    property var openSettings: null

    color: AppTheme.colors.pageBackground

    DesktopSideNav {
        id: rail
        height: parent.height
        currentLocation: shell.currentLocation
        tabs: shell.tabs
        version: shell.version
        go: shell.go
        openSettings: shell.openSettings
    }

    Item {
        id: tabArea
        objectName: "tabArea"
        anchors.left: rail.right
        anchors.right: parent.right
        height: parent.height

        DesktopConstrainedBody {
            id: constrained
            anchors.fill: parent
            maxWidth: 520
            visible: !shell.fillsShell
        }
        Item {
            id: pageHolder
            objectName: "tabPage"
            parent: shell.fillsShell ? tabArea : constrained.contentItem
            anchors.fill: parent
        }
    }
}
