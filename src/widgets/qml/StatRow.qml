import QtQuick
import QtQuick.Layouts

// Children side by side, equal widths, gaps of 10, all as tall as the tallest.
RowLayout {
    id: row
    spacing: 10
    onChildrenChanged: arrange()
    onWidthChanged: arrange()
    Component.onCompleted: arrange()

    function arrange() {
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            child.Layout.fillWidth = true
            child.Layout.fillHeight = true
            child.Layout.preferredWidth = 1
        }
    }
}
