import QtQuick
import Quorvel.Features

// The servers page while the list loads: ten rows drawn as placeholders.
ListView {
    id: placeholder
    interactive: false
    topMargin: 2
    model: 10
    delegate: ServerItemView {
        width: placeholder.width
        skeleton: true
        flagAsset: "assets/flags/au.png"
        title: "Frankfurt 1"
        subtitle: "Frankfurt, Germany"
        load: 24
    }
}
