import QtQuick
import Quorvel.Core

// A grey placeholder block standing in for content that is still loading. It does not move: a loading
// list costs no frames.
Rectangle {
    radius: Math.min(height / 2, 6)
    antialiasing: true
    color: AppTheme.alpha(AppTheme.colors.ink, AppTheme.dark ? 0.09 : 0.08)
}
