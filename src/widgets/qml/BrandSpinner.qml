import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The loading spinner: one 1800 ms loop, started on creation. It runs only while it can be seen: a
// running animation keeps the window redrawing, so a spinner that is hidden (a pill button that is not
// loading, a covered page) or in a window that is off screen stands still.
SpinnerPainter {
    id: spinner
    property real size: 24

    width: size
    height: size
    color: AppTheme.colors.accent

    NumberAnimation on progress {
        from: 0
        to: 1
        duration: 1800
        loops: Animation.Infinite
        running: spinner.visible && DesktopSettings.windowShown
    }
}
