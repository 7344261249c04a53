// A store that cannot be opened ends start-up with one clear line and status 1, never a crash.

#include "core/store/box.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestStartupFailure : public QObject
{
    Q_OBJECT

    struct Run
    {
        // The defaults describe a run that failed. When startApp() gives up it returns them
        // unchanged, and the NormalExit check in the calling test then fails.
        int status = -1;
        QProcess::ExitStatus exit = QProcess::CrashExit;
        QString err;
    };

    Run startApp(const QString &home, const QString &path)
    {
        // Lives until the function returns, so the child has its runtime directory for the whole
        // run.
        QTemporaryDir runtime;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home);
        // An inherited value would take precedence over HOME for configuration paths and lead the
        // child out of the temporary home.
        env.remove(u"XDG_CONFIG_HOME"_s);
        env.insert(u"PATH"_s, path);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUORVEL_APP));
        if (!p.waitForFinished(20000)) {
            p.kill();
            // Waits for the killed child to be gone, so that the QProcess is not destroyed while
            // its process still runs.
            p.waitForFinished();
            return {};
        }
        return {p.exitCode(), p.exitStatus(), QString::fromUtf8(p.readAllStandardError())};
    }

private Q_SLOTS:
    void lockedByARunningClient()
    {
        QTemporaryDir home;
        // Held open until the test ends, so the store is in use by this process for as long as the
        // child tries to open it.
        auto held = Box::open(u"Quorvel"_s, home.path());
        const Run r = startApp(home.path(), qEnvironmentVariable("PATH"));
        QCOMPARE(r.exit, QProcess::NormalExit);
        QCOMPARE(r.status, 1);
        // Trimming comes first because a final newline would add an empty entry: "x\n" splits into
        // two parts, "x" into one.
        const QStringList lines = r.err.trimmed().split(u'\n');
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(u"quorvel: "_s)
                     && lines.first().contains(u"in use by another process"_s),
                 qPrintable(r.err));
    }

    void noDocumentsDirectory()
    {
        QTemporaryDir home;
        QTemporaryDir emptyBin; // no xdg-user-dir on the PATH
        const Run r = startApp(home.path(), emptyBin.path());
        QCOMPARE(r.exit, QProcess::NormalExit);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err.trimmed(), u"quorvel: Unable to get application documents directory"_s);
    }
};

QTEST_GUILESS_MAIN(TestStartupFailure)
#include "tst_startup_failure.moc"
