import QtQuick
import Quorvel

// A section title of the locations list.
BrandText {
    textStyle: AppTextStyles.eyebrow
    horizontalAlignment: Text.AlignLeft
    padding: 8
}
