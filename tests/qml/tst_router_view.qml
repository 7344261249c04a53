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
        name: "RouterView"
        when: windowShown

        property var app
        property var navigator

        SignalSpy {
            id: navigations
            target: AppRouter
            signalName: "navigated"
        }

        function init() {
            testSession.signOut()
            // Not the splash: it would lead on by itself.
            AppRouter.go("/login")
            app = createTemporaryObject(appComponent, parent)
            navigator = findChild(app, "rootNavigator")
            verify(navigator)
        }

        function settle() { tryCompare(navigator, "busy", false, 2000) }

        function test_viewMirrorsTheStack() {
            compare(navigator.depth, 1)
            compare(navigator.currentItem.location, "/login")
            AppRouter.push("/register")
            settle()
            compare(navigator.depth, 2)
            compare(navigator.currentItem.location, "/register")
            // A signed-out push to a private page lands on sign-in, still stacked.
            AppRouter.push("/paywall?source=profile")
            settle()
            compare(navigator.depth, 3)
            compare(navigator.currentItem.location, "/login")
            AppRouter.pop()
            settle()
            compare(navigator.currentItem.location, "/register")
            AppRouter.pushReplacementNamed("onboarding")
            settle()
            compare(navigator.depth, 2)
            compare(navigator.currentItem.location, "/onboarding")
            AppRouter.go("/register")
            settle()
            compare(navigator.depth, 1)
            compare(navigator.currentItem.location, "/register")
        }

        function test_tabsKeepTheShell() {
            testSession.signIn(true)
            AppRouter.go("/home")
            settle()
            const shell = navigator.currentItem
            const tabs = findChild(shell, "tabNavigator")
            compare(tabs.currentItem.location, "/home")
            AppRouter.pushNamed("profile")
            settle()
            compare(navigator.depth, 2)
            AppRouter.go("/speed-test")
            settle()
            tryCompare(tabs, "busy", false, 2000)
            compare(navigator.depth, 1)
            verify(navigator.currentItem === shell)
            compare(tabs.currentItem.location, "/speed-test")
            compare(findChild(shell, "tab_Speed").selected, true)
        }

        function test_signOutLeavesForSignIn() {
            testSession.signIn(true)
            AppRouter.go("/profile/devices")
            settle()
            testSession.signOut()
            settle()
            compare(navigator.depth, 1)
            compare(navigator.currentItem.location, "/login")
        }

        function test_notFoundShowsTheUriAndGoesHome() {
            testSession.signIn(true)
            AppRouter.push("/no/such/page")
            settle()
            const page = navigator.currentItem
            compare(findChild(page, "notFoundUri").text, "/no/such/page")
            compare(findChild(page, "notFoundUri").visible, true)
            navigations.clear()
            findChild(page, "backHomeButton").activate()
            // Home is the splash (which then leads on to the usual first screen by itself).
            compare(navigations.count >= 1, true)
            compare(navigations.signalArguments[0][0], 0)
            compare(navigations.signalArguments[0][1][0], "qrc:/qt/qml/Quorvel/Features/SplashPage.qml")
        }

        function test_webViewWithoutQuery() {
            testSession.signIn(true)
            testSession.forgetOpened()
            AppRouter.pushNamed("webview")
            settle()
            compare(findChild(navigator.currentItem, "webViewMessage").text, " opens in your browser.")
            // An empty address opens nothing, and the page stays.
            wait(20)
            compare(testSession.openedUrls.length, 0)
            AppRouter.pushNamed("webview", { title: "Privacy policy", url: "https://example.test/privacy" })
            settle()
            compare(findChild(navigator.currentItem, "webViewMessage").text, "Privacy policy opens in your browser.")
            tryCompare(testSession, "openedUrls", ["https://example.test/privacy"])
            findChild(navigator.currentItem, "openInBrowserButton").activate()
            compare(testSession.openedUrls.length, 2)
        }
    }
}
