import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The translucent card. Interactive when it has an action: then it lifts by 2 while hovered and lights
// up while hovered or focused, and the keyboard's focus draws a ring around it. A card of a group that
// the keyboard walks with arrows sets `tabStop` on one card only, so Tab enters the group once.
Item {
    id: root
    default property alias content: holder.data
    property real padding: 0
    property var radius: undefined
    property bool highlighted: false
    property color fill: "transparent"
    property bool hasFill: false
    property var action: null
    property bool tabStop: true

    property bool hovered: false
    readonly property bool focused: activeFocus && KeyboardFocus.shown
    readonly property bool interactive: !!action
    readonly property bool lit: highlighted || (interactive && (hovered || focused))
    readonly property real cardRadius: radius !== undefined ? radius : AppTheme.radiusCard

    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding
    activeFocusOnTab: interactive && tabStop

    // A card without an action or a name of its own is only a surface: a screen reader reads what it
    // holds, not the card.
    Accessible.role: interactive ? Accessible.Button : Accessible.NoRole
    Accessible.ignored: !interactive && Accessible.name === ""
    Accessible.onPressAction: activate()
    Keys.onPressed: (event) => {
        if (interactive && (event.key === Qt.Key_Space || event.key === Qt.Key_Return
                            || event.key === Qt.Key_Enter || event.key === Qt.Key_Select)) {
            event.accepted = true
            activate()
        }
    }

    function activate() {
        if (interactive)
            action()
    }

    Item {
        id: lifted
        width: root.width
        height: root.height
        y: root.interactive && root.hovered ? -2 : 0
        Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

        GlassDecoration {
            anchors.fill: parent
            anchors.margins: -margin
            colors: AppTheme.colors
            radius: root.cardRadius
            fill: root.hasFill ? root.fill : "transparent"
            lime: root.lit
        }

        FocusRing {
            target: root
            radius: root.cardRadius + 3
        }

        Item {
            id: holder
            x: root.padding
            y: root.padding
            width: root.width - 2 * root.padding
            height: root.height - 2 * root.padding
        }
    }

    MouseArea {
        enabled: root.interactive
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: root.hovered = true
        onExited: root.hovered = false
        onClicked: root.activate()
    }
}
