import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The two-tone headline; see HeadlineText for the runs and the gradients.
HeadlineText {
    property var textStyle: AppTextStyles.headlineMedium
    property int textAlign: Text.AlignLeft

    style: textStyle
    horizontalAlignment: textAlign
    colors: AppTheme.colors
    width: parent ? parent.width : implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
