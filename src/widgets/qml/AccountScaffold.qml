import QtQuick
import Quorvel.Widgets

// The frame of the account screens: the brand backdrop, an app bar with the title and a back action,
// and one scrolling column (at most 560 wide), which a pull refreshes when the screen offers it.
RoutePage {
    id: scaffold
    default property alias content: column.data
    property string pageTitle
    property var backAction: null
    property bool refreshing: false
    property var refreshAction: null
    readonly property alias column: column
    readonly property alias scroller: scroller

    BrandBackdrop {
        beams: false
    }

    SecondaryAppBar {
        id: bar
        objectName: "appBar"
        title: scaffold.pageTitle
        backAction: scaffold.backAction
    }

    PullToRefresh {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        refreshing: scaffold.refreshing
        refreshAction: scaffold.refreshAction
        contentHeight: column.implicitHeight + 40

        Column {
            id: column
            width: Math.min(scroller.width - 32, 560)
            x: (scroller.width - width) / 2
            y: 8
            spacing: 12
        }
    }
}
