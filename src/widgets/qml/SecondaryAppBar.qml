import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import QtQuick.Controls.Basic

// Transparent app bar, 60 high: a round back button on the left and the centred title.
Item {
    id: bar
    property string title
    // What the back button does; the page that shows the bar passes the router's pop.
    property var backAction: null

    implicitWidth: parent ? parent.width : 400
    implicitHeight: 60

    Item {
        width: 64
        height: parent.height

        Rectangle {
            id: back
            objectName: "backButton"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 20
            color: backArea.pressed ? AppTheme.alpha(AppTheme.colors.accent, 0.1)
                 : backArea.containsMouse ? AppTheme.over(AppTheme.alpha(AppTheme.colors.ink, 0.06),
                                                          AppTheme.dark ? AppTheme.colors.surfaceAlt : AppTheme.colors.surface)
                 : (AppTheme.dark ? AppTheme.colors.surfaceAlt : AppTheme.colors.surface)
            border.width: 1
            border.color: AppTheme.colors.hairline
            activeFocusOnTab: true
            Behavior on color { ColorAnimation { duration: 200 } }
            Accessible.role: Accessible.Button
            Accessible.name: "Back"
            Accessible.onPressAction: bar.goBack()
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    event.accepted = true
                    bar.goBack()
                }
            }

            Glyph {
                anchors.centerIn: parent
                size: 15
                kind: GlyphPainter.ArrowRight
                quarterTurns: 2
                color: AppTheme.colors.ink
            }
            FocusRing {
                radius: 23
            }
            MouseArea {
                id: backArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.goBack()
            }
            ToolTip.visible: backArea.containsMouse
            ToolTip.text: "Back"
            ToolTip.delay: 500
        }
    }

    BrandText {
        anchors.centerIn: parent
        textStyle: AppTextStyles.appBarTextStyles
        text: bar.title
        Accessible.role: Accessible.Heading
    }

    function goBack() {
        if (backAction)
            backAction()
    }
}
