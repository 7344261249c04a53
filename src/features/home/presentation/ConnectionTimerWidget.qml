import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The connected time and the stage chip.
Column {
    spacing: 10

    BrandText {
        objectName: "duration"
        anchors.horizontalCenter: parent.horizontalCenter
        textStyle: AppTextStyles.monoDisplay
        text: HomeBloc.duration
    }
    BrandChip {
        objectName: "stageChip"
        anchors.horizontalCenter: parent.horizontalCenter
        dot: true
        label: HomeBloc.stageLabel
        tone: HomeBloc.stageTone
    }
}
