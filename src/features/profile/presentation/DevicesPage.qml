import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// My devices: a spinner while loading, the error with "Try again", the empty view, or the list of
// device cards, which a pull reloads. DevicesScreen loads and removes.
AccountScaffold {
    id: page
    pageTitle: "My devices"
    backAction: function() { devices.back() }
    refreshing: devices.refreshing
    refreshAction: devices.loading || devices.error !== "" ? null : function() { devices.refresh() }

    DevicesScreen { id: devices }

    ConfirmationDialog { request: devices.confirmation }

    // Loading, error and empty sit in the middle of the free height.
    Item {
        objectName: "devicesState"
        visible: devices.loading || devices.error !== "" || devices.empty
        width: parent.width
        height: Math.max(240, page.scroller.height - 60)

        Loader {
            objectName: "devicesSpinner"
            anchors.centerIn: parent
            active: devices.loading
            sourceComponent: CircleLoadingWidget {}
        }

        Column {
            objectName: "devicesError"
            visible: !devices.loading && devices.error !== ""
            anchors.centerIn: parent
            width: Math.min(parent.width, 420)
            spacing: 14
            BrandText {
                objectName: "devicesErrorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: devices.error
                textStyle: AppTextStyles.bodyMedium.withColor(AppTheme.colors.ink)
                wrapMode: Text.WordWrap
            }
            PillButton {
                objectName: "retryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                label: "Try again"
                variant: PillVariant.Secondary
                size: PillSize.Sm
                badgeIcon: "refresh"
                badgeLeading: true
                action: function() { devices.retry() }
            }
        }

        EmptyWidget {
            objectName: "devicesEmpty"
            visible: devices.empty
            anchors.centerIn: parent
            title: "No devices yet"
            subtitle: "This installation registers itself the first time it connects."
            icon: "devices"
        }
    }

    Repeater {
        objectName: "deviceList"
        model: devices.loading || devices.error !== "" ? null : devices.devices
        DeviceCard {
            removeAction: function(id) { devices.remove(id) }
        }
    }
}
