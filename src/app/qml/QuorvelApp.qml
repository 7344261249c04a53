import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features
import Quorvel.App

// The root view: the adaptive units follow its size, the router's pages sit inside the window frame,
// and the toasts float above everything.
Item {
    id: root
    objectName: "quorvelApp"

    onWidthChanged: AppTheme.windowSize = Qt.size(width, height)
    onHeightChanged: AppTheme.windowSize = Qt.size(width, height)

    DesktopWindowFrame {
        objectName: "windowFrame"
        anchors.fill: parent

        RouterStackView {
            id: pages
            objectName: "rootNavigator"
            anchors.fill: parent
            Component.onCompleted: show(AppRouter.pages())
        }
    }

    Connections {
        target: AppRouter
        function onNavigated(kept, added) { pages.mirror(kept, added) }
    }

    Binding {
        when: root.Window.window !== null
        target: root.Window.window
        property: "title"
        value: HomeBloc.windowTitle
    }

    ToastOverlay {
        objectName: "toastOverlay"
    }
}
