import QtQuick
import QtQuick.Controls
import Quorvel.Core
import Quorvel.Widgets

// A text field with its label and a leading icon. The label names the field for assistive technology
// and, once something is typed, floats above the text in the medium label style and the accent text
// colour. The field keeps one height whether the label floats or not, so nothing below it moves.
TextField {
    id: field
    property string label
    property string icon
    readonly property bool labelFloats: text.length > 0 && label !== ""

    implicitHeight: 56
    leftPadding: icon !== "" ? 46 : 16
    topPadding: labelFloats ? 26 : 14
    bottomPadding: labelFloats ? 6 : 14
    placeholderText: label
    Accessible.name: label

    MaterialIcon {
        visible: field.icon !== ""
        name: field.icon
        size: 20
        color: field.activeFocus ? AppTheme.colors.accentText : AppTheme.colors.inkMuted
        x: 16
        anchors.verticalCenter: parent.verticalCenter
    }
    BrandText {
        objectName: "floatingLabel"
        visible: field.labelFloats
        x: field.leftPadding
        y: 9
        text: field.label
        textStyle: AppTextStyles.labelMedium.withColor(AppTheme.colors.accentText)
    }
}
