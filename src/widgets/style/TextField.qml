import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Quorvel.Core

// Filled with the surface colour, corners of 14, a strong-hairline border that turns accent text
// (1.5 wide) with focus and hairline when disabled.
T.TextField {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding, 200)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14

    font: AppTextStyles.bodyLarge.font
    color: AppTheme.colors.ink
    placeholderTextColor: AppTheme.colors.inkSubtle
    selectionColor: AppTheme.alpha(AppTheme.colors.accent, 0.35)
    selectedTextColor: AppTheme.colors.ink
    verticalAlignment: TextInput.AlignVCenter
    cursorDelegate: Rectangle {
        width: 1.5
        color: AppTheme.colors.accent
        visible: control.activeFocus && control.cursorVisible
    }

    PlaceholderText {
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height - control.topPadding - control.bottomPadding
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        visible: !control.length && !control.preeditText && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
        elide: Text.ElideRight
        renderType: control.renderType
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 48
        radius: 14
        color: AppTheme.colors.surface
        border.width: control.activeFocus ? 1.5 : 1
        border.color: !control.enabled ? AppTheme.colors.hairline
                    : control.activeFocus ? AppTheme.colors.accentText : AppTheme.colors.hairlineStrong
    }
}
