// Quitting from the tray while start-up still waits for a panel that does not answer ends the process
// at once: no window, exit status 0, and the store free for the next start with what start-up wrote.

#include "core/constants/store_keys.h"
#include "core/store/box.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestStartupQuit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quitDuringStartUpEndsTheProcess()
    {
        QTemporaryDir home;
        QTemporaryDir runtime;
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        env.remove(u"XDG_CONFIG_HOME"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        probe.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        probe.start(QStringLiteral(QUORVEL_QUIT_PROBE));
        // The panel would answer after 120 s and the client gives up after 30 s: ending within 20 s
        // means the quit ended start-up.
        const bool ended = probe.waitForFinished(20000);
        if (!ended) {
            probe.kill();
            probe.waitForFinished();
        }
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        const QString err = QString::fromUtf8(probe.readAllStandardError());
        QVERIFY2(ended, qPrintable(u"still running after 20 s\n"_s + out + err));
        QVERIFY2(out.contains(u"probe: quit chosen while start-up waits for the panel"_s),
                 qPrintable(out + err));
        QVERIFY2(!out.contains(u"probe: window shown"_s), qPrintable(out));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QVERIFY2(probe.exitCode() == 0, qPrintable(err));
        qInfo("ended %lld ms after its start", clock.elapsed());

        // The lock went with the process, and what start-up had written stayed.
        auto box = Box::open(u"Quorvel"_s, home.path());
        const StoreValue *installation = box->get(QString::fromLatin1(StoreKeys::InstallationId));
        QVERIFY(installation && installation->text() && !installation->text()->isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStartupQuit)
#include "tst_startup_quit.moc"
