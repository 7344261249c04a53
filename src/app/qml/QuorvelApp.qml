import QtQuick
import Quorvel

// The root view: the adaptive units follow its size, every page sits inside the window frame, and the
// toasts float above everything. Until the router supplies pages, the frame holds an empty box.
Item {
    id: root
    objectName: "quorvelApp"

    onWidthChanged: AppTheme.windowSize = Qt.size(width, height)
    onHeightChanged: AppTheme.windowSize = Qt.size(width, height)

    DesktopWindowFrame {
        objectName: "windowFrame"
        anchors.fill: parent
    }

    ToastOverlay {
        objectName: "toastOverlay"
    }
}
