import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// A card of the delete-account screen: a title in upper case over a list of short lines; the danger
// tone marks what is removed.
GlassCard {
    id: card
    property string title
    property var items: []
    property bool danger: false

    width: parent ? parent.width : 400
    padding: 16
    implicitHeight: list.implicitHeight + 32
    hasFill: danger
    fill: AppTheme.alpha(AppTheme.colors.dangerTint, 0.6)

    Column {
        id: list
        width: parent.width
        spacing: 8
        BrandText {
            text: card.title.toUpperCase()
            textStyle: AppTextStyles.eyebrow.withColor(card.danger ? AppTheme.colors.danger : AppTheme.colors.inkMuted)
        }
        Repeater {
            model: card.items
            Row {
                required property string modelData
                width: list.width
                spacing: 10
                MaterialIcon {
                    name: card.danger ? "remove_circle_outline" : "check_circle_outline"
                    size: 16
                    color: card.danger ? AppTheme.colors.danger : AppTheme.colors.inkMuted
                }
                BrandText {
                    width: parent.width - 26
                    text: modelData
                    textStyle: AppTextStyles.bodyMedium.withColor(AppTheme.colors.ink)
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
