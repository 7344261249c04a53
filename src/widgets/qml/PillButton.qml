import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The pill-shaped button. Metrics and colours come from BrandStyle's tables; BrandButtonControl brings
// the button role, the keys and hover and press tracking.
FocusScope {
    id: root
    property string label
    property var action: null
    property int variant: PillVariant.Primary
    property int size: PillSize.Md
    // The badge: a Material icon name, or any component; neither gives the arrow glyph.
    property string badgeIcon: ""
    property Component badgeComponent: null
    property bool badgeLeading: false
    property bool showBadge: true
    // Unset (undefined) means: a ring for the large size only.
    property var ring: undefined
    property bool loading: false
    property bool expand: false

    // Whether the button looks hovered and pressed: they follow the pointer unless set (the gallery
    // sets them to show those looks).
    property bool hoverShown: control.hovered
    property bool pressShown: control.down
    readonly property bool focused: control.activeFocus && KeyboardFocus.shown

    readonly property bool interactive: !!action && !loading
    readonly property bool hot: hoverShown && interactive
    readonly property var metrics: BrandStyle.pillMetrics(size)
    readonly property var look: BrandStyle.pillLook(variant, hot, AppTheme.colors)
    readonly property bool ringShown: BrandStyle.pillRing(size, ring)
    readonly property real ringPad: ringShown ? 4 : 0

    implicitHeight: metrics.height + 2 * ringPad
    implicitWidth: body.contentWidth + 2 * ringPad
    opacity: interactive || loading ? 1 : 0.55

    function activate() {
        if (interactive)
            action()
    }

    Rectangle {
        objectName: "ring"
        visible: root.ringShown
        anchors.fill: parent
        radius: height / 2
        antialiasing: true
        color: "transparent"
        border.width: 1
        border.color: root.look.ring
    }

    Rectangle {
        id: body
        objectName: "body"
        readonly property real badgeW: root.showBadge ? root.metrics.badgeSize : 0
        readonly property real leftPad: !root.showBadge ? root.metrics.padding
                                      : root.badgeLeading ? root.metrics.badgeSidePadding : root.metrics.padding
        readonly property real rightPad: !root.showBadge ? root.metrics.padding
                                       : root.badgeLeading ? root.metrics.padding : root.metrics.badgeSidePadding
        readonly property real contentWidth: leftPad + rightPad + labelText.implicitWidth
                                             + (root.showBadge ? badgeW + root.metrics.gap : 0)
        x: root.ringPad
        y: root.ringPad + (root.pressShown && root.interactive ? 1 : 0)
        width: root.width - 2 * root.ringPad
        height: root.metrics.height
        radius: height / 2
        antialiasing: true
        color: root.look.background
        border.width: root.focused ? 2 : 1
        border.color: root.focused ? AppTheme.colors.accentText : root.look.border
        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.OutCubic } }
        Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

        Row {
            id: content
            visible: !root.loading
            anchors.verticalCenter: parent.verticalCenter
            x: root.expand ? body.leftPad : (body.width - width) / 2
            width: root.expand ? body.width - body.leftPad - body.rightPad : implicitWidth
            spacing: root.metrics.gap
            layoutDirection: root.badgeLeading ? Qt.RightToLeft : Qt.LeftToRight

            Text {
                id: labelText
                objectName: "label"
                anchors.verticalCenter: parent.verticalCenter
                width: root.expand ? content.width - (root.showBadge ? body.badgeW + root.metrics.gap : 0)
                                   : implicitWidth
                horizontalAlignment: Text.AlignHCenter
                text: root.label
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: "DM Sans"
                font.weight: 500
                font.pixelSize: root.metrics.fontSize
                lineHeight: 1.0
                color: root.look.foreground
            }

            Rectangle {
                id: badge
                objectName: "badge"
                visible: root.showBadge
                anchors.verticalCenter: parent.verticalCenter
                width: root.metrics.badgeSize
                height: width
                radius: width / 2
                antialiasing: true
                color: root.look.badgeFill
                border.width: root.look.hasBadgeBorder ? 1 : 0
                border.color: root.look.hasBadgeBorder ? root.look.badgeBorder : "transparent"
                transform: Translate {
                    x: root.hot ? 2 : 0
                    Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                }
                Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.OutCubic } }

                Loader {
                    anchors.centerIn: parent
                    sourceComponent: root.badgeComponent ? root.badgeComponent
                                   : root.badgeIcon !== "" ? iconBadge : arrowBadge
                }
            }
        }

        BrandSpinner {
            objectName: "spinner"
            visible: root.loading
            anchors.centerIn: parent
            size: 0.45 * root.metrics.height
            color: root.look.foreground
        }
    }

    Component {
        id: iconBadge
        MaterialIcon {
            name: root.badgeIcon
            size: root.metrics.glyphSize + 2
            color: root.look.badgeGlyph
        }
    }
    Component {
        id: arrowBadge
        Glyph {
            size: root.metrics.glyphSize
            kind: GlyphPainter.ArrowRight
            color: root.look.badgeGlyph
        }
    }

    BrandButtonControl {
        id: control
        button: root
        text: root.label
    }
}
