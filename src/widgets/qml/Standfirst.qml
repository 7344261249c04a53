import QtQuick
import Quorvel

BrandText {
    property int textAlign: Text.AlignLeft

    textStyle: AppTextStyles.bodyMedium.withColor(AppTheme.colors.inkMuted)
    horizontalAlignment: textAlign
    wrapMode: Text.WordWrap
}
