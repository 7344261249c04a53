import QtQuick
import Quorvel.Widgets

// The frame of the sign-in screens: the backdrop, and a centred column at most 420 wide that scrolls
// when the window is short.
RoutePage {
    id: scaffold
    default property alias content: column.data
    // An optional bar above the scrolling column.
    property alias header: headerHolder.data

    DesktopConstrainedBody {
        anchors.fill: parent
        maxWidth: 420 + 48
    }

    Item {
        id: headerHolder
        width: parent.width
        height: childrenRect.height
    }

    Flickable {
        id: scroller
        anchors.top: headerHolder.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: Math.min(scroller.width - 48, 420)
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.height - implicitHeight) / 2)
        }
    }
}
