import QtQuick
import Quorvel.Core
import Quorvel.Widgets

Rectangle {
    id: pill
    property string text

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 12
    radius: height / 2
    color: AppTheme.alpha(AppTheme.dark ? AppTheme.colors.surfaceAlt : AppTheme.colors.surface, 0.9)
    border.width: 1
    border.color: AppTheme.colors.hairline

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Glyph {
            size: 11
            kind: GlyphPainter.Spark
            color: AppTheme.colors.accentText
            anchors.verticalCenter: parent.verticalCenter
        }
        BrandText {
            textStyle: AppTextStyles.eyebrow.withColor(AppTheme.colors.ink)
            text: pill.text.toUpperCase()
            elide: Text.ElideRight
            maximumLineCount: 1
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
