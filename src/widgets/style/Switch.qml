import QtQuick
import QtQuick.Templates as T
import Quorvel.Core
import Quorvel.Widgets

// Track accent when on (no outline), raised surface with a strong-hairline outline when off; the thumb
// on-accent when on, muted ink when off.
T.Switch {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding, implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 4
    spacing: 8

    indicator: Rectangle {
        implicitWidth: 52
        implicitHeight: 32
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? AppTheme.colors.accent : AppTheme.colors.surfaceRaised
        border.width: control.checked ? 0 : 1
        border.color: AppTheme.colors.hairlineStrong
        opacity: control.enabled ? 1 : 0.5

        Rectangle {
            readonly property real d: control.checked ? 24 : 16
            width: d
            height: d
            radius: d / 2
            y: (parent.height - d) / 2
            x: control.checked ? parent.width - d - 4 : 8
            color: control.checked ? AppTheme.colors.onAccent : AppTheme.colors.inkMuted
            Behavior on x { enabled: !control.down; NumberAnimation { duration: 150 } }
        }

        FocusRing {
            focused: control.visualFocus
            radius: parent.radius + 3
        }
    }

    contentItem: BrandText {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        textStyle: AppTextStyles.bodyMedium.withColor(AppTheme.colors.ink)
    }
}
