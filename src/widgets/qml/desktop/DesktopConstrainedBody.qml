import QtQuick
import Quorvel.Widgets

// A backdrop filling the area and the content centred, at most `maxWidth` wide.
Item {
    id: body
    default property alias content: holder.data
    property real maxWidth: 520
    readonly property alias contentItem: holder

    DesktopPanelBackground { globe: false }

    Item {
        id: holder
        objectName: "constrainedContent"
        width: Math.min(body.width, body.maxWidth)
        height: body.height
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
