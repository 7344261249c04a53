import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// "or", then Google sign-in. Nothing at all (no space either) where Google sign-in is unavailable;
// Apple sign-in is never offered on this desktop.
Column {
    id: block
    // The form whose provider flags and actions this block shows.
    property SignInForm form

    objectName: "socialSignIn"
    width: parent ? parent.width : 420
    visible: form !== null && form.googleAvailable
    height: visible ? implicitHeight : 0
    topPadding: 16

    Row {
        width: parent.width
        height: orText.implicitHeight
        Rectangle { width: (parent.width - orText.width) / 2; height: 1; color: AppTheme.colors.hairline; anchors.verticalCenter: parent.verticalCenter }
        BrandText {
            id: orText
            leftPadding: 10
            rightPadding: 10
            text: "or"
            textStyle: AppTextStyles.labelSmall.withColor(AppTheme.colors.inkSubtle)
        }
        Rectangle { width: (parent.width - orText.width) / 2; height: 1; color: AppTheme.colors.hairline; anchors.verticalCenter: parent.verticalCenter }
    }
    Item { width: 1; height: 16 }
    PillButton {
        objectName: "googleButton"
        width: parent.width
        expand: true
        label: "Continue with Google"
        variant: PillVariant.Secondary
        size: PillSize.Lg
        ring: false
        badgeLeading: true
        badgeComponent: Component {
            Text {
                text: "G"
                font.family: "Urbanist"
                font.weight: 800
                font.pixelSize: 17
                color: AppTheme.colors.onAccent
            }
        }
        loading: block.form !== null && block.form.googleBusy
        action: block.form !== null && !block.form.busy ? function() { block.form.signInWithGoogle() } : null
    }
}
