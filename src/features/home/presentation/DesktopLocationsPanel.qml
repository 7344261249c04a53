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
        onTextChanged: locations.query = text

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
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            topMargin: 4
            bottomMargin: 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: locations.locations
            ScrollBar.vertical: ScrollBar {}

            header: Column {
                width: list.width
                visible: locations.showsTopLocations
                height: visible ? implicitHeight : 0

                SectionHeader { width: parent.width; text: "Top locations" }
                Repeater {
                    objectName: "topLocations"
                    model: locations.topLocations
                    delegate: LocationTile {
                        required property var model
                        width: parent.width
                        server: model
                        tapAction: function() { locations.connectTo(model.server) }
                    }
                }
                Item { width: 1; height: 10 }
                SectionHeader { width: parent.width; text: "All locations" }
            }

            delegate: LocationTile {
                required property var model
                width: ListView.view.width
                server: model
                tapAction: function() { locations.connectTo(model.server) }
            }
        }
    }
}
