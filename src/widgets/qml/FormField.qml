import QtQuick
import QtQuick.Controls
import Quorvel

// A text field with its label and a leading icon. The label names the field for assistive technology
// and stays visible above the text once something is typed.
TextField {
    id: field
    property string label
    property string icon

    leftPadding: icon !== "" ? 46 : 16
    topPadding: text.length > 0 ? 20 : 14
    bottomPadding: text.length > 0 ? 8 : 14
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
        visible: field.text.length > 0 && field.label !== ""
        x: field.leftPadding
        y: 5
        text: field.label
        textStyle: AppTextStyles.labelSmall.withColor(field.activeFocus ? AppTheme.colors.accentText : AppTheme.colors.inkSubtle)
    }
}
