import QtQuick
import QtQuick.Controls
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// Delete account: what goes and what stays, the typed confirmation word, "Delete my account" (armed by
// the word) and "Keep my account". DeleteAccountForm asks once more and does the deletion.
AccountScaffold {
    id: page
    pageTitle: "Delete account"
    backAction: function() { form.keepAccount() }

    DeleteAccountForm { id: form }

    ConfirmationDialog { request: form.confirmation }

    Item { width: 1; height: 4 }

    IconBadge {
        anchors.horizontalCenter: parent.horizontalCenter
        size: 64
        ring: true
        icon: "warning_amber"
        fill: AppTheme.colors.dangerTint
        foreground: AppTheme.colors.danger
    }

    Headline {
        objectName: "deleteHeadline"
        text: "This is permanent"
        highlight: "permanent"
        textAlign: Text.AlignHCenter
    }

    Standfirst {
        width: parent.width
        text: "Deleting your account signs you out everywhere and removes it from our systems. There is no way to restore it afterwards."
        textAlign: Text.AlignHCenter
    }

    FactCard {
        objectName: "deletedCard"
        title: "Deleted immediately"
        danger: true
        items: ["Your account, email address and display name",
                "Every registered device and its access token",
                "Your VPN keys and any active tunnel",
                "Connection metadata tied to your account",
                "Your subscription record in our panel"]
    }

    FactCard {
        objectName: "keptCard"
        title: "Kept, and why"
        items: ["Invoices and payment records, where tax law requires it",
                "Anonymised, aggregate counters that are not linked to you"]
    }

    GlassCard {
        width: parent.width
        padding: 14
        implicitHeight: storeNote.implicitHeight + 28
        Row {
            width: parent.width
            spacing: 10
            MaterialIcon {
                name: "info_outline"
                size: 18
                color: AppTheme.colors.inkMuted
            }
            BrandText {
                id: storeNote
                width: parent.width - 28
                text: "A paid subscription bought through Google Play or the App Store must also be cancelled in that store — deleting your account here does not cancel store billing."
                textStyle: AppTextStyles.bodySmall
                wrapMode: Text.WordWrap
            }
        }
    }

    BrandText {
        topPadding: 6
        text: "Type DELETE to confirm"
        textStyle: AppTextStyles.labelLarge
    }

    TextField {
        id: word
        objectName: "confirmationField"
        width: parent.width
        placeholderText: "DELETE"
        horizontalAlignment: TextInput.AlignHCenter
        readonly property var wordStyle: AppTextStyles.mono.withSize(18)
        font.family: wordStyle.font.family
        font.pixelSize: wordStyle.size
        font.letterSpacing: 6
        font.capitalization: Font.AllUppercase
        inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
        enabled: !form.busy
        text: form.confirmationText
        onTextEdited: form.confirmationText = text
        onAccepted: form.deleteAccount()
        Accessible.name: "Type DELETE to confirm"
        background: Rectangle {
            implicitHeight: 48
            radius: 14
            color: AppTheme.colors.surface
            border.width: word.activeFocus ? 1.5 : 1
            border.color: word.activeFocus ? AppTheme.colors.danger : AppTheme.colors.hairlineStrong
        }
    }

    Item { width: 1; height: 4 }

    PillButton {
        objectName: "deleteButton"
        width: parent.width
        expand: true
        label: "Delete my account"
        variant: PillVariant.Danger
        size: PillSize.Lg
        ring: false
        badgeIcon: "delete_forever"
        loading: form.busy
        action: form.canDelete ? function() { form.deleteAccount() } : null
    }

    TextLink {
        objectName: "keepAccountLink"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Keep my account"
        action: form.busy ? null : function() { form.keepAccount() }
    }
}
