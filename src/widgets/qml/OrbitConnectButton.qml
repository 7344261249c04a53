import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The large connect button: orbits, globe disc, halo and core. Its rules (enabled, alive, label and
// the three loops) live in OrbitMotion; this file only lays the layers out. BrandButtonControl brings
// the button role, the keys and hover and press tracking.
FocusScope {
    id: root
    property bool connected: false
    property bool busy: false
    property var action: null
    property real size: 320
    property bool decorative: false
    // What a screen reader says; the visible label by default.
    property string accessibleName: motion.label
    property string accessibleDescription: ""

    // Whether the button looks hovered and pressed: they follow the pointer unless set (the gallery
    // sets them to show those looks).
    property bool hoverShown: control.hovered
    property bool pressShown: control.down
    readonly property bool focused: control.activeFocus && KeyboardFocus.shown

    readonly property alias motion: motion
    readonly property bool interactive: motion.enabled
    readonly property real coreSize: 0.4 * size
    readonly property real discSize: 0.56 * size
    // Connection value (420 ms) and highlight value (180 ms), both eased out cubically.
    property real t: (connected || decorative) ? 1 : 0
    property real h: ((hoverShown || focused) && interactive) ? 1 : 0
    readonly property real intensity: busy ? 0.8 : 0.35 + 0.65 * t
    readonly property var colors: AppTheme.colors

    Behavior on t { NumberAnimation { duration: 420; easing.type: Easing.OutCubic } }
    Behavior on h { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    implicitWidth: size
    implicitHeight: size

    function activate() {
        if (interactive && action)
            action()
    }

    OrbitMotion {
        id: motion
        connected: root.connected
        busy: root.busy
        decorative: root.decorative
        hasAction: !!root.action
        motionAllowed: DesktopSettings.motionAllowed
        orbitSize: root.size
        coreSize: root.coreSize
        // A covered page, a hidden window or a parent set invisible: nothing to move for.
        shown: root.visible
        Component.onCompleted: start()
    }

    // The orbit in layers, so that a step of the motion redraws only what moved: the still layer
    // repaints only with the theme or the connection's glow, the ping rings at each step of the ping, and
    // each dot is a small item of its own that follows the spin (its glow fades out past the button's
    // square).
    OrbitPainter {
        objectName: "orbitRings"
        anchors.centerIn: parent
        orbitSize: root.size
        layers: OrbitPainter.Still
        colors: root.colors
        glow: 0.85 * root.t
    }
    OrbitPainter {
        objectName: "orbitPings"
        anchors.centerIn: parent
        orbitSize: root.size
        layers: OrbitPainter.Pings
        colors: root.colors
        ping: motion.ping
        alive: motion.alive
    }
    Repeater {
        model: 4
        OrbitSatellite {
            required property int index
            objectName: "orbitDot" + index
            dot: index
            orbitSize: root.size
            colors: root.colors
            orbitRotation: motion.spin * 360
            intensity: root.intensity
        }
    }

    Rectangle {
        id: disc
        anchors.centerIn: parent
        width: root.discSize
        height: width
        radius: width / 2
        antialiasing: true
        color: root.colors.surface
        border.width: 1
        border.color: AppTheme.mix(root.colors.hairline, root.colors.accentBorder, root.t)
        clip: true

        BrandGlobe {
            anchors.fill: parent
            anchors.margins: 0.08 * disc.width
            opacity: 0.18 + 0.22 * root.t
        }
    }

    Loader {
        objectName: "haloLayer"
        active: motion.alive
        anchors.centerIn: parent
        width: 1.7 * root.coreSize
        height: width
        sourceComponent: HaloPainter {
            color: root.colors.accent
            value: motion.halo
            coreSize: root.coreSize
            // The core's ring is opaque a pixel inside its edge; the halo under it never shows.
            hiddenRadius: core.width / 2 - 2
        }
    }

    Item {
        id: core
        // Grows on hover and shrinks on press through its size rather than a transform, so that its
        // pictures are painted at the size they show instead of resampled in every frame the orbit moves.
        readonly property real grow: 1 + 0.05 * root.h - (root.pressShown && root.interactive ? 0.02 : 0)
        readonly property real discSize: root.coreSize * grow
        anchors.centerIn: parent
        width: (root.coreSize + 12) * grow
        height: width

        SoftShadow {
            visible: root.t > 0
            anchors.fill: parent
            anchors.margins: -reach
            color: AppTheme.alpha(root.colors.accentGlow, root.colors.accentGlow.a * root.t)
            radius: width
            spread: 0.05 * core.discSize
            blur: 0.5 * core.discSize
        }

        Rectangle {
            objectName: "outerRing"
            anchors.fill: parent
            radius: width / 2
            antialiasing: true
            color: root.colors.surfaceRaised
            border.width: root.focused ? 2 : 1
            border.color: root.focused ? root.colors.accentText
                        : root.busy ? root.colors.accentBorder
                        : AppTheme.mix(root.colors.hairlineStrong, root.colors.accentBorder, root.h)
        }

        // Painted: the software renderer steps the edge of a rounded Rectangle with a gradient.
        DiscPainter {
            objectName: "coreDisc"
            anchors.centerIn: parent
            width: core.discSize
            height: width
            topColor: AppTheme.mix(root.colors.coreTop, root.colors.accent, root.t)
            bottomColor: AppTheme.mix(root.colors.coreBottom, root.colors.accent, root.t)

            Loader {
                anchors.centerIn: parent
                sourceComponent: root.busy ? spinnerCore : glyphCore
            }
        }
    }

    Component {
        id: spinnerCore
        BrandSpinner { objectName: "coreSpinner"; size: 0.42 * core.discSize }
    }
    Component {
        id: glyphCore
        Glyph {
            objectName: "coreGlyph"
            size: 0.42 * core.discSize
            kind: GlyphPainter.Power
            color: AppTheme.mix(root.colors.ink, root.colors.onAccent, root.t)
        }
    }

    BrandButtonControl {
        id: control
        button: root
        text: motion.label
        Accessible.name: root.accessibleName
        Accessible.description: root.accessibleDescription
        Accessible.ignored: root.decorative
    }
}
