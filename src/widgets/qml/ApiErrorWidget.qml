import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The centred "Something went wrong" panel with the failure's message and a retry.
Column {
    id: panel
    property string message
    property var onRetry: null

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
            size: 56
            icon: "error_outline"
            fill: AppTheme.colors.dangerTint
            foreground: AppTheme.colors.danger
        }
    }
    BrandText {
        width: parent.width
        text: "Something went wrong"
        textStyle: AppTextStyles.titleMedium
        horizontalAlignment: Text.AlignHCenter
    }
    BrandText {
        width: parent.width
        text: panel.message
        textStyle: AppTextStyles.bodyMedium.withColor(AppTheme.colors.inkMuted)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    PillButton {
        anchors.horizontalCenter: parent.horizontalCenter
        label: "Retry"
        variant: PillVariant.Secondary
        size: PillSize.Sm
        badgeIcon: "refresh"
        badgeLeading: true
        action: panel.onRetry
    }
}
