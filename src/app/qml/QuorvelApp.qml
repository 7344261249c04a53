import QtQuick
import Quorvel

// The root view: the adaptive units follow its size, and every page sits inside the window frame.
// Until the router supplies pages, the frame holds an empty box.
Item {
    id: root
    objectName: "quorvelApp"

    onWidthChanged: AppTheme.windowSize = Qt.size(width, height)
    onHeightChanged: AppTheme.windowSize = Qt.size(width, height)

    DesktopWindowFrame {
        objectName: "windowFrame"
        anchors.fill: parent
    }
}
