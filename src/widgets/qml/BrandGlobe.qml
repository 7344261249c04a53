import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The wire-frame globe, its lines taking the accent → second accent gradient. Painted once per size.
GlobePainter {
    implicitWidth: 200
    height: width
    tintTop: AppTheme.colors.accent
    tintBottom: AppTheme.colors.accentSecond
    Accessible.ignored: true
}
