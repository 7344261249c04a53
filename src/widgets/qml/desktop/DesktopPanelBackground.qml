import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The backdrop behind desktop panels: light beams, and the faint globe when asked for.
Item {
    property bool globe: false

    anchors.fill: parent

    BrandBackdrop {
        beams: true
        globeOpacity: parent.globe ? 0.07 : 0
        globeAlignment: Qt.point(0, -0.2)
        globeWidthFactor: 1.05
        // Desktop panels lie on the page's own colour.
        base: AppTheme.colors.pageBackground
    }
}
