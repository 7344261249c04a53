import QtQuick
import Quorvel.Widgets

// The e-mail field of the sign-in screens, two-way bound to its form's `email`.
FormField {
    required property QtObject form

    objectName: "emailField"
    label: "Email"
    icon: "alternate_email"
    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
    text: form.email
    onTextEdited: form.email = text
}
