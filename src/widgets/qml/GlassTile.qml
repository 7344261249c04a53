import QtQuick
import Quorvel.Core
import Quorvel.Widgets

GlassCard {
    radius: AppTheme.radiusTile
    highlighted: false
}
