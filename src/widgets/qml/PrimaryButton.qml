import QtQuick
import Quorvel.Widgets

// A primary pill with its badge trailing and no ring; it fills the width unless given one.
PillButton {
    property var fixedWidth: undefined
    property string icon: ""

    variant: PillVariant.Primary
    badgeIcon: icon
    showBadge: true
    badgeLeading: false
    ring: false
    expand: fixedWidth === undefined
    width: fixedWidth !== undefined ? fixedWidth : (parent ? parent.width : implicitWidth)
}
