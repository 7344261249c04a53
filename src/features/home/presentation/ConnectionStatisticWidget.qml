import QtQuick
import Quorvel.Widgets

// One live figure: a stat tile with its label, value and icon.
StatTile {}
