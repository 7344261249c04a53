import QtQuick
import Quorvel.Widgets
import Quorvel.Features

// Shown while the panel declares maintenance or requires an update; the guard keeps the user here.
RoutePage {
    id: page

    BlockedScreen {
        id: screen
        type: page.query.type !== undefined ? page.query.type : ""
    }

    BrandBackdrop {
        anchors.fill: parent
        beams: true
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 16

        // The badge with room for its ring, so the headline keeps the column's rhythm.
        Item {
            width: parent.width
            height: blockedBadge.size + 2 * blockedBadge.ringReach
            IconBadge {
                id: blockedBadge
                anchors.centerIn: parent
                size: 72
                icon: screen.icon
            }
        }
        Headline {
            objectName: "blockedTitle"
            text: screen.title
            highlight: screen.highlight
            textAlign: Text.AlignHCenter
        }
        Standfirst {
            objectName: "blockedMessage"
            width: parent.width
            text: screen.message
            textAlign: Text.AlignHCenter
        }
        PillButton {
            objectName: "blockedButton"
            visible: screen.buttonLabel !== ""
            width: parent.width
            expand: true
            label: screen.buttonLabel
            variant: screen.isUpdate ? PillVariant.Primary : PillVariant.Secondary
            size: PillSize.Lg
            badgeIcon: screen.isUpdate ? "" : "refresh"
            badgeLeading: !screen.isUpdate
            loading: screen.retrying
            action: function() { screen.activate() }
        }
    }
}
