import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The connected time and the stage chip; while the leak block holds traffic, what that means.
Column {
    spacing: 10

    BrandText {
        objectName: "duration"
        anchors.horizontalCenter: parent.horizontalCenter
        textStyle: AppTextStyles.monoDisplay
        text: HomeBloc.duration
        Accessible.role: Accessible.StaticText
        Accessible.name: "Connection time " + HomeBloc.duration
    }
    BrandChip {
        objectName: "stageChip"
        anchors.horizontalCenter: parent.horizontalCenter
        dot: true
        label: HomeBloc.stageLabel
        tone: HomeBloc.stageTone
    }
    BrandText {
        objectName: "blockedMessage"
        visible: HomeBloc.blocked
        width: 300
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textStyle: AppTextStyles.bodySmall.withColor(AppTheme.colors.danger)
        text: HomeBloc.blockedMessage
    }
    BrandText {
        objectName: "splitTunnelNote"
        visible: text !== ""
        width: 300
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textStyle: AppTextStyles.bodySmall.withColor(AppTheme.colors.inkMuted)
        text: HomeBloc.splitTunnelNote
    }
}
