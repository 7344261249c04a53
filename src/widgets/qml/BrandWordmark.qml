import QtQuick
import Quorvel.Core
import Quorvel.Widgets

Row {
    property real logoSize: 24
    property real fontSize: 16
    property real gap: 8
    property bool roundLogo: false

    spacing: gap

    BrandLogo {
        size: parent.logoSize
        radiusOverride: parent.roundLogo ? parent.logoSize / 2 : undefined
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "Quorvel"
        // Urbanist 700 at the exact size (a title bar's 12.5 stays 12.5), letter spacing −1 %.
        font: AppTextStyles.titleMedium.withSize(parent.fontSize).withWeight(700)
                  .withLetterSpacing(-0.01 * parent.fontSize).font
        lineHeight: 1.0
        color: AppTheme.colors.ink
    }
}
