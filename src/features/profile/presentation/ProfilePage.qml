import QtQuick
import Quorvel.Core
import Quorvel.Widgets
import Quorvel.Features

// The profile: the header, the verification banner, and the Account, Plan, Connection, Legal, Session and
// Danger zone sections. Everything shown and done comes from ProfileScreen.
AccountScaffold {
    id: page
    pageTitle: "Profile"
    backAction: function() { profile.back() }
    refreshing: profile.refreshing
    refreshAction: function() { profile.refresh() }

    ProfileScreen { id: profile }

    ConfirmationDialog { request: profile.confirmation }

    ProfileHeader {
        screen: profile
    }

    GlassCard {
        objectName: "verificationBanner"
        visible: profile.verificationBanner
        width: parent.width
        padding: 14
        implicitHeight: banner.implicitHeight + 28
        hasFill: true
        fill: AppTheme.colors.warnTint

        Row {
            id: banner
            width: parent.width
            spacing: 12
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "mark_email_unread"
                size: 22
                color: AppTheme.colors.warn
            }
            BrandText {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 22 - confirm.width - 24
                text: "Confirm your email address — the rest of the app stays locked until you do."
                textStyle: AppTextStyles.bodyMedium.withColor(AppTheme.colors.ink)
                wrapMode: Text.WordWrap
            }
            PillButton {
                id: confirm
                objectName: "confirmEmailButton"
                anchors.verticalCenter: parent.verticalCenter
                label: "Confirm"
                size: PillSize.Sm
                showBadge: false
                action: profile.busy ? null : function() { profile.confirmEmail() }
            }
        }
    }

    ProfileSection {
        title: "Account"
        ProfileTile {
            objectName: "editProfileTile"
            icon: "person"
            title: "Edit profile"
            subtitle: "Display name and country"
            action: function() { profile.openEditProfile() }
        }
        ProfileTile {
            objectName: "changePasswordTile"
            icon: "lock_reset"
            title: "Change password"
            subtitle: "Sends a reset link to your email"
            action: profile.busy ? null : function() { profile.changePassword() }
        }
        ProfileTile {
            objectName: "devicesTile"
            icon: "devices"
            title: "My devices"
            subtitle: profile.devicesSubtitle
            action: function() { profile.openDevices() }
        }
    }

    ProfileSection {
        title: "Plan"
        PlanCard {
            objectName: "planCard"
            screen: profile
        }
    }

    ProfileSection {
        title: "Connection"
        ProfileSwitchTile {
            objectName: "allowLanTile"
            title: "Allow local network"
            subtitle: "Reach printers and shares on this network while connected. Its DNS stays blocked."
            checked: ConnectionSettings.allowLan
            onToggled: (on) => ConnectionSettings.allowLan = on
        }
        ProfileSwitchTile {
            objectName: "blockOnDropTile"
            title: "Block traffic if the VPN drops"
            subtitle: "Nothing leaves outside the tunnel until you reconnect or disconnect. Locations that carry only their own networks are never blocked."
            checked: ConnectionSettings.blockOnDrop
            onToggled: (on) => ConnectionSettings.blockOnDrop = on
        }
        ProfileSwitchTile {
            objectName: "launchAtLoginTile"
            title: "Launch at login"
            subtitle: "Start Quorvel in the tray when you log in."
            checked: ConnectionSettings.launchAtLogin
            onToggled: (on) => ConnectionSettings.launchAtLogin = on
        }
        ProfileSwitchTile {
            objectName: "connectOnLaunchTile"
            title: "Connect when Quorvel starts"
            subtitle: "Connect to your last location, or the recommended one, as soon as Quorvel starts."
            checked: ConnectionSettings.connectOnLaunch
            onToggled: (on) => ConnectionSettings.connectOnLaunch = on
        }
        ProfileSwitchTile {
            objectName: "notificationsTile"
            title: "Notifications"
            subtitle: "Tell me when the VPN connects, disconnects or drops while I am elsewhere."
            checked: ConnectionSettings.notifications
            onToggled: (on) => ConnectionSettings.notifications = on
        }
    }

    ProfileSection {
        title: "Legal"
        ProfileTile {
            objectName: "privacyTile"
            icon: "privacy_tip"
            title: "Privacy Policy"
            subtitle: "What we collect, and what we never log"
            action: function() { profile.openPrivacy() }
        }
        ProfileTile {
            objectName: "termsTile"
            icon: "gavel"
            title: "Terms & Conditions"
            subtitle: "Guidelines for app usage"
            action: function() { profile.openTerms() }
        }
    }

    ProfileSection {
        title: "Session"
        ProfileTile {
            objectName: "signOutTile"
            icon: "logout"
            title: "Sign out"
            subtitle: "Ends the session on this device only"
            chevron: false
            action: profile.busy ? null : function() { profile.signOut() }
        }
        ProfileTile {
            objectName: "signOutEverywhereTile"
            icon: "devices_other"
            title: "Sign out everywhere"
            subtitle: "Ends the session on every device"
            chevron: false
            action: profile.busy ? null : function() { profile.signOutEverywhere() }
        }
    }

    ProfileSection {
        title: "Danger zone"
        ProfileTile {
            objectName: "deleteAccountTile"
            icon: "delete_forever"
            title: "Delete account"
            subtitle: "Permanently removes your account and its data"
            danger: true
            action: function() { profile.openDeleteAccount() }
        }
    }
}
