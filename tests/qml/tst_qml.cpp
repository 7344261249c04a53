// Qt Quick Test runner for components and pages (tests/qml/tst_*.qml), offscreen.

#include "core/services/auth/session_store.h"
#include "core/services/desktop/browser_opener.h"
#include "core/theme/app_theme.h"
#include "core/utils/wait_for.h"
#include "support/scratch_store.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(QuorvelPlugin)
Q_IMPORT_QML_PLUGIN(QuorvelStylePlugin)

// Lets a page test set up the session the router's guard reads, and see what the browser was asked to
// open (nothing reaches a real browser).
class TestSession : public QObject, public BrowserOpener
{
    Q_OBJECT
    Q_PROPERTY(QStringList openedUrls MEMBER m_opened)

public:
    TestSession() { BrowserOpener::setCurrent(this); }
    ~TestSession() override { BrowserOpener::setCurrent(nullptr); }

    bool open(const QUrl &url) override
    {
        m_opened << url.toString();
        return true;
    }
    Q_INVOKABLE void forgetOpened() { m_opened.clear(); }

    Q_INVOKABLE void signIn(bool emailVerified)
    {
        const Json user{{"id", 7}, {"email", "ada@example.test"}, {"emailVerified", emailVerified}};
        waitForTask(SessionStore::instance().saveSession(QStringLiteral("test-token"), std::nullopt, user));
    }
    Q_INVOKABLE void signOut() { waitForTask(SessionStore::instance().clear()); }

private:
    QStringList m_opened;
};

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        m_store = std::make_unique<ScratchStore>();
        AppTheme::loadFonts();
        QQuickStyle::setStyle(QStringLiteral("QuorvelStyle"));
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("testSession"), &m_session);
    }
    void cleanupTestCase() { m_store.reset(); }

private:
    std::unique_ptr<ScratchStore> m_store;
    TestSession m_session;
};

QUICK_TEST_MAIN_WITH_SETUP(quorvel_qml, Setup)
#include "tst_qml.moc"
