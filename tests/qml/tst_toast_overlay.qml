import QtQuick
import QtTest
import Quorvel.Core
import Quorvel.Widgets

Item {
    width: 1040
    height: 700

    ListModel {
        id: toasts
        property var closed: []
        function close(id) { closed.push(id); for (let i = 0; i < count; ++i) if (get(i).toastId === id) { remove(i); return } }
    }

    Component {
        id: overlayComponent
        ToastOverlay { model: toasts }
    }

    TestCase {
        name: "ToastOverlay"
        when: windowShown

        function cards(overlay) {
            const stack = findChild(overlay, "toastStack")
            const found = []
            for (let i = 0; i < stack.children.length; ++i)
                if (stack.children[i].objectName === "toastCard")
                    found.push(stack.children[i])
            return found.sort((a, b) => a.y - b.y)
        }

        function init() {
            toasts.clear()
            toasts.closed = []
        }

        function test_stackAtTopCentreWithThemedAccent() {
            toasts.append({ toastId: 1, kind: "error", icon: "cloud-off", title: "Request failed (503)", message: "Service unavailable" })
            toasts.append({ toastId: 2, kind: "success", icon: "check-circle", title: "Done", message: "Saved" })
            const overlay = createTemporaryObject(overlayComponent, parent)
            const stack = findChild(overlay, "toastStack")
            const both = cards(overlay)
            compare(both.length, 2)
            const first = both[0]
            const second = both[1]
            verify(second.y > first.y)
            compare(findChild(second, "toastTitle").text, "Done")
            compare(Math.round(stack.x + stack.width / 2), 520)
            compare(first.accent, AppTheme.colors.danger)
            compare(second.accent, AppTheme.colors.accentText)
            compare(findChild(first, "toastIcon").name, "cloud_off")
            compare(findChild(first, "toastTitle").text, "Request failed (503)")
        }

        function test_closeButtonOnHover() {
            toasts.append({ toastId: 7, kind: "error", icon: "error", title: "Oops", message: "" })
            const overlay = createTemporaryObject(overlayComponent, parent)
            const card = cards(overlay)[0]
            const close = findChild(card, "toastClose")
            compare(close.visible, false)
            mouseMove(card, card.width / 2, card.height / 2)
            tryCompare(close, "visible", true)
            mouseClick(close)
            compare(toasts.closed, [7])
            compare(toasts.count, 0)
        }
    }
}
