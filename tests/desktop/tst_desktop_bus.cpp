// The client on the desktop's session bus, end to end in a private D-Bus session: the real start-up
// sequence (the probe links src/main.cpp) over a fake panel and a stand-in tunnel, driven by the real
// `quorvel` command line. Covers the command line against a client that is not running, started in the
// background as the autostart entry starts it, status/locations/connect/disconnect with --json, unknown,
// ambiguous and premium locations, the notifications a connect and a disconnect send, and a second start
// that raises the first window and exits.

#include "core/constants/store_keys.h"
#include "core/store/box.h"
#include "core/utils/wait_for.h"

#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

/// The desktop's notification service, as far as the client uses it.
class NotificationRecorder : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // In order of arrival and never reset here, so a test that compares the whole list has to
    // clear it first.
    QStringList summaries;

public Q_SLOTS:
    // The parameter types make up the D-Bus signature a caller's message is matched against, so
    // the unused ones must stay. The id returned is the count after appending: 1 for the first
    // notification, and never 0, which the notification protocol reserves for "replaces nothing".
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &,
                const QStringList &, const QVariantMap &, int)
    {
        summaries.append(summary);
        return uint(summaries.size());
    }
};

// What one command line left behind. A `status` of -1 means it did not start, ran out of time or
// crashed, and so cannot be mistaken for an exit code the tests expect.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

} // namespace

class TestDesktopBus : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QProcess m_client;
    QString m_clientOutput;
    NotificationRecorder m_notifications;

    QProcessEnvironment environment() const
    {
        // Starts from this process's environment because the session bus address is in it: the
        // client, the command line and the recorder must all meet on the same bus.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, m_home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u".config"_s));
        // Shared by the background client and every later command, but separate from the desktop
        // session's own runtime directory.
        env.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        return env;
    }

    /// Runs the command line, keeping the event loop turning (the client's notifications reach this
    /// process meanwhile).
    Run quorvel(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(QUORVEL_APP), arguments);
        Run run;
        if (!process.waitForStarted(10000))
            return run;
        // QProcess::waitForFinished would block this thread, and a Notify call arriving during the
        // command would then go unanswered until it ended.
        if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 45000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        // After a crash exitCode() is not meaningful, so it is replaced by -1.
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // Output that is not JSON gives a null document, whose object and array are empty, so the
    // caller's comparisons fail instead of crashing.
    static QJsonDocument json(const Run &run) { return QJsonDocument::fromJson(run.out.toUtf8()); }

    // Reading drains the process's buffer, so the output is gathered in `m_clientOutput`; a line
    // split over two reads is still found. The answer covers the whole run: once a line has been
    // seen, it stays true.
    bool clientSaid(const QString &line)
    {
        m_clientOutput += QString::fromUtf8(m_client.readAllStandardOutput());
        return m_clientOutput.contains(line);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("needs a session bus (run inside dbus-run-session)");
        QVERIFY(m_home.isValid() && m_runtime.isValid());
        // The object is registered before the name, so whoever sees the service appear can already
        // call Notify on it.
        QVERIFY(bus.registerObject(u"/org/freedesktop/Notifications"_s, &m_notifications,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(u"org.freedesktop.Notifications"_s));

        // Signed in, onboarded, the disclosure accepted in an earlier run.
        auto box = Box::open(u"Quorvel"_s, m_home.path());
        // Each write is waited for and the box closed before any process is started on this home,
        // since the client reads the store from a process of its own.
        waitForTask(box->put(QString::fromLatin1(StoreKeys::Onboard), true));
        waitForTask(box->put(QString::fromLatin1(StoreKeys::ApiToken), u"probe-session"_s));
        waitForTask(box->put(QString::fromLatin1(StoreKeys::AuthUser),
                             u"{\"id\":7,\"email\":\"ada@example.test\",\"emailVerified\":true}"_s));
        waitForTask(box->put(QString::fromLatin1(StoreKeys::DeviceId), u"device-1"_s));
        waitForTask(box->put(QString::fromLatin1(StoreKeys::VpnDisclosureAccepted), true));
        box->close();
    }

    // Also runs when the set-up skipped or a test failed; a client that was never started is
    // NotRunning and is left alone. SIGTERM gets ten seconds before the kill.
    void cleanupTestCase()
    {
        if (m_client.state() != QProcess::NotRunning) {
            m_client.terminate();
            if (!m_client.waitForFinished(10000)) {
                m_client.kill();
                m_client.waitForFinished();
            }
        }
    }

    // Has to stay ahead of startsInTheBackgroundWithoutAWindow: Qt Test runs the slots in the
    // order they are declared, and from there on a client is running. Exit code 3 means no client,
    // 2 a bad command line.
    void commandsNeedARunningClient()
    {
        for (const QString &command : {u"status"_s, u"disconnect"_s, u"locations"_s}) {
            const Run run = quorvel({command});
            QCOMPARE(run.status, 3);
            QCOMPARE(run.err.trimmed(), u"Quorvel is not running."_s);
        }
        QCOMPARE(quorvel({u"--help"_s}).status, 0);
        QCOMPARE(quorvel({u"status"_s, u"--bogus"_s}).status, 2);
    }

    void startsInTheBackgroundWithoutAWindow()
    {
        // As the autostart entry starts it. Offscreen there is no tray, so the window waits minimised.
        m_client.setProcessEnvironment(environment());
        // Standard error goes straight to the test's own, while standard output stays readable for
        // `clientSaid`.
        m_client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_client.start(QStringLiteral(QUORVEL_CONTROL_PROBE), {u"--background"_s});
        QVERIFY(m_client.waitForStarted(10000));
        // The macro evaluates its expression again on each try, so every attempt runs a new
        // `status` command until the client answers. The client then stays up for the tests that
        // follow.
        QTRY_VERIFY_WITH_TIMEOUT(quorvel({u"status"_s}).status == 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(clientSaid(u"probe: window minimised"_s), 20000);
        QVERIFY(!clientSaid(u"probe: window shown"_s));
    }

    void statusAndLocationsForScripts()
    {
        const Run status = quorvel({u"status"_s, u"--json"_s});
        QCOMPARE(status.status, 0);
        const QJsonObject object = json(status).object();
        QCOMPARE(object.value(u"stage"_s).toString(), u"disconnected"_s);
        // Only the presence of these keys is checked while disconnected; connectsAndDisconnects
        // compares the values of location and address.
        QVERIFY(object.contains(u"location"_s) && object.contains(u"since"_s)
                && object.contains(u"address"_s));

        const Run locations = quorvel({u"locations"_s, u"--json"_s});
        QCOMPARE(locations.status, 0);
        const QJsonArray rows = json(locations).array();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(2).toObject().value(u"id"_s).toString(), u"jp-tyo"_s);
        QCOMPARE(rows.at(2).toObject().value(u"locked"_s).toBool(), true);
        QVERIFY(quorvel({u"locations"_s}).out.contains(u"(premium)"_s));
    }

    // Exit code 2 is for a name that does not settle on one location, 4 for one that does but is
    // locked: "Tokyo" is found, yet refused as premium. "germany" fits several, while "FRANKFURT"
    // in connectsAndDisconnects fits one.
    void connectRefusesWhatTheWindowWould_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown: lists every location") << u"atlantis"_s << 2 << u"jp-tyo"_s;
        QTest::newRow("ambiguous: lists the candidates") << u"germany"_s << 2 << u"de-ber"_s;
        QTest::newRow("premium") << u"Tokyo"_s << 4 << u"premium location"_s;
    }
    void connectRefusesWhatTheWindowWould()
    {
        QFETCH(QString, location);
        QFETCH(int, status);
        QFETCH(QString, says);
        const Run run = quorvel({u"connect"_s, location});
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
    }

    void connectsAndDisconnects()
    {
        // The list is compared as a whole below, so a notification from an earlier test would fail
        // it.
        m_notifications.summaries.clear();
        // The capitals show that a location's name is matched without regard to case.
        const Run connect = quorvel({u"connect"_s, u"FRANKFURT"_s});
        QCOMPARE(connect.status, 0);
        QCOMPARE(connect.out.trimmed(), u"Connected to Frankfurt, Germany."_s);
        const QJsonObject status = json(quorvel({u"status"_s, u"--json"_s})).object();
        QCOMPARE(status.value(u"stage"_s).toString(), u"connected"_s);
        QCOMPARE(status.value(u"location"_s).toString(), u"Frankfurt, Germany"_s);
        QCOMPARE(status.value(u"address"_s).toString(), u"198.51.100.7"_s);
        // The notification travels to this process separately from the command's exit, so it may
        // arrive after `quorvel` has returned.
        QTRY_COMPARE(m_notifications.summaries, QStringList{u"Connected to Frankfurt, Germany"_s});

        const Run disconnect = quorvel({u"disconnect"_s, u"--json"_s});
        QCOMPARE(disconnect.status, 0);
        QCOMPARE(json(disconnect).object().value(u"stage"_s).toString(), u"disconnected"_s);
        // Comparing the full list also catches a repeated or additional notification, not just a
        // missing one.
        QTRY_COMPARE(m_notifications.summaries,
                     (QStringList{u"Connected to Frankfurt, Germany"_s, u"Disconnected"_s}));
    }

    void aSecondStartRaisesTheFirst()
    {
        QProcess second;
        second.setProcessEnvironment(environment());
        // Without a verb this is a plain start of the application, in the same environment as the
        // running client so that it can find it.
        second.start(QStringLiteral(QUORVEL_APP), {});
        QVERIFY(second.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // Proves something only because no earlier step showed the window: `clientSaid` would also
        // find an older line.
        QTRY_VERIFY_WITH_TIMEOUT(clientSaid(u"probe: window shown"_s), 10000);
        QCOMPARE(m_client.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestDesktopBus)
#include "tst_desktop_bus.moc"
