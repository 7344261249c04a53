import QtQuick
import Quorvel

// Placeholder until the frame pieces exist.
Rectangle {
    width: 1040
    height: 700
    color: AppTheme.colors.pageBackground
}
