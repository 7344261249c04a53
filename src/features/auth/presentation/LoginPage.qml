import QtQuick
import Quorvel

AuthScaffold {
    id: page

    LoginForm { id: form }

    BrandLogo { size: 72; anchors.horizontalCenter: parent.horizontalCenter }
    Item { width: 1; height: 20 }
    Headline {
        text: "Welcome to Quorvel"
        highlight: "Quorvel"
        textAlign: Text.AlignHCenter
    }
    Item { width: 1; height: 8 }
    Standfirst {
        width: parent.width
        text: "Sign in to connect. Fast, private WireGuard VPN."
        textAlign: Text.AlignHCenter
    }
    Item { width: 1; height: 28 }
    FormField {
        id: email
        objectName: "emailField"
        width: parent.width
        label: "Email"
        icon: "alternate_email"
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        focus: true
        text: form.email
        onTextEdited: form.email = text
        onAccepted: password.forceActiveFocus()
    }
    Item { width: 1; height: 14 }
    FormField {
        id: password
        objectName: "passwordField"
        width: parent.width
        label: "Password"
        icon: "lock"
        echoMode: TextInput.Password
        passwordCharacter: "•"
        text: form.password
        onTextEdited: form.password = text
        onAccepted: form.submit()
    }
    FormError { text: form.error }
    Item { width: 1; height: 20 }
    PillButton {
        objectName: "signInButton"
        width: parent.width
        expand: true
        label: "Sign in"
        size: PillSize.Lg
        ring: false
        loading: form.signingIn
        action: form.signingIn ? null : function() { form.submit() }
    }
    SocialSignInButtons { form: form }
    Item { width: 1; height: 16 }
    TextLink {
        objectName: "createAccountLink"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Don't have an account? Create one"
        action: function() { AppRouter.push("/register") }
    }
}
