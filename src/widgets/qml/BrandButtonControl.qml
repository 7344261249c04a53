import QtQuick
import QtQuick.Templates as T

// What the brand buttons share: the button role for accessibility, Space activation (and Return, Enter
// and Select), hover and press tracking, and the click cursor. It fills its button, draws nothing, and
// takes the button's focus; the button keeps its own `action` callback, which the template's FINAL
// `action` property could not carry.
T.AbstractButton {
    id: control
    // The brand button that owns this control: it answers `interactive` and `activate()`.
    required property Item button

    objectName: "control"
    anchors.fill: parent
    focus: true
    enabled: button.interactive
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 0
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.activate()
    onClicked: button.activate()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
            event.accepted = true
            button.activate()
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
