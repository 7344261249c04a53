import QtQuick
import Quorvel

GlassCard {
    radius: AppTheme.radiusTile
    highlighted: false
}
