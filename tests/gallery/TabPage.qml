import QtQuick
import Quorvel.Widgets
import Quorvel.Features
import Quorvel.App

// One tab page inside the window frame and the tab shell, as the client shows it, built from the
// component and properties the gallery test hands over as `galleryPage`.
Item {
    width: 1040
    height: 700

    DesktopWindowFrame {
        anchors.fill: parent
        BottomNavigationPage {
            anchors.fill: parent
            currentLocation: galleryPage.location
            tabs: AppRouter.shellTabs
            version: "1.4.2"
            Loader {
                objectName: "pageLoader"
                anchors.fill: parent
                Component.onCompleted: setSource(galleryPage.url, galleryPage.properties)
            }
        }
    }
}
