// A quit requested while start-up waits in a nested loop ends that wait at once and every later step,
// instead of being lost before the main loop runs. The request is process-wide and never reset, so the
// whole sequence is one test, in start-up order.

#include "core/services/desktop/quit_request.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

QCoro::Task<> sleepFor(std::chrono::milliseconds duration, bool *finished)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await qCoro(timer).waitForTimeout();
    *finished = true;
}

QCoro::Task<> failAfter(std::chrono::milliseconds duration)
{
    bool finished = false;
    co_await sleepFor(duration, &finished);
    throw std::runtime_error("store unusable");
}

} // namespace

class TestQuitRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quitDuringStartUpEndsTheWaitAndEveryLaterStep()
    {
        QuitRequest &quit = QuitRequest::instance();

        // Steps finish and fail as they would without the seam.
        bool finished = false;
        QVERIFY(quit.awaitStep(sleepFor(10ms, &finished)));
        QVERIFY(finished);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, quit.awaitStep(failAfter(10ms)));

        // The tray's quit arrives while a step waits on something slow (a panel that does not answer).
        bool slowFinished = false;
        QTimer::singleShot(50ms, [&quit] { quit.request(); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!quit.awaitStep(sleepFor(30s, &slowFinished)));
        QVERIFY2(clock.elapsed() < 10000, "the quit did not end the wait");
        QVERIFY(!slowFinished);
        QVERIFY(quit.isRequested());

        // Start-up stops: a later step is not waited for, and the main loop is never entered.
        bool laterFinished = false;
        clock.restart();
        QVERIFY(!quit.awaitStep(sleepFor(30s, &laterFinished)));
        QVERIFY(!laterFinished);
        QCOMPARE(quit.exec(), 0);
        QVERIFY2(clock.elapsed() < 10000, "start-up went on after the quit");
    }
};

QTEST_GUILESS_MAIN(TestQuitRequest)
#include "tst_quit_request.moc"
