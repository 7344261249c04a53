import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The first screen: the shield on the accent colour while the start decides where to lead.
RoutePage {
    color: AppTheme.colors.accent

    Glyph {
        anchors.centerIn: parent
        kind: GlyphPainter.Shield
        size: 120
        color: AppTheme.colors.onAccent
    }

    SplashGate {}
}
