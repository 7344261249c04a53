// The keyring at start-up, through the real start-up sequence (the probe links src/main.cpp) in a private
// D-Bus session whose keyring takes every call and never answers, as one does while its own unlock
// dialog waits for the user: the window still shows the splash at once, and the token waits there; a
// signed-out start never asks the keyring anything.

#include "core/constants/store_keys.h"
#include "core/store/box.h"
#include "core/utils/wait_for.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestStartupKeyring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyringThatNeverAnswers_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("expect");
        QTest::newRow("signed in: the splash shows while the token waits") << true << u"waits"_s;
        QTest::newRow("signed out: the keyring is not asked") << false << u"untouched"_s;
    }
    void keyringThatNeverAnswers()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, expect);
        const QString dbusRunSession = QStandardPaths::findExecutable(u"dbus-run-session"_s);
        if (dbusRunSession.isEmpty())
            QSKIP("needs dbus-run-session for a private session bus");

        QTemporaryDir home;
        QTemporaryDir runtime;
        QVERIFY(home.isValid() && runtime.isValid());
        {
            // The store as an earlier run left it: onboarded, and signed in or not. A signed-in store
            // holds no token: that lives in the keyring.
            auto box = Box::open(u"Quorvel"_s, home.path());
            waitForTask(box->put(QString::fromLatin1(StoreKeys::Onboard), true));
            if (signedIn) {
                waitForTask(box->put(QString::fromLatin1(StoreKeys::TokenExpiresAt), StoreValue()));
                waitForTask(box->put(QString::fromLatin1(StoreKeys::AuthUser),
                                     u"{\"email\":\"a@b.c\",\"emailVerified\":true}"_s));
                waitForTask(box->put(QString::fromLatin1(StoreKeys::DeviceId), u"device-1"_s));
            }
            box->close();
        }

        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.remove(u"XDG_CONFIG_HOME"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"QUORVEL_PROBE_EXPECT"_s, expect);
        probe.setProcessEnvironment(env);
        probe.start(dbusRunSession, {u"--"_s, QStringLiteral(QUORVEL_KEYRING_PROBE)});
        // The probe ends itself within 60 s; this only keeps a hung probe from hanging the test.
        const bool ended = probe.waitForFinished(90000);
        if (!ended) {
            probe.kill();
            probe.waitForFinished();
        }
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        const QString err = QString::fromUtf8(probe.readAllStandardError());
        QVERIFY2(ended, qPrintable(u"the probe did not end\n"_s + out + err));
        QVERIFY2(out.contains(u"probe: passed"_s), qPrintable(out + err));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStartupKeyring)
#include "tst_startup_keyring.moc"
