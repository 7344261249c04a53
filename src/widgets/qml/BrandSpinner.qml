import QtQuick
import Quorvel

// The loading spinner: one 1800 ms loop, started on creation, paused while the window is off screen.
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
        running: DesktopSettings.windowShown
    }
}
