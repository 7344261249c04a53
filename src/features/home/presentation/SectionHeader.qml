import QtQuick
import Quorvel.Core
import Quorvel.Widgets

// A section title of the locations list.
BrandText {
    textStyle: AppTextStyles.eyebrow
    horizontalAlignment: Text.AlignLeft
    padding: 8
}
