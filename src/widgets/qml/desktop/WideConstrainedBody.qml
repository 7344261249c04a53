import QtQuick

// Below 600 wide the content takes the whole width; from 600 on it is centred, at most 560 wide.
Item {
    id: body
    default property alias content: holder.data

    Item {
        id: holder
        objectName: "wideContent"
        width: body.width < 600 ? body.width : Math.min(body.width, 560)
        height: body.height
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
