import QtQuick
import Quorvel.Widgets
import Quorvel.Features
import Quorvel.App

// One routed page inside the window frame, built from the component and properties the gallery test
// hands over as `galleryPage`; a page of the tab shell (`shell`) sits beside the navigation rail.
Item {
    width: 1040
    height: 700

    DesktopWindowFrame {
        anchors.fill: parent

        Loader {
            objectName: "pageLoader"
            active: !galleryPage.shell
            anchors.fill: parent
            Component.onCompleted: if (active) setSource(galleryPage.url, galleryPage.properties)
        }

        BottomNavigationPage {
            visible: galleryPage.shell
            anchors.fill: parent
            currentLocation: "/home"
            fillsShell: true
            tabs: AppRouter.shellTabs
            version: "1.0.0"

            Loader {
                objectName: "shellPageLoader"
                active: galleryPage.shell
                anchors.fill: parent
                Component.onCompleted: if (active) setSource(galleryPage.url, galleryPage.properties)
            }
        }
    }
}
