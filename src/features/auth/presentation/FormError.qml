import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The screen's one inline error line (or info line), 10 below the field above it; no space when empty.
BrandText {
    property color tone: AppTheme.colors.danger

    objectName: "formError"
    width: parent ? parent.width : 0
    visible: text !== ""
    topPadding: 10
    textStyle: AppTextStyles.bodySmall.withColor(tone)
    wrapMode: Text.WordWrap
}
