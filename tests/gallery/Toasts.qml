import QtQuick
import Quorvel.Widgets

// The toast overlay over the window frame: an error, an API error and a success, one hovered.
Item {
    width: 1040
    height: 400

    ListModel {
        id: toasts
        function close(id) {}
        ListElement { toastId: 1; kind: "error"; icon: "error"; title: "Sign-in failed"; message: "The email or password is not right." }
        ListElement { toastId: 2; kind: "error"; icon: "cloud-off"; title: "Request failed (503)"; message: "Service unavailable" }
        ListElement { toastId: 3; kind: "success"; icon: "check-circle"; title: "Done"; message: "Your profile was saved." }
    }

    DesktopWindowFrame { anchors.fill: parent }
    ToastOverlay {
        model: toasts
        // The last card shows its close button, as under the pointer.
        Component.onCompleted: {
            const stack = children[0]
            for (let i = stack.children.length - 1; i >= 0; --i)
                if (stack.children[i].objectName === "toastCard") { stack.children[i].hovered = true; return }
        }
    }
}
