import QtQuick
import Quorvel

// One live figure: a stat tile with its label, value and icon.
StatTile {}
