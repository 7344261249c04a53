import QtQuick
import QtTest
import Quorvel.Features
import Quorvel.App

Item {
    width: 1040
    height: 700

    Component {
        id: appComponent
        QuorvelApp { width: 1040; height: 700 }
    }

    TestCase {
        name: "EntryPages"
        when: windowShown

        property var app
        property var navigator

        function init() {
            testSession.signOut()
            testSession.setGoogleAvailable(true)
            AppRouter.go("/login")
            app = createTemporaryObject(appComponent, parent)
            navigator = findChild(app, "rootNavigator")
        }

        function settle() { tryCompare(navigator, "busy", false, 2000) }
        function page() { return navigator.currentItem }
        function typeInto(field, text) {
            field.forceActiveFocus()
            for (const c of text)
                keyClick(c)
        }

        // Runs first (alphabetical): the onboarding flag is still unknown in this process.
        function test_a_firstStartLeadsThroughOnboarding() {
            AppRouter.go("/")
            tryCompare(AppRouter, "location", "/onboarding", 2000)
            settle()
            compare(OnboardingCubit.checked, true)
            compare(OnboardingCubit.state, false)
            findChild(page(), "getStartedButton").activate()
            tryCompare(AppRouter, "location", "/login", 2000)
            compare(OnboardingCubit.state, true)
            // Shown again later in the run, the splash decides at once from the known flag.
            AppRouter.go("/")
            tryCompare(AppRouter, "location", "/login", 2000)
        }

        function test_keyboardFlowSubmitsFromTheLastField() {
            testSession.answer("POST", "/api/v1/auth/login", 401, '{"message": "Wrong email or password."}')
            const before = testSession.requestCount("POST", "/api/v1/auth/login")
            const email = findChild(page(), "emailField")
            typeInto(email, "ada@example.com")
            keyClick(Qt.Key_Tab)
            const password = findChild(page(), "passwordField")
            verify(password.activeFocus)
            for (const c of "secret")
                keyClick(c)
            keyClick(Qt.Key_Return)
            tryCompare(findChild(page(), "formError"), "text", "Wrong email or password.", 3000)
            compare(testSession.requestCount("POST", "/api/v1/auth/login"), before + 1)
            compare(JSON.parse(testSession.lastBody("POST", "/api/v1/auth/login")).password, "secret")
        }

        function test_blankEmailIsRefused_data() {
            return [
                { tag: "sign in", location: "/login", button: "signInButton",
                  message: "Enter your email and password." },
                { tag: "create account", location: "/register", button: "createAccountButton",
                  message: "Enter a valid email and a password of at least 8 characters." }
            ]
        }

        function test_blankEmailIsRefused(data) {
            AppRouter.go(data.location)
            settle()
            typeInto(findChild(page(), "emailField"), "   ")
            typeInto(findChild(page(), "passwordField"), "longenough")
            findChild(page(), data.button).activate()
            compare(findChild(page(), "formError").text, data.message)
            compare(findChild(page(), "formError").visible, true)
        }

        function test_googleBlockOnlyWhenAvailable() {
            verify(findChild(page(), "socialSignIn").visible)
            compare(findChild(page(), "googleButton").label, "Continue with Google")
            testSession.setGoogleAvailable(false)
            AppRouter.go("/register")
            settle()
            const block = findChild(page(), "socialSignIn")
            compare(block.visible, false)
            compare(block.height, 0)
        }

        function test_verifyCodeFieldAndCountdown() {
            testSession.signIn(false)
            AppRouter.go("/verify-email")
            settle()
            compare(findChild(page(), "verifyIntro").text, "Enter the six-digit code we sent to ada@example.test.")
            const resend = findChild(page(), "resendLink")
            compare(resend.text, "Send a new code (60s)")
            compare(resend.interactive, false)
            const code = findChild(page(), "codeField")
            typeInto(code, "12-34 5x678")
            compare(code.text, "123456")
            // A pasted code with separators keeps all six digits; the field never holds a seventh.
            code.select(0, code.length)
            code.remove(0, code.length)
            code.insert(0, "987-654 321")
            compare(code.text, "987654")
            // The code needs no floating label above it.
            compare(findChild(code, "floatingLabel").visible, false)
        }

        function test_blockedVariants() {
            AppRouter.go("/login")
            settle()
            // The guard does not let anyone onto the blocked page while nothing is blocked, so the page is
            // built directly with its query.
            const blocked = createTemporaryObject(Qt.createComponent("qrc:/qt/qml/Quorvel/Features/BlockedPage.qml"), parent,
                                                  { query: { type: "update" }, width: 1040, height: 700 })
            compare(findChild(blocked, "blockedTitle").text, "Update required")
            compare(findChild(blocked, "blockedMessage").text, "A new version of Quorvel is required to continue.")
            compare(findChild(blocked, "blockedButton").visible, false)
            blocked.query = { type: "other" }
            compare(findChild(blocked, "blockedTitle").text, "Under maintenance")
            compare(findChild(blocked, "blockedButton").label, "Retry")
        }
    }
}
