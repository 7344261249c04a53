import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The location the next connect uses, in a fully rounded card that does not react to the pointer.
GlassCard {
    id: pill
    radius: height / 2
    implicitWidth: row.implicitWidth + 6 + 16
    implicitHeight: row.implicitHeight + 12
    Accessible.role: Accessible.StaticText
    Accessible.name: "Selected location: " + selection.title + (selection.locked ? ", premium" : "")

    SelectedLocation { id: selection }

    Row {
        id: row
        x: 6
        y: 6
        spacing: 10

        FlagTile {
            objectName: "selectedFlag"
            size: 34
            asset: selection.flagAsset
            fallback: selection.flagFallback
        }
        BrandText {
            objectName: "selectedName"
            anchors.verticalCenter: parent.verticalCenter
            textStyle: AppTextStyles.titleSmall
            text: selection.title
        }
        BrandChip {
            objectName: "selectedPremium"
            visible: selection.locked
            anchors.verticalCenter: parent.verticalCenter
            label: "Premium"
            tone: ChipTone.Warn
        }
    }
}
