import QtQuick
import QtQuick.Controls
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The locations beside the connection panel: a search field and the list, which follows the servers
// controller (spinner while loading, the error view, "No locations found", or the tiles).
Rectangle {
    id: panel
    width: 300
    color: AppTheme.colors.surface

    LocationsPanel { id: locations }

    // The tiles, top locations first, are one Tab stop: Tab enters at the tile the arrows last reached
    // (`cursor`, in that order), Up, Down, Home and End walk them, and Down leaves the search for them.
    readonly property var topTiles: list.headerItem ? list.headerItem.tiles : null
    readonly property int topCount: locations.showsTopLocations && topTiles ? topTiles.count : 0
    readonly property int tileCount: list.visible ? topCount + list.count : 0
    property int cursor: 0
    onTileCountChanged: cursor = Math.max(0, Math.min(cursor, tileCount - 1))

    function tileAt(order) {
        if (order < topCount)
            return topTiles.itemAt(order)
        list.positionViewAtIndex(order - topCount, ListView.Contain)
        return list.itemAtIndex(order - topCount)
    }
    function walkTo(order) {
        if (tileCount === 0)
            return
        cursor = Math.max(0, Math.min(order, tileCount - 1))
        const tile = tileAt(cursor)
        if (tile)
            tile.takeFocus()
    }

    Rectangle {
        width: 1
        height: parent.height
        color: AppTheme.colors.hairline
    }

    // Ctrl+F, as in every desktop app with a list to search.
    Shortcut {
        sequence: StandardKey.Find
        onActivated: search.forceActiveFocus(Qt.ShortcutFocusReason)
    }

    TextField {
        id: search
        objectName: "locationSearch"
        x: 16
        y: 16
        width: parent.width - 32
        leftPadding: 12 + 20 + 8
        rightPadding: 12
        topPadding: 12
        bottomPadding: 12
        placeholderText: "Search locations"
        Accessible.name: "Search locations"
        font: AppTextStyles.bodyMedium.font
        color: AppTheme.colors.ink
        onTextChanged: {
            locations.query = text
            panel.cursor = 0
        }
        Keys.onDownPressed: panel.walkTo(panel.cursor)

        MaterialIcon {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 20
            color: AppTheme.colors.inkSubtle
        }
    }

    Item {
        id: listArea
        anchors.top: search.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width

        BrandSpinner {
            objectName: "locationsSpinner"
            visible: locations.loading
            anchors.centerIn: parent
            size: 32
        }

        ApiErrorWidget {
            objectName: "locationsError"
            visible: locations.failed
            anchors.centerIn: parent
            width: parent.width - 32
            message: locations.errorMessage
            // Set rather than bound: a property named like a handler cannot take a binding.
            Component.onCompleted: onRetry = function() { locations.retry() }
        }

        BrandText {
            objectName: "noLocations"
            visible: locations.noResults
            anchors.centerIn: parent
            textStyle: AppTextStyles.bodyMedium
            text: "No locations found"
        }

        ListView {
            id: list
            objectName: "locationList"
            visible: !locations.loading && !locations.failed && !locations.noResults
            anchors.fill: parent
            // The tiles keep their place 12 from the edges; the 3 between is room for the focus ring,
            // which the clip would otherwise cut.
            anchors.leftMargin: 12 - ring
            anchors.rightMargin: 12 - ring
            topMargin: 4
            bottomMargin: 16
            readonly property real ring: 3
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: locations.locations
            keyNavigationEnabled: false
            ScrollBar.vertical: ScrollBar {}
            Keys.onUpPressed: panel.walkTo(panel.cursor - 1)
            Keys.onDownPressed: panel.walkTo(panel.cursor + 1)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                    event.accepted = true
                    panel.walkTo(event.key === Qt.Key_Home ? 0 : panel.tileCount - 1)
                }
            }

            header: Column {
                readonly property alias tiles: topTiles
                width: list.width
                visible: locations.showsTopLocations
                height: visible ? implicitHeight : 0

                SectionHeader { x: list.ring; width: parent.width - 2 * list.ring; text: "Top locations" }
                Repeater {
                    id: topTiles
                    objectName: "topLocations"
                    model: locations.topLocations
                    delegate: LocationTile {
                        required property var model
                        required property int index
                        x: list.ring
                        width: parent.width - 2 * list.ring
                        server: model
                        order: index
                        cursor: panel.cursor
                        onFocusTaken: panel.cursor = order
                        tapAction: function() { locations.connectTo(model.server) }
                    }
                }
                Item { width: 1; height: 10 }
                SectionHeader { x: list.ring; width: parent.width - 2 * list.ring; text: "All locations" }
            }

            delegate: LocationTile {
                required property var model
                required property int index
                x: list.ring
                width: ListView.view.width - 2 * list.ring
                server: model
                order: panel.topCount + index
                cursor: panel.cursor
                onFocusTaken: panel.cursor = order
                tapAction: function() { locations.connectTo(model.server) }
            }
        }
    }
}
