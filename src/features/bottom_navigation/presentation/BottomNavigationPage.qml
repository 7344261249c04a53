import QtQuick
import Quorvel

// The tab shell: the rail on the left and the tab page beside it. The home tab fills its area; the
// other tabs sit in a constrained body at most 520 wide.
Rectangle {
    id: shell
    default property alias page: pageHolder.data
    property string currentLocation
    property string version: ""
    property var go: null
    property var pushNamed: null

    color: AppTheme.colors.pageBackground

    DesktopSideNav {
        id: rail
        height: parent.height
        currentLocation: shell.currentLocation
        version: shell.version
        go: shell.go
        pushNamed: shell.pushNamed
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
            visible: shell.currentLocation !== "/home"
        }
        Item {
            id: pageHolder
            objectName: "tabPage"
            parent: shell.currentLocation === "/home" ? tabArea : constrained.contentItem
            anchors.fill: parent
        }
    }
}
