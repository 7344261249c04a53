import QtQuick
import Quorvel.Core
import Quorvel.Features

// The connection panel, taking the free width, beside the 300-wide locations panel.
Rectangle {
    id: page
    color: AppTheme.colors.pageBackground

    HomeScreen {}

    DesktopConnectionPanel {
        id: connection
        objectName: "connectionPanel"
        anchors.left: parent.left
        anchors.right: locations.left
        height: parent.height
    }

    DesktopLocationsPanel {
        id: locations
        objectName: "locationsPanel"
        anchors.right: parent.right
        height: parent.height
    }
}
