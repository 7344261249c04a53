import QtQuick
import Quorvel.Core
import Quorvel.Widgets

Item {
    implicitWidth: 34
    implicitHeight: 34

    BrandSpinner {
        anchors.centerIn: parent
        size: 34
        color: AppTheme.colors.accent
    }
}
