import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The top bar of the tab pages: 60 high, the page's title at the start in the app-bar style.
Item {
    id: bar
    property string title

    implicitWidth: parent ? parent.width : 400
    implicitHeight: 60

    BrandText {
        objectName: "appBarTitle"
        Accessible.role: Accessible.Heading
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        width: bar.width - 32
        text: bar.title
        textStyle: AppTextStyles.appBarTextStyles
        elide: Text.ElideRight
    }
}
