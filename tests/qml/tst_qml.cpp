// Qt Quick Test runner for the brand kit's components (tests/qml/tst_*.qml), offscreen.

#include "core/theme/app_theme.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(QuorvelPlugin)
Q_IMPORT_QML_PLUGIN(QuorvelStylePlugin)

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        AppTheme::loadFonts();
        QQuickStyle::setStyle(QStringLiteral("QuorvelStyle"));
    }
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
};

QUICK_TEST_MAIN_WITH_SETUP(quorvel_qml, Setup)
#include "tst_qml.moc"
