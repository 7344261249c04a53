#pragma once

// The static QML modules of every layer and the restyled controls. Include it once per program, in the
// file that holds main(): each line defines the symbol that keeps its module's plugin in the link.

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuorvelCorePlugin)
Q_IMPORT_QML_PLUGIN(QuorvelWidgetsPlugin)
Q_IMPORT_QML_PLUGIN(QuorvelFeaturesPlugin)
Q_IMPORT_QML_PLUGIN(QuorvelAppPlugin)
Q_IMPORT_QML_PLUGIN(QuorvelStylePlugin)
