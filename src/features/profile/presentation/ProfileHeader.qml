import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// The top of the profile: the round avatar (picture or initials, with a premium badge for premium
// tiers), the name, the email with its verified or warning icon, and the chips. All from `screen`.
Column {
    id: header
    property var screen

    width: parent ? parent.width : 400
    spacing: 10

    Item {
        objectName: "avatar"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 84
        height: 84 + (header.screen.premiumBadge ? 10 : 0)

        Rectangle {
            width: 84
            height: 84
            radius: 42
            antialiasing: true
            color: AppTheme.colors.accentTint
            border.width: 1
            border.color: AppTheme.colors.accentBorder

            BrandText {
                objectName: "initials"
                anchors.centerIn: parent
                visible: !picture.loaded
                text: header.screen.initials
                textStyle: AppTextStyles.headlineSmall.withColor(AppTheme.colors.accentText)
            }
            // The picture, cut to the circle; the initials stay until it has loaded.
            Canvas {
                id: picture
                objectName: "avatarPicture"
                property string url: header.screen.avatarUrl
                property bool loaded: false
                anchors.fill: parent
                visible: loaded
                onUrlChanged: {
                    loaded = false
                    if (url !== "")
                        loadImage(url)
                    requestPaint()
                }
                onImageLoaded: {
                    loaded = url !== "" && isImageLoaded(url)
                    requestPaint()
                }
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    if (!loaded)
                        return
                    ctx.beginPath()
                    ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI)
                    ctx.clip()
                    ctx.drawImage(url, 0, 0, width, height)
                }
                Component.onCompleted: if (url !== "") loadImage(url)
            }
        }
        IconBadge {
            objectName: "premiumBadge"
            visible: header.screen.premiumBadge
            anchors.horizontalCenter: parent.horizontalCenter
            y: 84 - height / 2 - 2
            size: 26
            ring: true
            icon: "workspace_premium"
        }
    }

    BrandText {
        objectName: "displayName"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: header.screen.displayName
        textStyle: AppTextStyles.titleLarge
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6
        BrandText {
            objectName: "emailLine"
            anchors.verticalCenter: parent.verticalCenter
            text: header.screen.emailLine
            textStyle: AppTextStyles.bodyMedium
        }
        MaterialIcon {
            objectName: "emailIcon"
            anchors.verticalCenter: parent.verticalCenter
            name: header.screen.emailVerified ? "verified" : "warning_amber"
            size: 16
            color: header.screen.emailVerified ? AppTheme.colors.accentText : AppTheme.colors.warn
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        BrandChip {
            objectName: "tierChip"
            label: header.screen.tierLabel
            tone: header.screen.premiumBadge ? ChipTone.Solid : ChipTone.Neutral
            icon: header.screen.premiumBadge ? "workspace_premium" : ""
        }
        BrandChip {
            objectName: "sinceChip"
            visible: header.screen.sinceLabel !== ""
            label: header.screen.sinceLabel
            tone: ChipTone.Neutral
        }
    }
}
