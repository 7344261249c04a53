import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The not-found page: shown by the router for a location that matches no route.
RoutePage {
    id: page

    BrandBackdrop {
        anchors.fill: parent
        beams: false
    }

    SecondaryAppBar {
        id: bar
        title: "Not found"
        backAction: function() { Navigation.pop() }
    }

    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: bar.height / 2
        width: Math.min(parent.width - 48, 420)
        spacing: 16

        // The badge with room for its ring, so the headline keeps the column's rhythm.
        Item {
            width: parent.width
            height: badge.size + 2 * badge.ringReach
            IconBadge {
                id: badge
                objectName: "notFoundBadge"
                anchors.centerIn: parent
                size: 72
                icon: "explore_off"
                fill: AppTheme.colors.dangerTint
                foreground: AppTheme.colors.danger
                scale: 0.8
                NumberAnimation on scale {
                    from: 0.8; to: 1.0; duration: 700; easing.type: Easing.OutElastic
                }
            }
        }
        Headline {
            text: "Page not found"
            highlight: "not found"
            textAlign: Text.AlignHCenter
        }
        Standfirst {
            width: parent.width
            text: page.errorMessage !== "" ? page.errorMessage : "The page you’re looking for doesn’t exist."
            textAlign: Text.AlignHCenter
        }
        BrandText {
            objectName: "notFoundUri"
            visible: page.uri !== ""
            width: parent.width
            text: page.uri
            textStyle: AppTextStyles.mono.withSize(12).withColor(AppTheme.colors.inkSubtle)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
        }
        PillButton {
            objectName: "backHomeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "Back to home"
            variant: PillVariant.Primary
            size: PillSize.Lg
            action: function() { Navigation.goToStart() }
        }
    }
}
