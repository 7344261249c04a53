import QtQuick
import Quorvel

// Stands in for a screen that is not part of this build yet, so its route already works.
RoutePage {
    id: page

    SecondaryAppBar {
        id: bar
        title: page.title
        backAction: AppRouter.canPop ? function() { AppRouter.pop() } : null
        visible: AppRouter.canPop
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 8

        Headline {
            text: page.title
            textAlign: Text.AlignHCenter
        }
        Standfirst {
            width: parent.width
            text: "This screen is on its way."
            textAlign: Text.AlignHCenter
        }
    }
}
