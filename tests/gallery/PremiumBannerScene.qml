import QtQuick
import Quorvel.Widgets
import Quorvel.Features

// The premium banner as the speed test screen places it, on the constrained body of a tab.
Item {
    DesktopConstrainedBody {
        anchors.fill: parent
        maxWidth: 520

        Column {
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 16

            Headline { text: "Speed test"; highlight: "Speed" }
            PremiumBanner {
                objectName: "premiumBanner"
                width: parent.width
                source: "speed_test"
                title: "Premium servers run at full speed"
            }
            Standfirst { width: parent.width; text: "The banner takes no space while premium is not on sale or already yours." }
        }
    }
}
