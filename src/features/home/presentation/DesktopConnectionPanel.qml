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

        // The hero fits the free height. The read-out, the link and the pill are scaled down with it; the
        // connect button is laid out at the size it shows instead, so its pictures are drawn as they were
        // painted rather than resampled in every step of its motion.
        Column {
            id: hero
            readonly property real naturalWidth: Math.max(timer.implicitWidth, 320, pill.implicitWidth)
            readonly property real naturalHeight: timer.implicitHeight + 320 + pill.implicitHeight
                                                  + (liftBlock.visible ? liftBlock.implicitHeight + 20 : 0) + 40
            readonly property real fit: Math.min(1, stage.width / Math.max(1, naturalWidth),
                                                 stage.height / Math.max(1, naturalHeight))

            anchors.centerIn: parent
            spacing: 20 * fit

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: timer.implicitWidth * hero.fit
                height: timer.implicitHeight * hero.fit
                ConnectionTimerWidget {
                    id: timer
                    objectName: "connectionTimer"
                    transformOrigin: Item.TopLeft
                    scale: hero.fit
                }
            }
            VpnConnectorWidget {
                objectName: "vpnConnector"
                anchors.horizontalCenter: parent.horizontalCenter
                size: Math.round(320 * hero.fit)
            }
            // The way out of the leak block other than reconnecting, which the button offers.
            Item {
                visible: HomeBloc.blocked
                anchors.horizontalCenter: parent.horizontalCenter
                width: liftBlock.implicitWidth * hero.fit
                height: liftBlock.implicitHeight * hero.fit
                TextLink {
                    id: liftBlock
                    objectName: "liftBlockLink"
                    transformOrigin: Item.TopLeft
                    scale: hero.fit
                    text: "Disconnect"
                    action: function() { HomeBloc.disconnectVpn() }
                }
            }
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: pill.implicitWidth * hero.fit
                height: pill.implicitHeight * hero.fit
                SelectedLocationPill {
                    id: pill
                    objectName: "selectedLocation"
                    transformOrigin: Item.TopLeft
                    scale: hero.fit
                }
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
