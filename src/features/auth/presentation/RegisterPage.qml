import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

AuthScaffold {
    id: page

    RegisterForm { id: form }

    header: SecondaryAppBar {
        width: page.width
        title: "Create account"
        backAction: function() { Navigation.pop() }
    }

    Item { width: 1; height: 12 }
    Headline {
        text: "Your account, in a minute"
        highlight: "a minute"
        textStyle: AppTextStyles.headlineSmall
    }
    Item { width: 1; height: 6 }
    Standfirst {
        width: parent.width
        text: "Free to use. No card, no ads."
    }
    Item { width: 1; height: 24 }
    FormField {
        id: name
        objectName: "nameField"
        width: parent.width
        label: "Name (optional)"
        icon: "person"
        focus: true
        text: form.name
        onTextEdited: form.name = text
        onAccepted: email.forceActiveFocus()
    }
    Item { width: 1; height: 14 }
    EmailField {
        id: email
        form: form
        width: parent.width
        onAccepted: password.forceActiveFocus()
    }
    Item { width: 1; height: 14 }
    PasswordField {
        id: password
        form: form
        width: parent.width
        label: "Password (min 8 characters)"
    }
    FormError { text: form.error }
    Item { width: 1; height: 20 }
    PillButton {
        objectName: "createAccountButton"
        width: parent.width
        expand: true
        label: "Create account"
        size: PillSize.Lg
        ring: false
        loading: form.creating
        action: form.creating ? null : function() { form.submit() }
    }
    SocialSignInButtons { form: form }
    Item { width: 1; height: 12 }
    TextLink {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "I already have an account"
        action: function() { Navigation.pop() }
    }
}
