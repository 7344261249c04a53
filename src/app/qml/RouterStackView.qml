import QtQuick
import QtQuick.Controls.Basic

// Mirrors one navigator of the router. Every page slides in from the right edge over 300 ms, linearly,
// while the page it covers shifts left; popping plays it backwards. Covered pages stay alive.
StackView {
    id: stack

    readonly property int duration: 300

    // Applies a `navigated(kept, added)` change: keep the lowest `kept` pages, then lay `added` (component
    // URL and properties, in pairs) on top of them.
    function mirror(kept, added) {
        if (kept >= depth) {
            if (added.length > 0)
                push(added)
        } else if (added.length === 0) {
            pop(get(kept - 1))
        } else {
            replace(kept === 0 ? null : get(kept), added)
        }
    }

    // The first pages appear without a slide.
    function show(added) {
        push(added, StackView.Immediate)
    }

    pushEnter: Transition {
        XAnimator { from: stack.width; to: 0; duration: stack.duration; easing.type: Easing.Linear }
    }
    pushExit: Transition {
        XAnimator { from: 0; to: -stack.width / 3; duration: stack.duration; easing.type: Easing.Linear }
    }
    popEnter: Transition {
        XAnimator { from: -stack.width / 3; to: 0; duration: stack.duration; easing.type: Easing.Linear }
    }
    popExit: Transition {
        XAnimator { from: 0; to: stack.width; duration: stack.duration; easing.type: Easing.Linear }
    }
    replaceEnter: pushEnter
    replaceExit: pushExit
}
