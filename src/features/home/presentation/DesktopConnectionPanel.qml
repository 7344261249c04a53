import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The backdrop with the globe; the stage read-out, the connect button and the selected location in the
// free height (scaled down when the window is short); the address tile and the live figures below.
Item {
    id: panel
    clip: true

    DesktopPanelBackground { globe: true }

    Item {
        id: stage
        anchors.top: parent.top
        anchors.bottom: footer.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 28
        anchors.bottomMargin: 20
        anchors.leftMargin: 24
        anchors.rightMargin: 24

        Column {
            id: hero
            anchors.centerIn: parent
            spacing: 20
            scale: Math.min(1, stage.width / Math.max(1, implicitWidth), stage.height / Math.max(1, implicitHeight))

            ConnectionTimerWidget {
                objectName: "connectionTimer"
                anchors.horizontalCenter: parent.horizontalCenter
            }
            VpnConnectorWidget {
                objectName: "vpnConnector"
                anchors.horizontalCenter: parent.horizontalCenter
                size: 320
            }
            // The way out of the leak block other than reconnecting, which the button offers.
            TextLink {
                objectName: "liftBlockLink"
                visible: HomeBloc.blocked
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Disconnect"
                action: function() { HomeBloc.disconnectVpn() }
            }
            SelectedLocationPill {
                objectName: "selectedLocation"
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }
    }

    Column {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 24
        spacing: 10

        PublicIpWidget {
            objectName: "publicIp"
            width: parent.width
            compact: false
        }
        ConnectionInfoWidget {
            objectName: "connectionInfo"
            width: parent.width
        }
    }
}
