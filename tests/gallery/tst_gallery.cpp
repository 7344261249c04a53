// Renders every brand component and painter, and every page, in both themes and in their states, to
// PNG files under <build>/gallery/ so a person can look at them. Checks only that every scene loads and
// renders (pages: that the state asked for is the one shown). Under Qt Quick's software renderer the
// pictures go to <build>/gallery/, under the OpenGL renderer (tst_gallery_gl, on Xvfb) to
// <build>/gallery/gl/, so the two can be compared side by side.

#include "app/router/app_router.h"
#include "app/init_service_locator.h"
#include "core/registry/service_locator.h"
#include "core/store/session_store.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/services/desktop/desktop_settings.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_cubit.h"
#include "core/utils/wait_for.h"
#include "features/auth/presentation/login_form.h"
#include "features/auth/presentation/register_form.h"
#include "features/auth/presentation/verify_email_form.h"
#include "support/panel_fixture.h"

#include <QQmlContext>

#include <QDir>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

using namespace Qt::StringLiterals;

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
        // Pages talk to a fake panel that never answers sign-in in time, so a busy state holds still.
        initServiceLocator();
        m_fixture = std::make_unique<PanelFixture>();
        for (const char *path : {"/api/v1/auth/login", "/api/v1/auth/register", "/api/v1/auth/email/verify"})
            m_fixture->panel().on(u"POST"_s, QString::fromLatin1(path), FakeReply::json(400, Json{{"message", "That did not work."}}).after(4000));
    }

    void cleanupTestCase() { m_fixture.reset(); }

    void pages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("state"); // idle, error, busy
        QTest::addColumn<QByteArray>("config");
        const QVariantMap none;
        const QByteArray open("{\"maintenance\":{\"enabled\":false},\"update\":{\"required\":false}}");
        auto row = [&](const char *name, const char *page, QVariantMap properties, const char *state, QByteArray config) {
            for (bool dark : {true, false})
                QTest::addRow("%s-%s", name, dark ? "dark" : "light")
                    << QString::fromLatin1(page) << properties << QString::fromLatin1(state) << config;
        };
        row("splash", "SplashPage", none, "idle", open);
        row("onboarding", "OnboardingPage", none, "idle", open);
        row("blocked-maintenance", "BlockedPage", {}, "idle",
            "{\"maintenance\":{\"enabled\":true,\"message\":\"We are upgrading the network. Back within the hour.\"}}");
        row("blocked-update", "BlockedPage", {{u"query"_s, QVariantMap{{u"type"_s, u"update"_s}}}}, "idle",
            "{\"update\":{\"required\":true,\"storeUrl\":\"https://example.test/get\"}}");
        row("blocked-update-no-store", "BlockedPage", {{u"query"_s, QVariantMap{{u"type"_s, u"update"_s}}}}, "idle",
            "{\"update\":{\"required\":true}}");
        row("not-found", "ErrorPage", {{u"uri"_s, u"/no/such/page?from=gallery"_s}}, "idle", open);
        row("webview", "WebViewPage", {{u"query"_s, QVariantMap{{u"title"_s, u"Privacy policy"_s}}}}, "idle", open);
        row("placeholder", "PlaceholderPage", {{u"title"_s, u"Profile"_s}}, "idle", open);
        row("login", "LoginPage", none, "idle", open);
        row("login-error", "LoginPage", none, "error", open);
        row("login-busy", "LoginPage", none, "busy", open);
        row("register", "RegisterPage", none, "idle", open);
        row("register-error", "RegisterPage", none, "error", open);
        row("register-busy", "RegisterPage", none, "busy", open);
        row("verify-email", "VerifyEmailPage", none, "idle", open);
        row("verify-email-error", "VerifyEmailPage", none, "error", open);
        row("verify-email-busy", "VerifyEmailPage", none, "busy", open);
    }

    void pages()
    {
        QFETCH(QString, page);
        QFETCH(QVariantMap, properties);
        QFETCH(QString, state);
        QFETCH(QByteArray, config);
        const bool dark = QString::fromLatin1(QTest::currentDataTag()).endsWith(u"-dark"_s);
        applyTheme(dark);
        m_fixture->panel().on(u"GET"_s, u"/api/v1/bootstrap"_s, FakeReply::json(200, Json::parse(config.toStdString())));
        waitForTask(BootstrapService::instance().refresh());
        if (page == u"VerifyEmailPage"_s)
            waitForTask(SessionStore::instance().saveSession(u"tok"_s, std::nullopt,
                                                             Json{{"email", "ada@example.com"}, {"emailVerified", false}}));

        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        const QVariantMap galleryPage{{u"url"_s, u"qrc:/qt/qml/Quorvel/%1.qml"_s.arg(page)}, {u"properties"_s, properties}};
        view.rootContext()->setContextProperty(u"galleryPage"_s, galleryPage);
        view.setSource(QUrl::fromLocalFile(QStringLiteral(QUORVEL_GALLERY_DIR "/Page.qml")));
        for (const QQmlError &error : view.errors())
            qWarning() << error.toString();
        QCOMPARE(view.status(), QQuickView::Ready);
        view.resize(1040, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        if (state != u"idle"_s)
            QVERIFY(enterState(view.rootObject(), state));
        QTest::qWait(350);

        const QImage image = view.grabWindow();
        QVERIFY(!image.isNull());
        const QString path = outputDir() + u"/page-"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s;
        QVERIFY(image.save(path));
        qInfo("gallery: %s", qPrintable(path));
        waitForTask(SessionStore::instance().clear());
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
        applyTheme(dark);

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
    static QString outputDir()
    {
        const bool software = QQuickWindow::graphicsApi() == QSGRendererInterface::Software
                              || qEnvironmentVariable("QT_QUICK_BACKEND") == u"software"_s;
        return QStringLiteral(QUORVEL_GALLERY_OUTPUT) + (software ? QString() : u"/gl"_s);
    }

    // The mode and the colours together, as the running client has them: the rail's theme item reads
    // the mode, everything else the colours.
    static void applyTheme(bool dark)
    {
        if (dark)
            ThemeCubit::instance().setDark();
        else
            ThemeCubit::instance().setLight();
        AppTheme::instance().setColorsNow(dark ? ThemeColors::dark() : ThemeColors::light());
    }

    // Puts a sign-in page's form into `state` the way a user would: an error from a refused submit
    // (blank fields), busy from a submit the panel is slow to answer.
    static bool enterState(QObject *root, const QString &state)
    {
        const bool busy = state == u"busy"_s;
        if (auto *form = root->findChild<LoginForm *>()) {
            if (busy) {
                form->setProperty("email", u"ada@example.com"_s);
                form->setProperty("password", u"password1"_s);
            }
            form->submit();
            return busy ? form->signingIn() : !form->error().isEmpty();
        }
        if (auto *form = root->findChild<RegisterForm *>()) {
            if (busy) {
                form->setProperty("email", u"ada@example.com"_s);
                form->setProperty("password", u"password1"_s);
            }
            form->submit();
            return busy ? form->creating() : !form->error().isEmpty();
        }
        if (auto *form = root->findChild<VerifyEmailForm *>()) {
            form->setCode(busy ? u"123456"_s : u"12"_s);
            form->confirm();
            return busy ? form->verifying() : !form->error().isEmpty();
        }
        return false;
    }

    std::unique_ptr<PanelFixture> m_fixture;
};

QTEST_MAIN(GalleryTest)
#include "tst_gallery.moc"
