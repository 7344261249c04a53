import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// "Cancel renewal": a small outlined button that asks first, then stops the web subscription's renewal.
PillButton {
    id: button
    objectName: "cancelRenewalButton"

    label: control.label
    variant: PillVariant.Outline
    size: PillSize.Sm
    showBadge: control.working
    badgeComponent: control.working ? spinner : null
    action: control.working ? null : function() { control.activate() }

    CancelRenewal { id: control }

    Component {
        id: spinner
        BrandSpinner { size: 14; color: AppTheme.colors.ink }
    }

    ConfirmationDialog {
        request: control.confirmation
    }
}
