import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The one-page introduction, shown until the user has pressed its button once.
RoutePage {
    id: page

    BrandBackdrop {
        anchors.fill: parent
        beams: true
    }

    Item {
        id: column
        width: Math.min(parent.width - 48, 480)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 24
        anchors.bottomMargin: 32

        // The free height: what the texts and the button leave.
        Item {
            id: hero
            width: parent.width
            anchors.top: parent.top
            anchors.bottom: texts.top
            anchors.bottomMargin: 16
            readonly property real side: Math.max(120, Math.min(300, Math.min(width, height) - 16))

            OrbitConnectButton {
                anchors.centerIn: parent
                size: hero.side
                connected: true
                busy: false
                decorative: true
            }
        }

        Column {
            id: texts
            width: parent.width
            anchors.bottom: parent.bottom
            spacing: 16

            Eyebrow {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Own WireGuard network"
            }
            Headline {
                text: "Your private line to everywhere."
                highlight: "everywhere."
                textStyle: AppTextStyles.displayHero.withSize(34 * AppTheme.sp)
                textAlign: Text.AlignHCenter
            }
            Standfirst {
                width: parent.width
                text: "Our own WireGuard network on desktop, phone, TV and browser. One tap to connect, no record of where you went."
                textAlign: Text.AlignHCenter
            }
            PillButton {
                objectName: "getStartedButton"
                width: parent.width
                expand: true
                label: "Let's get started"
                size: PillSize.Lg
                action: function() { OnboardingCubit.getStarted() }
            }
        }
    }
}
