import QtQuick

// The root view. Screens come in through the router; until then it shows the page background.
Rectangle {
    id: root
    objectName: "quorvelApp"
    color: "#0A0B0A"
}
