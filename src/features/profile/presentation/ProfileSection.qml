import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// A titled group of the profile: the title in upper case over its tiles.
Column {
    id: section
    default property alias tiles: holder.data
    property string title

    width: parent ? parent.width : 400
    spacing: 8

    BrandText {
        objectName: "sectionTitle"
        leftPadding: 4
        topPadding: 8
        text: section.title.toUpperCase()
        textStyle: AppTextStyles.eyebrow.withColor(AppTheme.colors.inkSubtle)
    }
    Column {
        id: holder
        width: parent.width
        spacing: 8
    }
}
