import QtQuick
import Quorvel

// One routed page inside the window frame, built from the component and properties the gallery test
// hands over as `galleryPage`.
Item {
    width: 1040
    height: 700

    DesktopWindowFrame {
        anchors.fill: parent
        Loader {
            objectName: "pageLoader"
            anchors.fill: parent
            Component.onCompleted: setSource(galleryPage.url, galleryPage.properties)
        }
    }
}
