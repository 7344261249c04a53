// The real process runner: standard input, output, error and exit status of actual child processes.

#include "core/services/vpn/system_process_runner.h"
#include "core/utils/wait_for.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Runs real child processes through one shared runner and compares their exit status and output
// streams with exact values. waitForTask drives each task to its end, so a slot reads a finished
// result. A nonzero exit is an ordinary result of run but a ProcessError from runCommandLine; a
// program that cannot be started is a ProcessError from run as well.
class TestSystemProcessRunner : public QObject
{
    Q_OBJECT

    SystemProcessRunner m_runner;

private Q_SLOTS:
    void runsWithInputAndCollectsEverything()
    {
        // The script uses the three streams at once: cat copies the input to standard output, echo
        // writes to standard error, and 3 is a status neither command gives by itself.
        const QStringList script{u"-c"_s, u"cat; echo oops >&2; exit 3"_s};
        const ProcessOutput output = waitForTask(m_runner.run(u"sh"_s, script, "[Interface]\n"));
        QCOMPARE(output.exitStatus, 3);
        QCOMPARE(output.standardOutput, QByteArray("[Interface]\n"));
        QCOMPARE(output.standardError, QByteArray("oops\n"));
    }

    void closesStandardInputWithoutInput()
    {
        // `cat` would wait forever on an open standard input.
        const ProcessOutput output = waitForTask(m_runner.run(u"cat"_s, {}));
        QCOMPARE(output.exitStatus, 0);
        QVERIFY(output.standardOutput.isEmpty());
    }

    void missingProgramIsAnError()
    {
        QVERIFY_THROWS_EXCEPTION(ProcessError,
                                 waitForTask(m_runner.run(u"/nonexistent/quorvel-no-such-tool"_s, {})));
    }

    void commandLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message"); // empty: succeeds
        QTest::newRow("success, quoted word") << u"sh -c \"exit 0\""_s << QString();
        // The spaces around the text show that the reason is trimmed before it becomes the
        // message.
        QTest::newRow("failure with a reason") << u"sh -c \"echo '  not up ' >&2; exit 1\""_s << u"not up"_s;
        // With nothing on standard error, the message is built from the quoted command line and
        // the status.
        QTest::newRow("silent failure")
            << u"sh -c \"exit 4\""_s << u"\"sh -c \"exit 4\"\" exited with status 4"_s;
    }
    void commandLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, message);
        try {
            waitForTask(m_runner.runCommandLine(line));
            // Reached only when nothing was thrown, so a row that expects a reason fails here.
            QVERIFY(message.isEmpty());
        } catch (const ProcessError &e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(e.executable(), u"sh"_s);
        }
    }
};

QTEST_GUILESS_MAIN(TestSystemProcessRunner)
#include "tst_system_process_runner.moc"
