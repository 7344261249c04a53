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

        function test_decorativeIsCalmAndIgnored() {
            const button = make({ decorative: true, action: press })
            compare(button.motion.pingPeriod, 4000)
            verify(button.motion.pingRunning)
            compare(findChild(button, "control").Accessible.ignored, true)
            compare(button.motion.label, "")
        }
    }
}
