import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// A scrolling area that a pull past its top refreshes: the indicator follows the pull, and once let go
// beyond the threshold `refreshAction` runs and a spinner shows while `refreshing`. Without a
// `refreshAction` it is a plain scrolling area. Nothing moves at rest.
Item {
    id: area
    default property alias content: flick.flickableData
    property alias contentHeight: flick.contentHeight
    readonly property alias flickable: flick
    property bool refreshing: false
    property var refreshAction: null
    property color color: AppTheme.colors.accent
    // How far to pull before letting go refreshes.
    property real threshold: 64

    readonly property real pull: Math.max(0, -(flick.contentY + flick.topMargin))
    readonly property real indicatorSpace: 48

    clip: true

    Flickable {
        id: flick
        objectName: "pullFlickable"
        anchors.fill: parent
        contentWidth: width
        boundsBehavior: area.refreshAction ? Flickable.DragOverBounds : Flickable.StopAtBounds
        // The spinner keeps its room above the content while the refresh runs.
        topMargin: area.refreshing ? area.indicatorSpace : 0
        onDragEnded: {
            if (area.refreshAction && !area.refreshing && area.pull >= area.threshold)
                area.refreshAction()
        }
    }

    Rectangle {
        objectName: "refreshIndicator"
        visible: area.refreshing || area.pull > 4
        width: 36
        height: 36
        radius: 18
        antialiasing: true
        x: (area.width - width) / 2
        y: area.refreshing ? (area.indicatorSpace - height) / 2 - Math.min(0, flick.contentY + flick.topMargin)
                           : Math.min(area.pull, area.threshold + 12) - height - 6
        color: AppTheme.dark ? AppTheme.colors.surfaceAlt : AppTheme.colors.surface
        border.width: 1
        border.color: AppTheme.colors.hairline

        // While pulling: the arc fills with the pull.
        SpinnerPainter {
            visible: !area.refreshing
            anchors.centerIn: parent
            width: 22
            height: 22
            color: area.color
            progress: Math.min(1, area.pull / area.threshold) * 0.5
        }
        Loader {
            anchors.centerIn: parent
            active: area.refreshing
            sourceComponent: BrandSpinner { size: 22; color: area.color }
        }
    }
}
