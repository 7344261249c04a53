import QtQuick
import QtQuick.Controls
import Quorvel.Core
import Quorvel.Widgets

// The one confirmation dialog: the question a controller asks through its `Confirmation`, a button that
// answers no and a confirming button in the danger colour. Escape or a click outside answers no.
Dialog {
    id: dialog
    objectName: "confirmationDialog"
    // The controller's Confirmation.
    property var request: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 48 : 420)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: request ? request.title : ""

    function sync() {
        if (request && request.open)
            open()
        else
            close()
    }
    Component.onCompleted: sync()
    onRequestChanged: sync()
    Connections {
        target: dialog.request
        function onChanged() { dialog.sync() }
    }
    // Closed by Escape or a click outside while the question is still open: that is a no.
    onClosed: if (request && request.open) request.answer(false)

    contentItem: BrandText {
        objectName: "confirmationMessage"
        text: dialog.request ? dialog.request.message : ""
        textStyle: AppTextStyles.bodyMedium.withColor(AppTheme.colors.inkMuted)
        wrapMode: Text.WordWrap
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 24
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.top: parent.top
            spacing: 10
            PillButton {
                objectName: "confirmationCancel"
                label: dialog.request ? dialog.request.cancelLabel : ""
                variant: PillVariant.Outline
                size: PillSize.Sm
                showBadge: false
                action: function() { dialog.request.answer(false) }
            }
            PillButton {
                objectName: "confirmationConfirm"
                label: dialog.request ? dialog.request.confirmLabel : ""
                variant: PillVariant.Danger
                size: PillSize.Sm
                showBadge: false
                action: function() { dialog.request.answer(true) }
            }
        }
    }
}
