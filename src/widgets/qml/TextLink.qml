import QtQuick
import Quorvel

// A text button: accent text, underlined on hover, activated by click, Space or Enter.
BrandText {
    id: link
    property var action: null
    readonly property bool interactive: !!action

    textStyle: AppTextStyles.labelLarge.withColor(AppTheme.colors.accentText)
    opacity: interactive ? 1 : 0.55
    padding: 8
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

    Rectangle {
        anchors.fill: parent
        visible: link.activeFocus
        color: "transparent"
        radius: 8
        border.width: 1.5
        border.color: AppTheme.colors.accentText
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: link.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: link.activate()
    }
}
