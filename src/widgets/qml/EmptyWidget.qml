import QtQuick
import Quorvel

// The centred "nothing here yet" panel of a list.
Column {
    id: empty
    property string title
    property string subtitle
    property string icon

    spacing: 12
    width: parent ? Math.min(parent.width, 420) : 320

    IconBadge {
        anchors.horizontalCenter: parent.horizontalCenter
        size: 64
        icon: empty.icon
        fill: AppTheme.colors.surfaceRaised
        foreground: AppTheme.colors.inkMuted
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
