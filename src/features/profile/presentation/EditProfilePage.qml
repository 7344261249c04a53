import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// Edit profile: the display name and the two-letter country, with the panel's messages under their
// fields, the email note and "Save changes". EditProfileForm holds the fields and does the save.
AccountScaffold {
    id: page
    pageTitle: "Edit profile"
    backAction: function() { form.back() }

    EditProfileForm { id: form }

    Item { width: 1; height: 8 }

    Column {
        width: parent.width
        FormField {
            objectName: "nameField"
            width: parent.width
            label: "Display name"
            placeholderText: "How you want to be addressed"
            icon: "person"
            maximumLength: form.nameMaxLength
            enabled: !form.busy
            text: form.name
            onTextEdited: form.name = text
            onAccepted: form.save()
        }
        FormError {
            objectName: "nameError"
            text: form.nameError
        }
    }

    Column {
        width: parent.width
        FormField {
            objectName: "countryField"
            width: parent.width
            label: "Country"
            placeholderText: "Two-letter code, e.g. US"
            icon: "public"
            inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhLatinOnly
            enabled: !form.busy
            // Typing or pasting: the form keeps two letters at most, in capitals, and the field shows that.
            text: form.country
            onTextEdited: form.country = text
            onAccepted: form.save()
        }
        FormError {
            objectName: "countryError"
            text: form.countryError
        }
    }

    BrandText {
        objectName: "emailNote"
        width: parent.width
        text: form.emailNote
        textStyle: AppTextStyles.bodySmall
        wrapMode: Text.WordWrap
    }

    Item { width: 1; height: 8 }

    PillButton {
        objectName: "saveButton"
        width: parent.width
        expand: true
        label: "Save changes"
        size: PillSize.Lg
        ring: false
        loading: form.busy
        action: form.busy ? null : function() { form.save() }
    }
}
