import QtQuick
import Quorvel.Widgets
import Quorvel.Features

// The home route: where the user connects and disconnects, laid out for the desktop.
RoutePage {
    DesktopHomePage {
        anchors.fill: parent
    }
}
