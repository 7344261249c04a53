import QtQuick
import QtTest
import Quorvel.Core
import Quorvel.Widgets

Item {
    width: 600
    height: 200

    Component {
        id: pillComponent
        PillButton { label: "Continue" }
    }

    TestCase {
        name: "PillButton"
        when: windowShown

        property int presses: 0
        function press() { presses += 1 }
        function init() { presses = 0 }

        function make(props) {
            const pill = createTemporaryObject(pillComponent, parent, props)
            verify(pill)
            return pill
        }

        function test_keyboardAndPointer() {
            const pill = make({ action: press })
            const control = findChild(pill, "control")
            compare(control.Accessible.name, "Continue")
            compare(control.Accessible.role, Accessible.Button)
            pill.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Enter)
            verify(pill.focused)
            compare(findChild(pill, "body").border.width, 2)
            // A click takes the focus ring away; the focus itself stays.
            mouseClick(pill)
            compare(presses, 3)
            verify(!pill.focused)
            verify(findChild(pill, "control").activeFocus)
            compare(findChild(pill, "body").border.width, 1)
        }

        function test_loadingKeepsFullOpacity() {
            const pill = make({ action: press, loading: true })
            compare(pill.interactive, false)
            compare(pill.opacity, 1)
            compare(findChild(pill, "spinner").visible, true)
            pill.forceActiveFocus()
            keyClick(Qt.Key_Space)
            mouseClick(pill)
            compare(presses, 0)
        }

        function test_withoutActionIsDimmed() {
            const pill = make({})
            compare(pill.interactive, false)
            compare(pill.opacity, 0.55)
            mouseClick(pill)
            compare(presses, 0)
        }

        function test_ringDefaults_data() {
            return [
                { tag: "lg unset", size: PillSize.Lg, ring: undefined, shown: true },
                { tag: "lg false", size: PillSize.Lg, ring: false, shown: false },
                { tag: "md unset", size: PillSize.Md, ring: undefined, shown: false },
                { tag: "md true", size: PillSize.Md, ring: true, shown: true },
                { tag: "sm unset", size: PillSize.Sm, ring: undefined, shown: false },
                { tag: "sm true", size: PillSize.Sm, ring: true, shown: true }
            ]
        }

        function test_ringDefaults(data) {
            const props = { size: data.size, action: press }
            if (data.ring !== undefined)
                props.ring = data.ring
            const pill = make(props)
            compare(findChild(pill, "ring").visible, data.shown)
            compare(pill.implicitHeight, BrandStyle.pillMetrics(data.size).height + (data.shown ? 8 : 0))
        }

        function test_hoverIsHotOnlyWhenEnabled() {
            const live = make({ action: press, variant: PillVariant.Outline })
            live.hoverShown = true
            compare(live.hot, true)
            compare(findChild(live, "badge").border.color, AppTheme.colors.accent)
            const dead = make({ variant: PillVariant.Outline })
            dead.hoverShown = true
            compare(dead.hot, false)
        }
    }
}
