import QtQuick
import QtTest
import Quorvel.Widgets

Item {
    width: 400
    height: 400

    Component {
        id: buttonComponent
        OrbitConnectButton { size: 200 }
    }

    TestCase {
        name: "OrbitConnectButton"
        when: windowShown

        property int presses: 0
        function press() { presses += 1 }

        function make(props) {
            const button = createTemporaryObject(buttonComponent, parent, props)
            verify(button)
            return button
        }

        function init() { presses = 0 }

        function test_enabledRule_data() {
            return [
                { tag: "no action", withAction: false, busy: false, decorative: false, enabled: false },
                { tag: "action", withAction: true, busy: false, decorative: false, enabled: true },
                { tag: "busy with action", withAction: true, busy: true, decorative: false, enabled: false },
                { tag: "decorative with action", withAction: true, busy: false, decorative: true, enabled: false }
            ]
        }

        function test_enabledRule(data) {
            const button = make({ busy: data.busy, decorative: data.decorative,
                                  action: data.withAction ? press : null })
            compare(button.interactive, data.enabled)
            button.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            mouseClick(button)
            compare(presses, data.enabled ? 3 : 0)
        }

        function test_label_followsConnectedOnly_data() {
            return [
                { tag: "idle", connected: false, busy: false, label: "Connect" },
                { tag: "connecting", connected: false, busy: true, label: "Connect" },
                { tag: "disconnecting", connected: true, busy: true, label: "Disconnect" },
                { tag: "connected", connected: true, busy: false, label: "Disconnect" }
            ]
        }

        function test_label_followsConnectedOnly(data) {
            const button = make({ connected: data.connected, busy: data.busy, action: press })
            const control = findChild(button, "control")
            compare(control.Accessible.name, data.label)
            compare(control.Accessible.role, Accessible.Button)
        }

        function test_idleOnlySpins() {
            const button = make({ action: press })
            const m = button.motion
            verify(m.spinRunning)
            compare(m.spinPeriod, 60000)
            verify(!m.pingRunning)
            verify(!m.haloRunning)
            compare(findChild(button, "haloLayer").active, false)
        }

        function test_busyThenConnectedThenIdle() {
            const button = make({ action: press })
            const m = button.motion
            button.busy = true
            verify(m.pingRunning && m.haloRunning)
            compare(m.pingPeriod, 1800)
            compare(m.haloPeriod, 1200)
            compare(findChild(button, "haloLayer").active, true)
            verify(findChild(button, "coreSpinner"))

            button.connected = true
            button.busy = false
            verify(m.pingRunning && m.haloRunning)
            compare(m.pingPeriod, 4000)
            compare(m.haloPeriod, 2400)
            verify(findChild(button, "coreGlyph"))

            tryVerify(() => m.ping > 0, 1000)
            button.connected = false
            verify(!m.pingRunning)
            verify(!m.haloRunning)
            compare(m.ping, 0)
            compare(m.halo, 0)
            compare(findChild(button, "haloLayer").active, false)
            verify(m.spinRunning)
        }

        function test_reducedMotionStopsEverything() {
            const button = make({ connected: true, action: press })
            const m = button.motion
            verify(m.spinRunning && m.pingRunning && m.haloRunning)
            m.motionAllowed = false
            verify(!m.spinRunning && !m.pingRunning && !m.haloRunning)
            // Changing inputs meanwhile does not wake the loops.
            button.busy = true
            verify(!m.spinRunning && !m.pingRunning)
            m.motionAllowed = true
            verify(m.spinRunning)
            compare(m.pingPeriod, 1800)
            verify(m.pingRunning && m.haloRunning)
        }

        // The pulses step as often as keeps the ping ring and the halo growing by at most a pixel a step,
        // no more: fewer frames on a smaller button, never more than 24 a second.
        function test_pulsesStepUnderAPixel_data() {
            return [
                { tag: "largest, calm", size: 320, busy: false, rate: 24 },
                { tag: "desktop panel, calm", size: 258, busy: false, rate: 20 },
                { tag: "small, calm", size: 200, busy: false, rate: 15 },
                { tag: "desktop panel, busy", size: 258, busy: true, rate: 24 }
            ]
        }

        function test_pulsesStepUnderAPixel(data) {
            const button = make({ size: data.size, connected: true, busy: data.busy, action: press })
            const m = button.motion
            compare(m.pulseStepsPerSecond, data.rate)
            // Pixels a ping ring (0.4 to 1 of the radius) and the halo (1 to 1.7 of the core's) grow a step.
            const ringStep = 0.3 * data.size * 1000 / m.pingPeriod / m.pulseStepsPerSecond
            const haloStep = 0.35 * button.coreSize * 1000 / m.haloPeriod / m.pulseStepsPerSecond
            verify(data.busy || (ringStep <= 1 && haloStep <= 1), "ring " + ringStep + ", halo " + haloStep)
            verify(ringStep > 0.75 || haloStep > 0.75 || data.rate === 15, "steps more often than needed")
            // Resizing the button sets the rate again.
            button.size = 320
            compare(m.pulseStepsPerSecond, 24)
        }

        function test_decorativeIsCalmAndIgnored() {
            const button = make({ decorative: true, action: press })
            compare(button.motion.pingPeriod, 4000)
            verify(button.motion.pingRunning)
            compare(findChild(button, "control").Accessible.ignored, true)
            compare(button.motion.label, "")
        }
    }
}
