import QtQuick
import QtQuick.Templates as T
import Quorvel.Core

T.Popup {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    padding: 12

    background: Rectangle {
        radius: 16
        color: AppTheme.dark ? AppTheme.colors.surfaceAlt : AppTheme.colors.surface
        border.width: 1
        border.color: AppTheme.colors.hairline
    }

    T.Overlay.modal: Rectangle { color: AppTheme.alpha("black", 0.6) }
    T.Overlay.modeless: Rectangle { color: AppTheme.alpha("black", 0.3) }
}
