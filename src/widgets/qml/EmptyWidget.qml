import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The centred "nothing here yet" panel of a list.
Column {
    id: empty
    property string title
    property string subtitle
    property string icon

    spacing: 12
    width: parent ? Math.min(parent.width, 420) : 320

    // The badge with room for its ring, and 16 between the ring and the title.
    Item {
        width: parent.width
        height: panelBadge.size + 2 * panelBadge.ringReach + 16 - parent.spacing
        IconBadge {
            id: panelBadge
            anchors.horizontalCenter: parent.horizontalCenter
            y: panelBadge.ringReach
            size: 64
            icon: empty.icon
            fill: AppTheme.colors.surfaceRaised
            foreground: AppTheme.colors.inkMuted
        }
    }
    BrandText {
        width: parent.width
        text: empty.title
        textStyle: AppTextStyles.headlineSmall
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    BrandText {
        width: parent.width
        text: empty.subtitle
        textStyle: AppTextStyles.bodyMedium.withColor(AppTheme.colors.inkMuted)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
}
