import QtQuick
import QtTest
import Quorvel.Features

// The profile and account pages bound to their controllers, over the fake panel: what they show, the
// confirmation dialog, typed input and the controls that follow the state.
Item {
    width: 1040
    height: 700

    TestCase {
        name: "AccountPages"
        when: windowShown

        function page(name, properties) {
            const component = Qt.createComponent("qrc:/qt/qml/Quorvel/Features/" + name + ".qml")
            verify(component.status === Component.Ready, component.errorString())
            const props = Object.assign({ width: 1040, height: 700 }, properties || {})
            return createTemporaryObject(component, parent, props)
        }
        function typeInto(field, text) {
            field.forceActiveFocus()
            for (const c of text)
                keyClick(c)
        }

        function init() {
            testSession.configure('{"monetization":{"mode":"subscription"}}')
            testSession.answer("GET", "/api/v1/me", 200, '{"data":{}}')
            testSession.clearToasts()
        }
        function cleanup() {
            testSession.signOut()
        }

        function test_profileShowsTheRecordAndEscapeDeclines() {
            testSession.signInAs('{"name":"ana maria","email":"ana@example.test","emailVerified":true,"tier":"FREE",'
                                 + '"createdAt":"2024-03-10T09:00:00Z","entitlements":{"maxDevices":1}}')
            const profile = page("ProfilePage")
            compare(findChild(profile, "initials").text, "AM")
            compare(findChild(profile, "displayName").text, "ana maria")
            compare(findChild(profile, "sinceChip").label, "Since Mar 2024")
            compare(findChild(profile, "devicesTile").subtitle, "Up to 1 device on this plan")
            compare(findChild(profile, "verificationBanner").visible, false)
            compare(findChild(profile, "planTitle").text, "Free")
            compare(findChild(profile, "upgradeButton").visible, true)

            findChild(profile, "signOutTile").activate()
            const dialog = findChild(profile, "confirmationDialog")
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Sign out")
            compare(findChild(dialog, "confirmationMessage").text, "You'll need to sign in again on this device.")
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
            wait(50)
            compare(testSession.requestCount("DELETE", "/api/v1/auth/session"), 0)
            verify(findChild(profile, "signOutTile").action)
        }

        function test_unverifiedProfileShowsTheBanner() {
            testSession.signInAs('{"email":"ana@example.test","emailVerified":false,"tier":"PREMIUM",'
                                 + '"entitlements":{"subscription":{"platform":"STRIPE","autoRenew":true,'
                                 + '"expiresAt":"2025-03-05T17:00:00Z"}}}')
            const profile = page("ProfilePage")
            compare(findChild(profile, "verificationBanner").visible, true)
            compare(findChild(profile, "premiumBadge").visible, true)
            compare(findChild(profile, "emailIcon").name, "warning_amber")
            compare(findChild(profile, "upgradeButton").visible, false)
            const cancel = findChild(profile, "cancelRenewalButton")
            verify(cancel)
            compare(cancel.label, "Cancel renewal")
        }

        function test_editProfileFiltersTheCountryAndShowsFieldErrors() {
            testSession.signInAs('{"name":"Ada","email":"ada@example.test"}')
            const edit = page("EditProfilePage")
            compare(findChild(edit, "emailNote").text,
                    "Your email address is ada@example.test. Contact support if it needs to change.")
            const country = findChild(edit, "countryField")
            typeInto(country, "d3-")
            compare(country.text, "D")
            findChild(edit, "saveButton").activate()
            compare(findChild(edit, "countryError").text, "Use the two-letter country code, e.g. US or DE.")

            testSession.answer("PATCH", "/api/v1/me", 422,
                               '{"message":"Invalid input","code":"VALIDATION_FAILED","errors":{"name":["Too long"]}}')
            typeInto(country, "e")
            compare(country.text, "DE")
            findChild(edit, "saveButton").activate()
            tryCompare(findChild(edit, "nameError"), "text", "Too long")
            compare(findChild(edit, "countryError").text, "")
            compare(testSession.toasts(), [])
        }

        function test_devicesListAndRemoval() {
            testSession.signInAs('{"email":"ada@example.test"}', "42")
            testSession.answer("GET", "/api/v1/devices", 200,
                               '{"data":[{"id":42,"model":"linux","platform":"LINUX","appVersion":"1.4.2"},'
                               + '{"id":7,"model":"Pixel 8","platform":"ANDROID"}]}')
            testSession.answer("DELETE", "/api/v1/devices/7", 200, '{}')
            const devices = page("DevicesPage")
            const list = findChild(devices, "deviceList")
            tryCompare(list, "count", 2)
            const mine = list.itemAt(0)
            compare(findChild(mine, "thisDeviceChip").visible, true)
            compare(findChild(mine, "deviceDetails").text, "LINUX · App 1.4.2")
            compare(findChild(list.itemAt(1), "thisDeviceChip").visible, false)

            mouseClick(findChild(list.itemAt(1), "removeDeviceButton"))
            const dialog = findChild(devices, "confirmationDialog")
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Remove Pixel 8?")
            findChild(dialog, "confirmationConfirm").activate()
            tryCompare(list, "count", 1)
            compare(testSession.toasts(), ["Done: Pixel 8 removed."])
        }

        function test_devicesEmptyAndError() {
            testSession.signInAs('{"email":"ada@example.test"}')
            testSession.answerOnce("GET", "/api/v1/devices", 500, '{"message":"down"}')
            testSession.answer("GET", "/api/v1/devices", 200, '{"data":[]}')
            const devices = page("DevicesPage")
            tryCompare(findChild(devices, "devicesError"), "visible", true)
            compare(findChild(devices, "devicesErrorText").text, "Couldn't load your devices.")
            findChild(devices, "retryButton").activate()
            tryCompare(findChild(devices, "devicesEmpty"), "visible", true)
            compare(findChild(devices, "devicesError").visible, false)
        }

        function test_deleteAccountArmsOnTheWord() {
            testSession.signInAs('{"email":"ada@example.test"}')
            const remove = page("DeleteAccountPage")
            const button = findChild(remove, "deleteButton")
            compare(button.interactive, false)
            const field = findChild(remove, "confirmationField")
            typeInto(field, "delet")
            compare(button.interactive, false)
            typeInto(field, "e ")
            compare(button.interactive, true)
            button.activate()
            const dialog = findChild(remove, "confirmationDialog")
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Delete account?")
            compare(findChild(dialog, "confirmationCancel").label, "Keep my account")
            findChild(dialog, "confirmationCancel").activate()
            tryCompare(dialog, "visible", false)
            compare(testSession.requestCount("DELETE", "/api/v1/me"), 0)
        }
    }
}
