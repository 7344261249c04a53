import QtQuick
import Quorvel.Core

// A square tile on raised surface, clipping its centred content.
Rectangle {
    default property alias content: inner.data
    property real size: 44
    property bool highlighted: false

    width: size
    height: size
    radius: 12 * size / 44
    color: AppTheme.colors.surfaceRaised
    border.width: 1
    border.color: highlighted ? AppTheme.alpha(AppTheme.colors.accent, 0.4) : AppTheme.colors.hairline
    clip: true

    Item {
        id: inner
        anchors.fill: parent
    }
}
