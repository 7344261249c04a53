import QtQuick
import QtQuick.Templates as T
import Quorvel.Core
import Quorvel.Widgets

T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 4
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    margins: 6
    padding: 8
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: BrandText {
        text: control.text
        textStyle: AppTextStyles.labelSmall
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: 10
        color: AppTheme.colors.surfaceRaised
        border.width: 1
        border.color: AppTheme.colors.hairlineStrong
    }
}
