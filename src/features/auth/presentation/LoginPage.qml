import QtQuick
import Quorvel.Core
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
    TextLink {
        objectName: "forgotPasswordLink"
        visible: !form.resetOpen
        anchors.right: parent.right
        topPadding: 8
        text: "Forgot password?"
        action: function() { form.openReset() }
    }
    // The reset link is asked for here, signed out; its answer is a line under it, not a toast.
    Column {
        objectName: "resetPanel"
        visible: form.resetOpen
        width: parent.width
        topPadding: 14
        spacing: 10
        FormField {
            objectName: "resetEmailField"
            width: parent.width
            label: "Email for the reset link"
            icon: "alternate_email"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            text: form.resetEmail
            onTextEdited: form.resetEmail = text
            onAccepted: form.sendReset()
        }
        Row {
            spacing: 16
            PillButton {
                objectName: "sendResetButton"
                label: "Send reset link"
                variant: PillVariant.Secondary
                loading: form.sendingReset
                action: form.sendingReset ? null : function() { form.sendReset() }
            }
            TextLink {
                anchors.verticalCenter: parent.verticalCenter
                text: "Cancel"
                action: function() { form.closeReset() }
            }
        }
        FormError {
            objectName: "resetAnswer"
            topPadding: 0
            text: form.resetMessage
            tone: form.resetSent ? AppTheme.colors.accentText : AppTheme.colors.danger
        }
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
