// The Linux statistics provider over /proc fixtures: which interfaces count, the CPU share between two
// readings, and null where the files are missing or unreadable.

#include "core/services/vpn/linux_device_stats.h"
#include "core/utils/method_channel.h"
#include "core/utils/wait_for.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Writes small copies of the kernel's net/dev and stat files into a temporary folder, points
// LinuxDeviceStats at it and compares the JSON it returns. Network counters are summed over the
// interfaces that count, CPU use is worked out from the difference between two readings, and input
// that cannot be used gives a JSON null. The last case leaves the fixtures and asks the real /proc
// through the method channel, where just types and ranges can be checked.
const QByteArray NetDev = "Inter-|   Receive                                                |  Transmit\n"
                          " face |bytes    packets errs drop fifo frame compressed multicast|bytes    "
                          "packets errs drop fifo colls carrier compressed\n"
                          "    lo:  900000    100    0    0    0     0          0         0   900000     100 "
                          "   0    0    0     0       0          0\n"
                          "  eth0: 1000       10    0    0    0     0          0         0     2000      20  "
                          "  0    0    0     0       0          0\n"
                          "wlp2s0: 300        3    0    0    0     0          0         0      400       4   "
                          " 0    0    0     0       0          0\n"
                          "quorvel: 777777    7    0    0    0     0          0         0   888888       8   "
                          " 0    0    0     0       0          0\n";

// Creates missing parent folders, needed for net/dev, and truncates, so a test can replace a file
// between two readings.
void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

class TestLinuxDeviceStats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void networkSkipsLoopbackAndTheTunnel()
    {
        QTemporaryDir proc;
        write(proc.filePath(QStringLiteral("net/dev")), NetDev);
        LinuxDeviceStats stats(proc.path());
        // eth0 and wlp2s0 add up to 1000 + 300 received and 2000 + 400 sent; counting lo or
        // quorvel as well would give far larger sums. Comparing the dumps does not depend on the
        // order of the keys, since the library sorts them.
        QCOMPARE(stats.readNetwork().dump(), Json({{"rxBytes", 1300}, {"txBytes", 2400}}).dump());
    }

    void cpuShareBetweenReadings()
    {
        QTemporaryDir proc;
        const QString stat = proc.filePath(QStringLiteral("stat"));
        // The per-core line and the intr line follow the total and must not be mixed into it.
        write(stat, "cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 1 2 3 4 5 6 7 8 0 0\nintr 1\n");
        // The last argument is the pause between the two readings of a first call, kept short for
        // the test.
        LinuxDeviceStats stats(proc.path(), QStringLiteral("quorvel"), 20ms);
        // The first call reads twice; the files did not move in between.
        QCOMPARE(waitForTask(stats.readCpu()).dump(), Json({{"percent", 0.0}, {"scope", "device"}}).dump());
        // 300 more jiffies busy (user + system), 100 more idle, 100 more iowait: 60 % busy.
        write(stat, "cpu  300 0 200 900 100 0 0 0 0 0\n");
        // User grows by 200 and system by 100, idle and iowait by 100 each: 300 of 500 is 60 %.
        // The second call must compare with the reading kept from the first; two fresh readings of
        // this unchanged file would give 0.
        QCOMPARE(waitForTask(stats.readCpu()).dump(), Json({{"percent", 60.0}, {"scope", "device"}}).dump());
    }

    void missingOrGarbledFilesAnswerNull_data()
    {
        QTest::addColumn<QByteArray>("netDev"); // empty: no file
        QTest::addColumn<QByteArray>("stat");
        QTest::newRow("no files") << QByteArray() << QByteArray();
        QTest::newRow("garbage") << QByteArray("nonsense\n: x y\n") << QByteArray("cpu a b c\n");
        // Three values end before the idle column, so no share can be worked out and the answer is
        // null, not a guess from what is there.
        QTest::newRow("short cpu line") << QByteArray("x") << QByteArray("cpu 1 2 3\n");
    }

    void missingOrGarbledFilesAnswerNull()
    {
        QFETCH(QByteArray, netDev);
        QFETCH(QByteArray, stat);
        QTemporaryDir proc;
        // An empty column skips the write, so the file is absent and not merely empty.
        if (!netDev.isEmpty())
            write(proc.filePath(QStringLiteral("net/dev")), netDev);
        if (!stat.isEmpty())
            write(proc.filePath(QStringLiteral("stat")), stat);
        LinuxDeviceStats stats(proc.path(), QStringLiteral("quorvel"), 1ms);
        QVERIFY(stats.readNetwork().is_null());
        QVERIFY(waitForTask(stats.readCpu()).is_null());
    }

    void theRealProcAnswersThroughTheChannel()
    {
        // Registers the provider under the channel name used below; the calls then go by method
        // name, as a client of the channel would make them.
        LinuxDeviceStats::install();
        const MethodChannel channel(QStringLiteral("quorvel/device_stats"));
        const Json network = waitForTask(channel.invokeMethod(QStringLiteral("network")));
        QVERIFY(network.is_object() && network["rxBytes"].is_number_unsigned()
                && network["txBytes"].is_number_unsigned());
        const Json cpu = waitForTask(channel.invokeMethod(QStringLiteral("cpu")));
        // The real load is unknown, so just the bounds of a percentage can be checked.
        QVERIFY(cpu["percent"].get<double>() >= 0.0 && cpu["percent"].get<double>() <= 100.0);
        QCOMPARE(cpu["scope"].get<std::string>(), std::string("device"));
        // A method the provider does not know has to fail with an error instead of answering null,
        // which stands for a missing reading.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 waitForTask(channel.invokeMethod(QStringLiteral("battery"))));
        // The registration would outlast this test, so it is removed; the call after it shows that
        // a channel without a handler fails with its own error type.
        MethodChannel::setHandler(QStringLiteral("quorvel/device_stats"), {});
        QVERIFY_THROWS_EXCEPTION(MissingPluginError,
                                 waitForTask(channel.invokeMethod(QStringLiteral("network"))));
    }
};

QTEST_GUILESS_MAIN(TestLinuxDeviceStats)
#include "tst_linux_device_stats.moc"
