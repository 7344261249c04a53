import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

AuthScaffold {
    id: page

    VerifyEmailForm { id: form }

    IconBadge {
        anchors.horizontalCenter: parent.horizontalCenter
        size: 64
        ring: true
        icon: "mark_email_unread"
    }
    Item { width: 1; height: 20 }
    Headline {
        text: "Confirm your email"
        highlight: "email"
        textAlign: Text.AlignHCenter
    }
    Item { width: 1; height: 8 }
    Standfirst {
        objectName: "verifyIntro"
        width: parent.width
        text: form.intro
        textAlign: Text.AlignHCenter
    }
    Item { width: 1; height: 24 }
    FormField {
        id: code
        objectName: "codeField"
        width: parent.width
        // No floating label: the hint and the page's words say what goes here.
        Accessible.name: "Verification code"
        placeholderText: "······"
        horizontalAlignment: TextInput.AlignHCenter
        readonly property var codeStyle: AppTextStyles.monoDisplay.withSize(28 * AppTheme.sp)
        font.family: codeStyle.font.family
        font.pixelSize: codeStyle.size
        font.weight: codeStyle.font.weight
        font.letterSpacing: 10
        inputMethodHints: Qt.ImhDigitsOnly
        // Digits only, at most six; a paste is cut to its digits before it is counted.
        validator: CodeValidator {}
        focus: true
        // Typing or pasting: the form keeps only the digits, at most six, and the field shows that.
        text: form.code
        onTextEdited: form.code = text
        onAccepted: form.confirm()
    }
    FormError { text: form.error; horizontalAlignment: Text.AlignHCenter }
    FormError {
        objectName: "formInfo"
        text: form.info
        tone: AppTheme.colors.accentText
        horizontalAlignment: Text.AlignHCenter
    }
    Item { width: 1; height: 20 }
    PillButton {
        objectName: "confirmButton"
        width: parent.width
        expand: true
        label: "Confirm"
        size: PillSize.Lg
        ring: false
        loading: form.verifying
        action: form.verifying ? null : function() { form.confirm() }
    }
    Item { width: 1; height: 10 }
    TextLink {
        objectName: "resendLink"
        anchors.horizontalCenter: parent.horizontalCenter
        text: form.resendLabel
        action: form.canResend ? function() { form.resend() } : null
    }
    TextLink {
        objectName: "differentAccountLink"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Use a different account"
        action: form.verifying ? null : function() { form.useDifferentAccount() }
    }
}
