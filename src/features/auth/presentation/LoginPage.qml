import QtQuick
import Quorvel.Widgets
import Quorvel.Features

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
    EmailField {
        form: form
        width: parent.width
        focus: true
        onAccepted: password.forceActiveFocus()
    }
    Item { width: 1; height: 14 }
    PasswordField {
        id: password
        form: form
        width: parent.width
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
        action: function() { form.openRegistration() }
    }
}
