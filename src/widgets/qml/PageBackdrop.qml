import QtQuick
import Quorvel.Widgets

// The decorative background of a stand-alone page: the grid and glow without beams, and a faint globe
// rising from the bottom centre.
BrandBackdrop {
    beams: false
    globeOpacity: 0.06
    globeAlignment: Qt.point(0, 1.6)
    globeWidthFactor: 1.1
}
