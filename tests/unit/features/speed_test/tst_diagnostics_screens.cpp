// The speed test and network pages' views of their shared controllers, against a loopback speed-test
// service and IP-geolocation service: the start button's three states, the skeleton rules, the gauge
// pinned at 100 above it, and the network cards with their "N/A" and the error view's rule.

#include "core/registry/service_locator.h"
#include "features/network_info/data/datasources/network_info_remote_datasource.h"
#include "features/network_info/data/repositories/network_info_repositories_impl.h"
#include "features/network_info/domain/usecases/get_network_info_usecase.h"
#include "features/network_info/presentation/network_info_screen.h"
#include "features/speed_test/data/datasources/speed_test_remote_datasource.h"
#include "features/speed_test/data/repositories/speed_test_repositories_impl.h"
#include "features/speed_test/domain/usecases/get_ping_usecase.h"
#include "features/speed_test/presentation/speed_test_screen.h"
#include "support/panel_fixture.h"
#include "support/speed_test_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks what the speed test and network screens display for each state of the controllers they
// are given. A screen only reads its controller and passes on start or refresh, so the tests
// change the state through fake HTTP answers and then read the screen's texts and flags. init()
// registers the data sources, repositories and use cases that the controllers look up, and so has
// to run before any controller is used. Each controller is declared before its screen, so the
// screen is destroyed first.
class TestDiagnosticsScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;

    FakePanel &panel() { return m_fixture->panel(); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        // Taken once and captured by value, because the lazy factories below run only when
        // something first asks for the object.
        const QString url = panel().baseUrl();
        ServiceLocator &locator = ServiceLocator::instance();
        locator.registerLazy<SpeedTestRemoteDatasource>(
            [url] { return std::make_unique<SpeedTestRemoteDatasourceImpl>(url); });
        locator.registerLazy<SpeedTestRepositories>(
            [] { return std::make_unique<SpeedTestRepositoriesImpl>(); });
        locator.registerLazy<GetPingUseCase>([] { return std::make_unique<GetPingUseCase>(); });
        // The lookup goes to the root path, which is why networkCards() queues its answers under
        // "/".
        const QString root = url + u"/"_s;
        locator.registerLazy<NetworkInfoRemoteDatasource>(
            [root] { return std::make_unique<NetworkInfoRemoteDatasourceImpl>(root); });
        locator.registerLazy<NetworkInfoRepositories>(
            [] { return std::make_unique<NetworkInfoRepositoriesImpl>(); });
        locator.registerLazy<GetNetworkInfoUseCase>([] { return std::make_unique<GetNetworkInfoUseCase>(); });
    }
    void cleanup() { m_fixture.reset(); }

    void beforeAnyTest()
    {
        // Both addresses point at the fake panel. Creating the controller and the screen starts
        // nothing; a run begins with componentComplete() or start().
        SpeedTestBloc bloc(panel().baseUrl(), panel().baseUrl());
        SpeedTestScreen screen(bloc);
        QCOMPARE(screen.startLabel(), u"Start"_s);
        QCOMPARE(screen.startIcon(), u"play_arrow"_s);
        QVERIFY(!screen.finished());
        QCOMPARE(screen.downloadValue(), u"0.00"_s);
        QCOMPARE(screen.downloadUnit(), u"N/A"_s);
        QCOMPARE(screen.pingValue(), u"0"_s);
        QCOMPARE(screen.qualityValue(), u"0.00%"_s);
        QCOMPARE(screen.qualityUnit(), u"Poor"_s);
        // The two skeletons follow different rules: quality has one as long as there is no result
        // yet, while throughput has one only during a run. That is why the download already reads
        // "0.00" here.
        QVERIFY(screen.qualitySkeleton());
        QVERIFY(!screen.throughputSkeleton());
        QCOMPARE(screen.gaugeText(), u"0.00"_s);
        QCOMPARE(screen.gaugeUnit(), u"—"_s);
        QCOMPARE(screen.phaseLabel(), u"Download"_s);
    }

    void openingTestsAtOnceAndEndsOnRecheck()
    {
        serveSpeedTest(panel(), 150);
        SpeedTestBloc bloc(panel().baseUrl(), panel().baseUrl());
        SpeedTestScreen screen(bloc);
        // Stands in for the QML engine, which calls this once an item is fully built; the screen
        // uses it to begin a test without a click.
        screen.componentComplete();
        QTRY_COMPARE(screen.startLabel(), u"Testing…"_s);
        QVERIFY(screen.running());
        QVERIFY(screen.throughputSkeleton());
        screen.start(); // ignored while running
        QTRY_VERIFY_WITH_TIMEOUT(screen.finished(), 20000);
        QCOMPARE(screen.startLabel(), u"Recheck"_s);
        QCOMPARE(screen.startIcon(), u"refresh"_s);
        QVERIFY(!screen.qualitySkeleton());
        QCOMPARE(screen.phaseLabel(), u"Upload"_s);
        QCOMPARE(screen.uploadUnit(), u"mbps"_s);
        // A single download request proves that the second start() was ignored. Had it begun
        // another run, the count would be higher.
        QCOMPARE(panel().count(u"GET"_s, u"/__down"_s), 1);
    }

    void aFailureEndsOnRecheckToo()
    {
        // No speed-test service answers: the download fails.
        SpeedTestBloc bloc(panel().baseUrl(), panel().baseUrl());
        SpeedTestScreen screen(bloc);
        screen.start();
        // Checked without waiting: the label changes within start() itself, before any answer can
        // arrive.
        QCOMPARE(screen.startLabel(), u"Testing…"_s);
        QTRY_VERIFY(screen.finished());
        // finished() also covers a failed run, so the label alone does not tell failure from
        // success; the controller's status does.
        QCOMPARE(bloc.state().status, Status::Error);
        QCOMPARE(screen.startLabel(), u"Recheck"_s);
        QVERIFY(!screen.running());
    }

    void fastLinesPinTheNeedleAt100()
    {
        serveSpeedTest(panel());
        // The download takes 640 ms by this clock: 160,000,000 bits over it are 250 Mbit/s.
        int calls = 0;
        // Only the first reading is 0 and every later one is the same, so the measured time does
        // not depend on the machine's speed or on how often the clock is read. The counter is
        // captured by reference and is declared before the controller, so it outlives it.
        SpeedMeter::Clock clock = [&calls]() -> std::int64_t { return calls++ == 0 ? 0 : 640000; };
        SpeedTestBloc bloc(panel().baseUrl(), panel().baseUrl(), clock);
        SpeedTestScreen screen(bloc);
        QList<QPair<double, QString>> shown;
        // The gauge moves on when the upload follows, so its value is recorded at each change and
        // not read once at the end.
        connect(&screen, &SpeedTestScreen::changed, this, [&] {
            shown.append({screen.gaugeValue(), screen.gaugeText()});
        });
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(screen.finished(), 20000);
        // The needle stops at 100.0 while the text in the same update still shows the true speed,
        // 250.00. Only the needle is limited.
        QVERIFY(shown.contains(qMakePair(100.0, u"250.00"_s)));
        QCOMPARE(screen.downloadValue(), u"250.00"_s);
    }

    void networkCards()
    {
        // The record has no city on purpose, to show how the location text handles a missing part.
        Json located =
            Json::parse(R"({"success":true,"ip":"203.0.113.7","country":"Germany","region":"Bavaria",
            "postal":"80331","connection":{"isp":"Example Fibre"},"timezone":{"id":"Europe/Berlin"}})");
        // The queued answers are used up in order, one for each lookup: a failure, a success, then
        // a delayed failure.
        panel().enqueue(u"GET"_s, u"/"_s, FakeReply::json(504, Json{{"message", "Gateway timed out"}}));
        panel().enqueue(u"GET"_s, u"/"_s, FakeReply::json(200, located));
        panel().enqueue(u"GET"_s, u"/"_s, FakeReply::json(500, Json{{"message", "down"}}).after(100));
        NetworkInfoBloc bloc(nullptr);
        NetworkInfoScreen screen(bloc);
        // Before the first lookup has started: the skeleton, not the error view.
        QVERIFY(screen.loading());
        QVERIFY(!screen.showError());
        screen.componentComplete();
        QTRY_VERIFY(screen.loading());
        QVERIFY(!screen.showError());
        QTRY_VERIFY(screen.showError());
        // The first lookup failed with nothing to show, so the error view takes the panel's
        // message and the address falls back to "N/A".
        QCOMPARE(screen.errorMessage(), u"Gateway timed out"_s);
        QCOMPARE(screen.address(), u"N/A"_s);

        screen.refresh();
        QTRY_VERIFY(!screen.loading());
        QVERIFY(!screen.showError());
        QCOMPARE(screen.address(), u"203.0.113.7"_s);
        QCOMPARE(screen.provider(), u"Example Fibre"_s);
        // The missing city keeps its place as "N/A" and is not dropped, so the text always has the
        // order city, region, country.
        QCOMPARE(screen.location(), u"N/A, Bavaria, Germany"_s);
        QCOMPARE(screen.postalCode(), u"80331"_s);
        QCOMPARE(screen.timezone(), u"Europe/Berlin"_s);

        // A later failure keeps the cards: the error view is for a first lookup only.
        screen.refresh();
        // refresh() turns loading on at once. Without this check the wait below could pass before
        // the third lookup had even begun.
        QVERIFY(screen.loading());
        QTRY_VERIFY(!screen.loading());
        QVERIFY(!screen.showError());
        QCOMPARE(screen.address(), u"203.0.113.7"_s);
    }
};

// QTEST_MAIN chooses the application class by the Qt modules the test is linked with, so a GUI
// application is created when Qt Gui is among them.
QTEST_MAIN(TestDiagnosticsScreens)
#include "tst_diagnostics_screens.moc"
