import QtQuick
import QtQuick.Controls
import Quorvel.Core
import Quorvel.Widgets

// The restyled Qt Quick Controls (text fields, switches, a tooltip, a scroll bar, an open dialog), the
// brand's form fields and text buttons, and the empty and error panels.
Rectangle {
    id: page
    width: 900
    height: 1020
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
        // Form fields: empty (the label as the hint), filled (the label floats), focused.
        Row {
            spacing: 16
            FormField { width: 260; label: "Email"; icon: "alternate_email" }
            FormField { width: 260; label: "Email"; icon: "alternate_email"; text: "ada@example.com" }
            FormField { width: 260; label: "Name (optional)"; icon: "person"; text: "Ada"; Component.onCompleted: forceActiveFocus() }
        }
        // Text buttons: at rest, hovered, pressed, without action.
        Row {
            spacing: 16
            TextLink { text: "Create one"; action: function() {} }
            TextLink { text: "Hovered"; action: function() {}; hoverShown: true }
            TextLink { text: "Pressed"; action: function() {}; hoverShown: true; pressShown: true }
            TextLink { text: "Send a new code (42s)" }
        }
        // The Google button's badge: the letter G in Urbanist 800.
        PillButton {
            width: 420
            expand: true
            label: "Continue with Google"
            variant: PillVariant.Secondary
            size: PillSize.Lg
            ring: false
            badgeLeading: true
            action: function() {}
            badgeComponent: Component {
                Text { text: "G"; font.family: "Urbanist"; font.weight: 800; font.pixelSize: 17; color: AppTheme.colors.onAccent }
            }
        }
        // The panels: the badge's ring keeps its distance from the title.
        Row {
            spacing: 24
            EmptyWidget { width: 380; title: "No devices yet"; subtitle: "This installation registers itself the first time it connects."; icon: "devices" }
            ApiErrorWidget {
                id: apiError
                width: 380
                message: "The panel did not answer in time."
                Component.onCompleted: apiError.onRetry = function() {}
            }
        }
    }

    Dialog {
        x: 480
        y: 660
        width: 380
        visible: true
        modal: false
        title: "Sign out everywhere?"
        contentItem: Standfirst { text: "Every device signed in to this account will need to sign in again." }
    }
}
