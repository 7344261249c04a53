import QtQuick
import Quorvel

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
        font.family: "Urbanist"
        font.weight: 700
        font.pixelSize: Math.round(parent.fontSize)
        font.letterSpacing: -0.01 * parent.fontSize
        lineHeight: 1.0
        color: AppTheme.colors.ink
    }
}
