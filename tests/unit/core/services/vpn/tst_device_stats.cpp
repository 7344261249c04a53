// The device statistics service's channel rules: what it makes of the platform's answers, and how it
// stops asking a platform that has no native side.

#include "core/services/vpn/device_stats.h"
#include "core/utils/wait_for.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Puts a scripted handler behind a method channel and checks how DeviceStats turns its JSON
// answers into readings. Odd values become numbers or zero, a null or a thrown error becomes no
// reading, and a channel without a handler switches the service off. Handlers are registered by
// channel name outside the test object, so cleanup() removes them after each case. The counter
// arithmetic and the percent text are checked directly, without a channel.
class TestDeviceStats : public QObject
{
    Q_OBJECT

    int m_calls = 0;
    const QString m_channel = u"test/device_stats"_s;

    // The answer function is copied into the handler, which outlives this call. What it throws
    // travels through the coroutine to whoever awaits the reading.
    void answerWith(std::function<Json(const QString &)> answer)
    {
        MethodChannel::setHandler(m_channel, [this, answer](QString method, Json) -> QCoro::Task<Json> {
            ++m_calls;
            co_return answer(method);
        });
    }

private Q_SLOTS:
    void init() { m_calls = 0; }
    // Setting an empty handler unregisters the channel, so the next case starts without a native
    // side.
    void cleanup() { MethodChannel::setHandler(m_channel, {}); }

    void readingsAreLenient_data()
    {
        QTest::addColumn<QString>("network");
        QTest::addColumn<QString>("cpu");
        QTest::addColumn<qint64>("rx");
        QTest::addColumn<qint64>("tx");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("device");
        QTest::newRow("plain") << u"{\"rxBytes\":10,\"txBytes\":20}"_s
                               << u"{\"percent\":12.5,\"scope\":\"device\"}"_s << qint64(10) << qint64(20)
                               << 12.5 << true;
        // Numbers given as text are parsed and reals lose their fraction: "7" becomes 7 and 8.9
        // becomes 8. A scope other than "device" gives false.
        QTest::newRow("texts and reals")
            << u"{\"rxBytes\":\"7\",\"txBytes\":8.9}"_s << u"{\"percent\":\"33.25\",\"scope\":\"process\"}"_s
            << qint64(7) << qint64(8) << 33.25 << false;
        // Unreadable text, the absent txBytes and the absent scope all give zero or false; the
        // reading still exists, unlike for a null answer.
        QTest::newRow("garbage reads as zero") << u"{\"rxBytes\":\"lots\"}"_s << u"{\"percent\":\"high\"}"_s
                                               << qint64(0) << qint64(0) << 0.0 << false;
    }

    void readingsAreLenient()
    {
        QFETCH(QString, network);
        QFETCH(QString, cpu);
        QFETCH(qint64, rx);
        QFETCH(qint64, tx);
        QFETCH(double, percent);
        QFETCH(bool, device);
        // Capturing by reference holds because both reads are awaited before the row's variables
        // go out of scope.
        answerWith([&](const QString &method) { return parseJson(method == u"network"_s ? network : cpu); });
        DeviceStats stats(m_channel);
        QCOMPARE(waitForTask(stats.readNetwork()), (NetworkCounters{rx, tx}));
        QCOMPARE(waitForTask(stats.readCpu()), (CpuUsage{percent, device}));
    }

    void nullAndErrorsAnswerNothingButStayAvailable()
    {
        answerWith([](const QString &method) -> Json {
            if (method == u"network"_s)
                return nullptr;
            throw std::runtime_error("sensor on fire");
        });
        DeviceStats stats(m_channel);
        // Has to be registered before the call that logs; Qt Test also fails the case if the
        // message never comes, so the wording is checked too.
        QTest::ignoreMessage(QtWarningMsg, "Device stats: no network counters on this device");
        QVERIFY(!waitForTask(stats.readNetwork()));
        QTest::ignoreMessage(QtWarningMsg, "Device stats: 'cpu' failed sensor on fire");
        QVERIFY(!waitForTask(stats.readCpu()));
        QVERIFY(stats.available());
        // Both calls reached the handler, so the null answer to the first did not stop the second.
        QCOMPARE(m_calls, 2);
    }

    void noNativeSideStopsAllCalls()
    {
        DeviceStats stats(u"test/nothing-here"_s);
        QTest::ignoreMessage(QtWarningMsg, "Device stats: not implemented on this platform");
        QVERIFY(!waitForTask(stats.readNetwork())); // logs once, and not the "no counters" line
        QVERIFY(!stats.available());
        // Once unavailable, the service answers with nothing for either kind of reading.
        QVERIFY(!waitForTask(stats.readCpu()));
        QVERIFY(!waitForTask(stats.readNetwork()));
    }

    void countersNeverGoNegative()
    {
        const NetworkCounters earlier{1000, 500};
        // Plain differences: 1500 - 1000 = 500 and 700 - 500 = 200.
        QCOMPARE((NetworkCounters{1500, 700}.since(earlier)), (NetworkCounters{500, 200}));
        // A counter below its earlier value is taken whole, 300, while the other is still
        // subtracted: 800 - 500 = 300.
        QCOMPARE((NetworkCounters{300, 800}.since(earlier)), (NetworkCounters{300, 300})); // rx was reset
        QCOMPARE((CpuUsage{41.5, true}.formatted()), u"42%"_s);
    }
};

QTEST_GUILESS_MAIN(TestDeviceStats)
#include "tst_device_stats.moc"
