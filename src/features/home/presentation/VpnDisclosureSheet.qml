import QtQuick
import QtQuick.Controls
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The one-time explanation before the first connect. It cannot be dismissed: only its buttons close it,
// and closing it any other way counts as "no".
BottomSheet {
    id: sheet
    dismissable: false
    readonly property alias prompt: prompt

    // The user's answer, once per opening (true: "I agree, connect").
    signal answered(bool agreed)
    property bool answerGiven: false

    onAboutToShow: answerGiven = false
    onClosed: finish(false)

    function finish(agreed) {
        if (answerGiven)
            return
        answerGiven = true
        close()
        answered(agreed)
    }

    DisclosurePrompt {
        id: prompt
        onFinished: (accepted) => sheet.finish(accepted)
    }

    Flickable {
        id: scroller
        width: sheet.width
        height: Math.min(content.implicitHeight + 44, (sheet.parent ? sheet.parent.height : 700) - 48)
        contentHeight: content.implicitHeight + 44
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            x: 24
            y: 20
            width: scroller.width - 48
            spacing: 16

            Row {
                spacing: 12
                width: parent.width
                IconBadge {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 44
                    ring: false
                    icon: "vpn_lock"
                }
                Headline {
                    objectName: "disclosureTitle"
                    width: parent.width - 56
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Before we connect"
                    highlight: "connect"
                    textStyle: AppTextStyles.titleLarge
                }
            }

            BrandText {
                width: parent.width
                textStyle: AppTextStyles.bodyMedium
                wrapMode: Text.WordWrap
                text: "Quorvel uses the system VPN service to create an encrypted tunnel from this device to the server you pick. Your system may ask you to allow that."
            }

            Column {
                width: parent.width
                spacing: 12
                Repeater {
                    model: [
                        { icon: "route", text: "While connected, internet traffic from every app on this device is routed through the tunnel." },
                        { icon: "visibility_off", text: "We do not log, inspect or sell the sites you visit or the content you send." },
                        { icon: "query_stats", text: "We do record which server a session used, when it started and ended, and how much data moved — to run capacity and stop abuse." },
                        { icon: "devices", text: "Your device model, OS and app version identify this installation so the right configuration reaches it." },
                        { icon: "power_settings_new", text: "The tunnel only runs while you have it switched on. Disconnect any time from the home screen." }
                    ]
                    Row {
                        required property var modelData
                        width: parent.width
                        spacing: 10
                        Rectangle {
                            width: 30
                            height: 30
                            radius: 15
                            antialiasing: true
                            color: AppTheme.colors.accentTint
                            MaterialIcon {
                                anchors.centerIn: parent
                                name: modelData.icon
                                size: 15
                                color: AppTheme.colors.accentText
                            }
                        }
                        BrandText {
                            width: parent.width - 40
                            anchors.verticalCenter: parent.verticalCenter
                            textStyle: AppTextStyles.bodySmall
                            wrapMode: Text.WordWrap
                            text: modelData.text
                        }
                    }
                }
            }

            TextLink {
                objectName: "readPolicyLink"
                leftPadding: 0
                text: "Read the full Privacy Policy"
                action: function() { prompt.readPolicy() }
            }

            PillButton {
                objectName: "agreeButton"
                width: parent.width
                expand: true
                label: "I agree, connect"
                variant: PillVariant.Primary
                size: PillSize.Lg
                showBadge: true
                badgeLeading: false
                ring: false
                loading: prompt.agreeing
                action: function() { prompt.agree() }
            }

            TextLink {
                objectName: "notNowLink"
                anchors.horizontalCenter: parent.horizontalCenter
                textStyle: AppTextStyles.labelLarge.withColor(AppTheme.colors.inkMuted)
                text: "Not now"
                action: function() { prompt.decline() }
            }
        }
    }
}
