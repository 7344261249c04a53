// Renders every brand component and painter, in both themes and in their states, to PNG files under
// <build>/gallery/ so a person can look at them. Checks only that every scene loads and renders.

#include "core/services/desktop/desktop_settings.h"
#include "core/theme/app_theme.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuorvelPlugin)
Q_IMPORT_QML_PLUGIN(QuorvelStylePlugin)

class GalleryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AppTheme::loadFonts();
        QQuickStyle::setStyle(QStringLiteral("QuorvelStyle"));
        // Loops stand still so the pictures are the same on every run.
        DesktopSettings::instance().setAnimationsEnabled(false);
        QVERIFY(QDir().mkpath(outputDir()));
    }

    void render_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<bool>("dark");
        for (const char *scene : {"Components", "Frame", "Controls", "Toasts"}) {
            QTest::addRow("%s-dark", scene) << QString::fromLatin1(scene) << true;
            QTest::addRow("%s-light", scene) << QString::fromLatin1(scene) << false;
        }
    }

    void render()
    {
        QFETCH(QString, scene);
        QFETCH(bool, dark);
        AppTheme::instance().setColorsNow(dark ? ThemeColors::dark() : ThemeColors::light());

        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setSource(QUrl::fromLocalFile(QStringLiteral(QUORVEL_GALLERY_DIR "/") + scene + QStringLiteral(".qml")));
        for (const QQmlError &error : view.errors())
            qWarning() << error.toString();
        QCOMPARE(view.status(), QQuickView::Ready);
        view.resize(view.rootObject()->size().toSize());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(50);

        const QImage image = view.grabWindow();
        QVERIFY(!image.isNull());
        const QString path = outputDir() + QLatin1Char('/') + scene.toLower() + (dark ? QLatin1String("-dark.png") : QLatin1String("-light.png"));
        QVERIFY(image.save(path));
        qInfo("gallery: %s", qPrintable(path));
    }

private:
    static QString outputDir() { return QStringLiteral(QUORVEL_GALLERY_OUTPUT); }
};

QTEST_MAIN(GalleryTest)
#include "tst_gallery.moc"
