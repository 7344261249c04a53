import QtQuick
import Quorvel.Core

// Text in one of the named AppTextStyles (font, colour and line height as a multiple of the size).
Text {
    property var textStyle: AppTextStyles.bodyMedium

    font: textStyle.font
    color: textStyle.color
    lineHeightMode: textStyle.lineHeight > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: textStyle.lineHeight > 0 ? textStyle.lineHeight * textStyle.size : 1.0
    verticalAlignment: Text.AlignVCenter
}
