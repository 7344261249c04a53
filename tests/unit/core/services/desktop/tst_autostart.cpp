// Launch at login: the XDG autostart entry, written where the desktop looks for it, valid for the desktop's
// own validator, and starting the client in the background.

#include "core/services/desktop/autostart.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The slots share one temporary directory for the life of the test object, so an entry left by one
// would be seen by the next. The first test expects to start with none, which holds because
// cleanup() removes the entry after each slot.
class TestAutostart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

private Q_SLOTS:
    // Runs before each test function and points the configuration root at the temporary directory,
    // so that switching autostart on never touches the real login session.
    void init() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path())); }
    void cleanup()
    {
        // The entry must go while the variable still names the temporary directory. With the two
        // lines swapped, the removal would aim at the user's own autostart folder.
        Autostart::setEnabled(false);
        qunsetenv("XDG_CONFIG_HOME");
    }

    void writesAValidEntryAndRemovesIt()
    {
        const QString path = m_config.filePath(u"autostart/com.kestrune.quorvel.desktop"_s);
        QCOMPARE(Autostart::entryPath(), path);
        QVERIFY(!Autostart::enabled());
        QCOMPARE(Autostart::setEnabled(true), QString());
        QVERIFY(Autostart::enabled());

        QFile entry(path);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        entry.close();
        // The second alternative accepts a quoted program, since the path of the test binary
        // depends on where it was built and may hold characters that need quotes. The exact
        // quoting is checked by the data-driven test below.
        QVERIFY2(text.contains("\nExec=" + QFile::encodeName(Autostart::program()) + " --background\n")
                     || text.contains("\nExec=\""),
                 text.constData());
        const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
        if (!validator.isEmpty()) {
            QProcess validate;
            validate.start(validator, {path});
            QVERIFY(validate.waitForFinished(10000));
            QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
        } else {
            qWarning("desktop-file-validate is not installed; the entry was not validated");
        }

        QCOMPARE(Autostart::setEnabled(false), QString());
        QVERIFY(!QFile::exists(path));
        // Switching off when no file exists counts as success too: the result is again the empty
        // string.
        QCOMPARE(Autostart::setEnabled(false), QString());
    }

    void execQuotesAPathAsDesktopEntriesDo_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("exec");
        QTest::newRow("on the search path") << u"quorvel"_s << QByteArray("Exec=quorvel --background\n");
        QTest::newRow("a build folder")
            << u"/home/ada/quorvel/build/src/quorvel"_s
            << QByteArray("Exec=/home/ada/quorvel/build/src/quorvel --background\n");
        // The C++ literal hides one level of escaping: the line expected in the file is
        // Exec="/home/ada/My \$rc/quorvel" --background, with the option outside the quotes.
        QTest::newRow("spaces and a dollar")
            << u"/home/ada/My $rc/quorvel"_s
            << QByteArray("Exec=\"/home/ada/My \\$rc/quorvel\" --background\n");
    }
    void execQuotesAPathAsDesktopEntriesDo()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, exec);
        QVERIFY2(Autostart::entry(program).contains(exec), Autostart::entry(program).constData());
    }

    void anEntryTurnedOffByHandIsOff()
    {
        QCOMPARE(Autostart::setEnabled(true), QString());
        QFile entry(Autostart::entryPath());
        QVERIFY(entry.open(QIODevice::Append));
        // The file stays in place and only gains a key, so enabled() has to read the contents;
        // finding the file is not enough.
        entry.write("Hidden=true\n");
        entry.close();
        QVERIFY(!Autostart::enabled());
    }
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
