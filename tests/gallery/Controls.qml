import QtQuick
import QtQuick.Controls
import Quorvel

// The restyled Qt Quick Controls: text fields, switches, a tooltip, a scroll bar and an open dialog.
Rectangle {
    id: page
    width: 900
    height: 560
    color: AppTheme.colors.pageBackground

    Column {
        x: 24
        y: 24
        spacing: 16

        Row {
            spacing: 16
            TextField { width: 260; placeholderText: "Email address" }
            TextField { width: 260; text: "ada@example.com"; Component.onCompleted: forceActiveFocus() }
            TextField { width: 260; text: "Disabled"; enabled: false }
        }
        Row {
            spacing: 24
            Switch { checked: true; text: "On" }
            Switch { checked: false; text: "Off" }
            Switch { checked: true; enabled: false; text: "Disabled" }
        }
        Row {
            spacing: 24
            Item {
                width: 200
                height: 60
                Rectangle { anchors.bottom: parent.bottom; width: 120; height: 24; color: "transparent"
                    ToolTip { visible: true; text: "Back" } }
            }
            Flickable {
                width: 200
                height: 80
                contentHeight: 400
                clip: true
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                Column { Repeater { model: 10; BrandText { text: "Row " + index } } }
            }
        }
    }

    Dialog {
        x: 480
        y: 260
        width: 380
        visible: true
        modal: false
        title: "Sign out everywhere?"
        contentItem: Standfirst { text: "Every device signed in to this account will need to sign in again." }
    }
}
