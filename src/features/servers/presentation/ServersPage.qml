import QtQuick
import QtQuick.Controls
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The full list of locations: pull to refresh, and a tap switches the tunnel and closes the page.
RoutePage {
    id: page

    ServersScreen { id: screen }

    PageBackdrop {}

    SecondaryAppBar {
        id: bar
        title: "Locations"
        backAction: function() { Navigation.pop() }
    }

    WideConstrainedBody {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Item {
            id: area
            x: 16
            width: parent.width - 32
            height: parent.height

            ServerLoadingWidget {
                objectName: "serverLoading"
                visible: screen.loading
                anchors.fill: parent
            }

            EmptyWidget {
                objectName: "serversEmpty"
                visible: screen.empty
                anchors.centerIn: parent
                title: "No locations yet"
                subtitle: "The panel has not published any servers for this build."
                icon: "wifi_off"
            }

            ApiErrorWidget {
                id: errorView
                objectName: "serversError"
                visible: screen.failed
                anchors.centerIn: parent
                message: screen.errorMessage
                // Set rather than bound: a property named like a handler cannot take a binding.
                Component.onCompleted: onRetry = function() { screen.refresh() }
            }

            ListView {
                id: list
                objectName: "serverList"
                visible: !screen.loading && !screen.empty && !screen.failed
                anchors.fill: parent
                topMargin: 2
                bottomMargin: 24
                clip: true
                // Always scrollable, so a short list can still be pulled down to refresh.
                boundsBehavior: Flickable.DragOverBounds
                boundsMovement: Flickable.FollowBoundsBehavior
                model: screen.servers
                ScrollBar.vertical: ScrollBar {}

                readonly property bool pulled: contentY < -topMargin - 64
                onDraggingChanged: if (!dragging && pulled) screen.refresh()

                delegate: ServerItemView {
                    required property var model
                    width: ListView.view.width
                    flagAsset: model.flagAsset
                    flagFallback: model.flagFallback
                    title: model.title
                    subtitle: model.location
                    load: model.loadPercent
                    selected: model.selected
                    locked: model.locked
                    tapAction: function() { screen.connectTo(model.server) }
                }

                // The refresh indicator, in the accent colour, while the list is pulled far enough.
                BrandSpinner {
                    objectName: "refreshIndicator"
                    visible: list.dragging && list.contentY < -list.topMargin - 16
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: Math.max(4, -list.contentY - list.topMargin - 32)
                    size: 24
                    color: AppTheme.colors.accent
                }
            }
        }
    }
}
