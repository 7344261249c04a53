import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// An entry of the desktop side navigation: icon over a small label, 58 wide.
Item {
    id: item
    property string icon
    property string label
    property bool selected: false
    property var action: null
    property bool hovered: false

    readonly property color tint: selected ? AppTheme.colors.accentText
                                 : hovered ? AppTheme.colors.ink : AppTheme.colors.inkMuted

    implicitWidth: 58
    implicitHeight: box.height + 8
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: activate()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            activate()
        }
    }

    function activate() {
        if (action)
            action()
    }

    Rectangle {
        id: box
        y: 4
        width: 58
        height: column.implicitHeight + 16
        radius: 14
        color: item.selected ? AppTheme.colors.accentTint
             : item.hovered ? AppTheme.alpha(AppTheme.colors.ink, 0.05) : "transparent"
        border.width: 1
        border.color: item.selected ? AppTheme.alpha(AppTheme.colors.accent, 0.3) : "transparent"
        Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }

        FocusRing {
            target: box
            focused: item.activeFocus
            radius: box.radius + 3
        }

        Column {
            id: column
            anchors.centerIn: parent
            spacing: 3

            Item {
                width: 22
                height: 22
                anchors.horizontalCenter: parent.horizontalCenter
                // When the icon changes, the old one fades and turns away while the new one turns in.
                MaterialIcon {
                    id: current
                    anchors.centerIn: parent
                    size: 22
                    color: item.tint
                    name: item.icon
                }
                MaterialIcon {
                    id: previous
                    anchors.centerIn: parent
                    size: 22
                    color: item.tint
                    opacity: 0
                }
            }
            BrandText {
                anchors.horizontalCenter: parent.horizontalCenter
                textStyle: AppTextStyles.labelSmall.withSize(10 * AppTheme.sp).withWeight(item.selected ? 700 : 500)
                           .withColor(item.tint)
                text: item.label
            }
        }
    }

    // Only a change after creation animates.
    property bool built: false
    property string lastIcon
    Component.onCompleted: { lastIcon = icon; built = true }
    onIconChanged: if (built) swap.restart(); else lastIcon = icon
    SequentialAnimation {
        id: swap
        ScriptAction { script: { previous.name = item.lastIcon; item.lastIcon = item.icon } }
        ParallelAnimation {
            NumberAnimation { target: previous; property: "opacity"; from: 1; to: 0; duration: 200 }
            NumberAnimation { target: previous; property: "rotation"; from: 0; to: 360; duration: 200 }
            NumberAnimation { target: current; property: "opacity"; from: 0; to: 1; duration: 200 }
            NumberAnimation { target: current; property: "rotation"; from: -360; to: 0; duration: 200 }
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: item.hovered = true
        onExited: item.hovered = false
        onClicked: item.activate()
    }
}
