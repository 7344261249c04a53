import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The speed test tab: the app bar, then in a body at most 560 wide the eyebrow, the headline, the four
// figures, the gauge, the start button and, once a test has ended, the premium banner. Opening the page
// starts a test (SpeedTestScreen).
RoutePage {
    id: page
    color: "transparent"
    // Building the page starts a test; the gallery turns it off to show the page before one.
    property bool startOnOpen: true

    SpeedTestScreen {
        id: speed
        startOnOpen: page.startOnOpen
    }

    PageBackdrop {
        objectName: "pageBackdrop"
    }

    PrimaryAppBar {
        id: bar
        objectName: "appBar"
        width: parent.width
        title: "Speed test"
    }

    WideConstrainedBody {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Flickable {
            id: scroller
            anchors.fill: parent
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: column
                x: 16
                width: scroller.width - 32
                spacing: 0

                Item { width: 1; height: 8 }
                Eyebrow {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Speed test"
                }
                Item { width: 1; height: 10 }
                Headline {
                    text: "How fast is your line?"
                    highlight: "fast"
                    textStyle: AppTextStyles.headlineSmall
                    textAlign: Text.AlignHCenter
                }
                Item { width: 1; height: 12 }
                SpeedInfoWidget {
                    objectName: "speedInfo"
                    screen: speed
                }
                Item { width: 1; height: 8 }
                SpeedMeterWidget {
                    objectName: "speedMeter"
                    anchors.horizontalCenter: parent.horizontalCenter
                    screen: speed
                }
                Item { width: 1; height: 12 }
                PrimaryButton {
                    objectName: "startButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    fixedWidth: 220
                    size: PillSize.Md
                    label: speed.startLabel
                    icon: speed.startIcon
                    loading: speed.running
                    action: speed.running ? null : function() { speed.start() }
                }
                // Once a test has ended, the invitation to premium (no space while premium is not on sale
                // or already the user's).
                Column {
                    id: premiumBannerSlot
                    objectName: "premiumBannerSlot"
                    visible: speed.finished
                    width: parent.width
                    Item { width: 1; height: premiumBanner.visible ? 12 * AppTheme.h : 0 }
                    PremiumBanner {
                        id: premiumBanner
                        objectName: "premiumBanner"
                        width: parent.width
                        source: "speed_test"
                        title: "Premium servers run at full speed"
                    }
                }
                Item { width: 1; height: 96 * AppTheme.h }
            }
        }
    }
}
