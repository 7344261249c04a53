import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The toasts of ToastModel, stacked at the top centre of the window, newest last. Everything outside
// the cards lets the pointer through.
Item {
    id: overlay
    property var model: ToastModel

    anchors.fill: parent
    z: 1000

    Column {
        objectName: "toastStack"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 16
        spacing: 10

        Repeater {
            model: overlay.model
            ToastCard {
                required property int toastId
                required kind
                required icon
                required title
                required message
                width: Math.min(360, overlay.width - 32)
                closeAction: function() { overlay.model.close(toastId) }
            }
        }
    }
}
