import QtQuick
import QtQuick.Templates as T
import Quorvel.Core
import Quorvel.Widgets

// Alternate surface (dark) or surface (light), corners of 20 with a hairline border; the title in the
// title-large style.
T.Dialog {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    padding: 24
    topPadding: 16

    background: Rectangle {
        radius: 20
        color: AppTheme.dark ? AppTheme.colors.surfaceAlt : AppTheme.colors.surface
        border.width: 1
        border.color: AppTheme.colors.hairline
    }

    header: BrandText {
        text: control.title
        visible: control.title
        textStyle: AppTextStyles.titleLarge
        elide: Text.ElideRight
        padding: 24
        bottomPadding: 0
    }

    T.Overlay.modal: Rectangle { color: AppTheme.alpha("black", 0.6) }
    T.Overlay.modeless: Rectangle { color: AppTheme.alpha("black", 0.3) }
}
