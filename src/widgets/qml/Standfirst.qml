import QtQuick
import Quorvel.Core
import Quorvel.Widgets

BrandText {
    property int textAlign: Text.AlignLeft

    textStyle: AppTextStyles.bodyMedium.withColor(AppTheme.colors.inkMuted)
    horizontalAlignment: textAlign
    wrapMode: Text.WordWrap
}
