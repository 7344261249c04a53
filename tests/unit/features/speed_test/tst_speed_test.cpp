// The speed test: the quality and score helpers, the phase meter's 100 ms rule and final figures, and
// whole runs of the controller against a loopback speed-test fixture.

#include "core/helpers/network_quality.h"
#include "core/registry/service_locator.h"
#include "features/speed_test/data/datasources/speed_test_remote_datasource.h"
#include "features/speed_test/data/network/speed_meter.h"
#include "features/speed_test/data/repositories/speed_test_repositories_impl.h"
#include "features/speed_test/domain/usecases/get_ping_usecase.h"
#include "features/speed_test/presentation/speed_test_bloc.h"
#include "support/panel_fixture.h"
#include "support/speed_test_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks the two helper functions and the meter directly from tables of inputs, and drives the
// controller end to end over loopback HTTP. For the meter the clock is a local variable that the
// test moves by hand, so no real time passes in those checks. For a whole run, init points the
// locator's factories and a new bloc at the fixture's address and records a copy of the state on
// each stateChanged; run then starts the test and spins the event loop until the state is
// finished. Tests that need a different answer replace the fixture's reply before they call run.
class TestSpeedTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    std::unique_ptr<SpeedTestBloc> m_bloc;
    // One copy per stateChanged signal, in order, so a test can look at states that later ones
    // have replaced.
    QList<SpeedTestState> m_states;

    FakePanel &panel() { return m_fixture->panel(); }

    void run()
    {
        m_bloc->add(StartSpeedTest{});
        QTRY_VERIFY_WITH_TIMEOUT(m_bloc->state().isFinished(), 20000);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        serveSpeedTest(panel());
        const QString url = panel().baseUrl();
        ServiceLocator &locator = ServiceLocator::instance();
        // The address is captured by copy because a lazy factory may run after init has returned
        // and its local is gone.
        locator.registerLazy<SpeedTestRemoteDatasource>(
            [url] { return std::make_unique<SpeedTestRemoteDatasourceImpl>(url); });
        locator.registerLazy<SpeedTestRepositories>(
            [] { return std::make_unique<SpeedTestRepositoriesImpl>(); });
        locator.registerLazy<GetPingUseCase>([] { return std::make_unique<GetPingUseCase>(); });
        m_bloc = std::make_unique<SpeedTestBloc>(url, url);
        m_states.clear();
        connect(m_bloc.get(), &SpeedTestBloc::stateChanged, this, [this] { m_states << m_bloc->state(); });
    }
    void cleanup()
    {
        // The bloc goes first, while the server its requests go to is still there.
        m_bloc.reset();
        m_fixture.reset();
    }

    // The scores fit 70 * download / 100 + 30 * upload / 50 with speeds in Mbps, and only the sum
    // is clamped to 0..100: 50 and 10 give 35 + 6 = 41, while 49.9 and 100 give 34.93 + 60 = 94.93
    // although the upload share is past 30. The quality needs both speeds to reach a level, so a
    // fast upload cannot lift a download of 4.99 above Poor.
    void quality_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("download");
        QTest::addColumn<double>("upload");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("score");
        QTest::newRow("excellent at the edge") << u"mbps"_s << 50.0 << 10.0 << u"Excellent"_s << u"41.00%"_s;
        QTest::newRow("upload just short") << u"mbps"_s << 50.0 << 9.99 << u"Good"_s << u"40.99%"_s;
        QTest::newRow("download just short") << u"mbps"_s << 49.9 << 100.0 << u"Good"_s << u"94.93%"_s;
        QTest::newRow("average at the edge") << u"mbps"_s << 5.0 << 1.0 << u"Average"_s << u"4.10%"_s;
        QTest::newRow("poor") << u"mbps"_s << 4.99 << 100.0 << u"Poor"_s << u"63.49%"_s;
        // 50000 and 10000 kbps are 50 and 10 Mbps, so this must match the first row whatever the
        // letter case of the unit.
        QTest::newRow("KBPS in capitals") << u"KBPS"_s << 50000.0 << 10000.0 << u"Excellent"_s << u"41.00%"_s;
        QTest::newRow("full score") << u"mbps"_s << 100.0 << 50.0 << u"Excellent"_s << u"100.00%"_s;
        QTest::newRow("nothing") << u"mbps"_s << 0.0 << 0.0 << u"Poor"_s << u"0.00%"_s;
        QTest::newRow("half") << u"mbps"_s << 50.0 << 25.0 << u"Excellent"_s << u"50.00%"_s;
        QTest::newRow("capped") << u"mbps"_s << 300.0 << 0.0 << u"Poor"_s << u"100.00%"_s;
        QTest::newRow("never negative") << u"mbps"_s << -50.0 << 0.0 << u"Poor"_s << u"0.00%"_s;
    }
    void quality()
    {
        QFETCH(QString, unit);
        QFETCH(double, download);
        QFETCH(double, upload);
        QTEST(Helpers::getNetworkQuality(unit, download, upload), "quality");
        QTEST(Helpers::calculateNetworkScorePercentage(unit, download, upload), "score");
    }

    // Times count from start(). In the second row 249'000 is 99 ms after the emission at 150'000
    // and is held back, 250'999 is 100.999 ms after it and passes, and 251'000 comes 1 µs after
    // that new mark.
    void meterEmitsAtMostEvery100ms_data()
    {
        QTest::addColumn<QList<qint64>>("reportsAtMicros");
        QTest::addColumn<QList<bool>>("emitted");
        QTest::newRow("99 ms is too soon, 100 ms emits")
            << QList<qint64>{99'999, 100'000} << QList<bool>{false, true};
        QTest::newRow("the mark moves to the emission")
            << QList<qint64>{150'000, 249'000, 250'999, 251'000} << QList<bool>{true, false, true, false};
    }
    void meterEmitsAtMostEvery100ms()
    {
        QFETCH(QList<qint64>, reportsAtMicros);
        QFETCH(QList<bool>, emitted);
        std::int64_t now = 5'000'000;
        SpeedMeter meter([&now] { return now; });
        meter.start();
        for (qsizetype i = 0; i < reportsAtMicros.size(); ++i) {
            now = 5'000'000 + reportsAtMicros[i];
            const std::optional<double> reading = meter.progress(1'000'000);
            QCOMPARE(reading.has_value(), emitted[i]);
            // 1'000'000 bytes are 8e6 bits, and bits per microsecond are Mbps, so 100'000 µs gives
            // 80. The same byte count is passed at every report, so it is a running total and the
            // reading is the average since start().
            if (reading)
                QCOMPARE(*reading, 8e6 / double(reportsAtMicros[i]));
        }
    }

    // 1.6e8 bits are the 20'000'000 bytes a download asks for, and 8e7 the 10'000'000 bytes of an
    // upload: 1.6e8 / 1'600'000 µs = 100 Mbps. Zero elapsed time must give 0.00 and not a division
    // by zero.
    void finalFiguresUseTheNominalSize_data()
    {
        QTest::addColumn<double>("bits");
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("mbps");
        QTest::newRow("download in 1.6 s") << 1.6e8 << qint64(1'600'000) << u"100.00"_s;
        QTest::newRow("upload in 0.8 s") << 8e7 << qint64(800'000) << u"100.00"_s;
        QTest::newRow("download in 4 s") << 1.6e8 << qint64(4'000'000) << u"40.00"_s;
        QTest::newRow("no time elapsed") << 1.6e8 << qint64(0) << u"0.00"_s;
    }
    void finalFiguresUseTheNominalSize()
    {
        QFETCH(double, bits);
        QFETCH(qint64, micros);
        std::int64_t now = 1'000;
        SpeedMeter meter([&now] { return now; });
        meter.start();
        now += micros;
        QTEST(QString::number(meter.finish(bits), 'f', 2), "mbps");
    }

    void aWholeRun()
    {
        run();
        const SpeedTestState &final = m_bloc->state();
        QCOMPARE(final.status, Status::Success);
        QCOMPARE(final.downloadStatus, Status::Success);
        QCOMPARE(final.uploadStatus, Status::Success);
        QVERIFY(final.ping && *final.ping >= 0);
        QVERIFY(final.downloadSpeed && final.downloadSpeed->value > 0);
        QVERIFY(final.uploadSpeed && final.uploadSpeed->value > 0);
        QCOMPARE(final.speed, final.uploadSpeed);
        QCOMPARE(final.uploadSpeed->unit, u"mbps"_s);
        QVERIFY(!final.message);

        // Loading, throughput successes, loading for the round trip, then the round trip's success.
        QCOMPARE(m_states.first().status, Status::Loading);
        QCOMPARE(m_states.at(m_states.size() - 2).status, Status::Loading);
        QVERIFY(m_states.at(m_states.size() - 2).uploadSpeed);

        const FakeRequest down = panel().requests(u"GET"_s, u"/__down"_s).first();
        QCOMPARE(down.query.queryItemValue(u"bytes"_s), u"20000000"_s);
        const FakeRequest up = panel().requests(u"POST"_s, u"/__up"_s).first();
        QCOMPARE(up.body.size(), 10'000'000);
        QVERIFY(up.body.count('\0') == up.body.size());
        QCOMPARE(up.header("Content-Type"), std::optional<QByteArray>("application/octet-stream"));
        QCOMPARE(up.header("Content-Length"), std::optional<QByteArray>("10000000"));
        QCOMPARE(panel().count(u"HEAD"_s, u"/generate_204"_s), 1);

        // A second run starts from a clean state.
        m_states.clear();
        run();
        QVERIFY(!m_states.first().downloadSpeed);
        QVERIFY(!m_states.first().ping);
    }

    // 204 is the success answer of this path, so the 4 s delay alone makes the ping fail.
    void aPingTimeOutKeepsTheThroughput()
    {
        FakeReply late;
        late.status = 204;
        late.delayMs = 4000;
        panel().on(u"HEAD"_s, u"/generate_204"_s, late);
        run();
        const SpeedTestState &final = m_bloc->state();
        QCOMPARE(final.status, Status::Error);
        QCOMPARE(final.message, std::optional<QString>(u"Request timeout, please try again."_s));
        QVERIFY(final.downloadSpeed && final.uploadSpeed);
        QVERIFY(!final.ping);
    }

    void aServiceErrorEndsTheTest()
    {
        panel().on(u"POST"_s, u"/__up"_s, FakeReply::text(503, "busy"));
        run();
        const SpeedTestState &final = m_bloc->state();
        QCOMPARE(final.status, Status::Error);
        QCOMPARE(final.downloadStatus, Status::Success);
        QCOMPARE(final.uploadStatus, Status::Initial);
        QVERIFY(!final.message);
        // Gives a ping that was wrongly sent time to arrive before the count is taken.
        QTest::qWait(50);
        QCOMPARE(panel().count(u"HEAD"_s, u"/generate_204"_s), 0);
    }
};

QTEST_GUILESS_MAIN(TestSpeedTest)
#include "tst_speed_test.moc"
