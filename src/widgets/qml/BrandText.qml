import QtQuick
import Quorvel.Core

// Text in one of the named AppTextStyles (font, colour and line height as a multiple of the size).
// Readable by assistive technology as what it shows.
Text {
    property var textStyle: AppTextStyles.bodyMedium

    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: text === ""

    font: textStyle.font
    color: textStyle.color
    lineHeightMode: textStyle.lineHeight > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: textStyle.lineHeight > 0 ? textStyle.lineHeight * textStyle.size : 1.0
    verticalAlignment: Text.AlignVCenter
}
