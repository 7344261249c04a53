import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The network tab: what the internet sees of this connection, in five cards (a skeleton while a lookup
// runs, the earlier result under it); the error view only when there is no result at all. Opening the
// page and pulling it start a lookup (NetworkInfoScreen).
RoutePage {
    id: page
    color: "transparent"

    NetworkInfoScreen { id: network }

    PageBackdrop {
        objectName: "pageBackdrop"
    }

    PrimaryAppBar {
        id: bar
        objectName: "appBar"
        width: parent.width
        title: "Network"
    }

    WideConstrainedBody {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        PullToRefresh {
            id: scroller
            anchors.fill: parent
            color: AppTheme.colors.accent
            // The lookup runs under the skeleton; the indicator does not wait for it.
            refreshAction: function() { network.refresh() }
            contentHeight: Math.max(height + 1, content.implicitHeight)

            ApiErrorWidget {
                id: errorView
                objectName: "networkError"
                visible: network.showError
                x: (scroller.width - width) / 2
                y: (scroller.height - height) / 2
                message: network.errorMessage
                // Set from script: a binding spelled "onRetry" would read as a signal handler.
                Component.onCompleted: errorView.onRetry = function() { network.refresh() }
            }

            Column {
                id: content
                objectName: "networkCards"
                visible: !network.showError
                x: 16
                width: scroller.width - 32
                spacing: 0

                Item { width: 1; height: 8 }
                Eyebrow {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Your connection"
                }
                Item { width: 1; height: 10 }
                Headline {
                    text: "What the internet sees"
                    highlight: "sees"
                    textStyle: AppTextStyles.headlineSmall
                    textAlign: Text.AlignHCenter
                }
                Item { width: 1; height: 16 }
                Column {
                    width: parent.width
                    spacing: 10 * AppTheme.h
                    Repeater {
                        objectName: "networkCardList"
                        model: [
                            { icon: "language", label: "IP Address", key: "address", mono: true },
                            { icon: "apartment", label: "Internet Provider", key: "provider", mono: false },
                            { icon: "public", label: "Location", key: "location", mono: false },
                            { icon: "pin_drop", label: "Postal Code", key: "postalCode", mono: true },
                            { icon: "schedule", label: "Timezone", key: "timezone", mono: false }
                        ]
                        ShimmerSkeleton {
                            required property var modelData
                            objectName: "networkCardSkeleton"
                            width: parent.width
                            implicitHeight: card.implicitHeight
                            active: network.loading
                            NetworkInfoCard {
                                id: card
                                objectName: "networkCard"
                                width: parent.width
                                icon: modelData.icon
                                label: modelData.label
                                value: network[modelData.key]
                                monospace: modelData.mono
                            }
                        }
                    }
                }
                Item { width: 1; height: 96 * AppTheme.h }
            }
        }
    }
}
