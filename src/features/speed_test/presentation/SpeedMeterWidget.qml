import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The speed gauge: 0 to 100 Mbps, the needle easing to each new reading over a second (pinned at 100
// above it), and in the centre the running phase, the real figure and its unit.
Item {
    id: meter
    property var screen

    implicitWidth: 300 * AppTheme.w
    implicitHeight: 280 * AppTheme.w

    RadialGaugePainter {
        id: gauge
        objectName: "gauge"
        anchors.fill: parent
        colors: AppTheme.colors
        minimum: 0
        maximum: 100
        interval: 10
        value: meter.screen.gaugeValue
        // Eased only while someone can see it.
        Behavior on value {
            enabled: meter.visible && DesktopSettings.windowShown
            NumberAnimation { duration: 1000; easing.type: Easing.InOutCubic }
        }
    }

    Column {
        objectName: "gaugeCentre"
        x: gauge.dialCentre.x - width / 2
        y: gauge.dialCentre.y + 0.65 * gauge.radius - height / 2
        spacing: 0

        BrandChip {
            objectName: "phaseChip"
            anchors.horizontalCenter: parent.horizontalCenter
            label: meter.screen.phaseLabel
            icon: meter.screen.phaseIcon
            tone: ChipTone.Accent
        }
        Item { width: 1; height: 8 }
        BrandText {
            objectName: "gaugeText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: meter.screen.gaugeText
            textStyle: AppTextStyles.monoDisplay
        }
        BrandText {
            objectName: "gaugeUnit"
            anchors.horizontalCenter: parent.horizontalCenter
            text: meter.screen.gaugeUnit
            textStyle: AppTextStyles.labelSmall.withColor(AppTheme.colors.inkSubtle)
        }
    }
}
