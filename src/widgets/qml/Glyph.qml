import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// A brand glyph in a square of `size`, turned by `quarterTurns` clockwise.
GlyphPainter {
    property real size: 24
    property int quarterTurns: 0

    width: size
    height: size
    rotation: 90 * quarterTurns
    color: AppTheme.colors.ink
}
