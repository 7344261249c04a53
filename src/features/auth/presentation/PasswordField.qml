import QtQuick
import Quorvel.Widgets

// The password field of the sign-in screens, two-way bound to its form's `password`; Enter submits.
FormField {
    required property QtObject form

    objectName: "passwordField"
    label: "Password"
    icon: "lock"
    echoMode: TextInput.Password
    passwordCharacter: "•"
    text: form.password
    onTextEdited: form.password = text
    onAccepted: form.submit()
}
