import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// There is no embedded browser: the page hands the address to the user's browser once it is shown,
// and offers to do it again.
RoutePage {
    id: page

    readonly property string pageTitle: query.title !== undefined ? query.title : ""
    readonly property string url: query.url !== undefined ? query.url : ""

    // Opening can fail (an empty or malformed address); the page still offers the button.
    Component.onCompleted: Qt.callLater(function() { ExternalBrowser.open(page.url) })

    SecondaryAppBar {
        id: bar
        title: page.pageTitle
        backAction: function() { Navigation.pop() }
    }

    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: bar.height / 2
        width: Math.min(parent.width - 48, 420)
        spacing: 16

        BrandText {
            objectName: "webViewMessage"
            width: parent.width
            text: page.pageTitle + " opens in your browser."
            textStyle: AppTextStyles.bodyLarge.withColor(AppTheme.colors.ink)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        PillButton {
            objectName: "openInBrowserButton"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "Open in browser"
            variant: PillVariant.Secondary
            size: PillSize.Md
            badgeIcon: "open_in_new"
            action: function() { ExternalBrowser.open(page.url) }
        }
    }
}
