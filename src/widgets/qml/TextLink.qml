import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// A text button: accent text in a stadium 16 × 10 around the label, filled faintly in the accent text
// colour while hovered and a little more while pressed; activated by click, Space or Enter.
BrandText {
    id: link
    property var action: null
    readonly property bool interactive: !!action
    // Whether the link looks hovered and pressed: they follow the pointer unless set (the gallery sets
    // them to show those looks).
    property bool hoverShown: mouse.containsMouse
    property bool pressShown: mouse.pressed

    textStyle: AppTextStyles.labelLarge.withColor(AppTheme.colors.accentText)
    opacity: interactive ? 1 : 0.55
    leftPadding: 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    activeFocusOnTab: interactive

    function activate() {
        if (interactive)
            action()
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: activate()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            activate()
        }
    }

    // Below the label (a child with a negative z is drawn under its parent's own text).
    Rectangle {
        objectName: "fill"
        z: -1
        anchors.fill: parent
        radius: height / 2
        antialiasing: true
        color: !link.interactive ? "transparent"
             : link.pressShown ? AppTheme.alpha(AppTheme.colors.accentText, 0.12)
             : link.hoverShown ? AppTheme.alpha(AppTheme.colors.accentText, 0.08)
             : "transparent"
        border.width: link.activeFocus && KeyboardFocus.shown ? 1.5 : 0
        border.color: AppTheme.colors.accentText
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: link.interactive
        cursorShape: link.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: link.activate()
    }
}
