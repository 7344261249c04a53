import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The connect button of the home screen, with the sheets its flow opens: the one-time disclosure
// before the first connect and the post-connect offer.
Item {
    id: widget
    property real size: 320
    readonly property alias connector: connector
    readonly property alias disclosureSheet: disclosure
    readonly property alias upsellSheet: upsell

    implicitWidth: size
    implicitHeight: size

    VpnConnector {
        id: connector
        onDisclosureRequested: disclosure.open()
        onUpsellRequested: upsell.open()
    }

    OrbitConnectButton {
        id: button
        objectName: "connectButton"
        anchors.fill: parent
        size: widget.size
        connected: connector.connected
        busy: connector.busy
        decorative: false
        accessibleName: connector.spokenName
        accessibleDescription: connector.spokenDescription
        action: connector.busy ? null : function() { connector.press() }
    }

    // The orbits keep still while the home page is covered by another page, as they do while the window
    // is hidden.
    Binding {
        target: button.motion
        property: "motionAllowed"
        value: DesktopSettings.motionAllowed && widget.visible
    }

    VpnDisclosureSheet {
        id: disclosure
        objectName: "disclosureSheet"
        onAnswered: (agreed) => connector.answerDisclosure(agreed)
    }

    PostConnectUpsellSheet {
        id: upsell
        objectName: "upsellSheet"
    }
}
