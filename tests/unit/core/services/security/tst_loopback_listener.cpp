// The loopback listener: one request at a time, a silence limit that each request restarts, and a close
// that leaves no connection or port behind.

#include "core/services/security/loopback_listener.h"
#include "core/utils/wait_for.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Drives the listener with real HTTP requests sent from the same thread, so both sides move only
// while waitForTask() or a QTRY macro runs the event loop. A test takes a request with next() and
// answers it with respond() before taking another; requests arriving meanwhile stay queued. The
// remaining tests check that a wait also ends through its time limit or through close().
class TestLoopbackListener : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_http;

    // Returns at once, before anything has been answered. The reply is a child of m_http, so one
    // that a test does not delete goes away with the manager.
    QNetworkReply *get(const LoopbackListener &listener, const QString &pathAndQuery)
    {
        return m_http.get(
            QNetworkRequest(QUrl(u"http://127.0.0.1:%1%2"_s.arg(listener.port()).arg(pathAndQuery))));
    }

private Q_SLOTS:
    void requestsAreHandedOutOneAtATime()
    {
        LoopbackListener listener;
        // The port is known right after construction, which lets get() build its address before
        // next() is first called.
        QVERIFY(listener.port() > 0);
        QNetworkReply *first = get(listener, u"/a?x=1"_s);
        QNetworkReply *second = get(listener, u"/b?x=2"_s);

        auto one = waitForTask(listener.next(5s));
        QCOMPARE(one.outcome, LoopbackListener::Outcome::Received);
        QCOMPARE(one.request.path, u"/a"_s);
        QCOMPARE(one.request.query.queryItemValue(u"x"_s), u"1"_s);
        // Taking a request does not answer it: the client keeps waiting until respond() is called.
        QVERIFY(!first->isFinished());
        listener.respond(200, "text/html", "<p>ok</p>");
        QTRY_VERIFY(first->isFinished());
        QCOMPARE(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(first->readAll(), QByteArray("<p>ok</p>"));
        QVERIFY(!second->isFinished()); // still queued: nobody has taken it yet

        auto two = waitForTask(listener.next(5s));
        QCOMPARE(two.request.path, u"/b"_s);
        listener.respond(404);
        QTRY_VERIFY(second->isFinished());
        QCOMPARE(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        delete first;
        delete second;
    }

    void silenceEndsTheWait()
    {
        LoopbackListener listener;
        const auto next = waitForTask(listener.next(100ms));
        QCOMPARE(next.outcome, LoopbackListener::Outcome::TimedOut);
        // Running out of time ends the wait and not the listener, so next() could be called again.
        QVERIFY(listener.isOpen());
    }

    void eachRequestRestartsTheSilenceLimit()
    {
        LoopbackListener listener;
        // A request arriving after 150 ms is still taken by a 250 ms wait, and a second wait of 250 ms
        // starts from there.
        QTimer::singleShot(150ms, this, [&] { get(listener, u"/favicon.ico"_s); });
        auto first = waitForTask(listener.next(250ms));
        QCOMPARE(first.outcome, LoopbackListener::Outcome::Received);
        listener.respond(404);
        // This request comes about 300 ms after the first wait began. A single 250 ms limit for
        // both waits would have expired by then; a fresh one has some 100 ms left.
        QTimer::singleShot(150ms, this, [&] { get(listener, u"/cb?code=1"_s); });
        auto second = waitForTask(listener.next(250ms));
        QCOMPARE(second.outcome, LoopbackListener::Outcome::Received);
        QCOMPARE(second.request.query.queryItemValue(u"code"_s), u"1"_s);
        listener.respond(200, "text/html", "done");
    }

    void closeDropsConnectionsAndThePort()
    {
        auto listener = std::make_unique<LoopbackListener>();
        // Kept for the probe below, which runs after the listener is closed.
        const quint16 port = listener->port();
        QNetworkReply *taken = get(*listener, u"/taken"_s);
        QNetworkReply *queued = get(*listener, u"/queued"_s);
        // Takes one request and leaves it unanswered, so close() meets both a taken and a waiting
        // one.
        QCOMPARE(waitForTask(listener->next(5s)).outcome, LoopbackListener::Outcome::Received);
        QTRY_COMPARE_WITH_TIMEOUT(int(queued->isRunning()), 1, 2000);

        listener->close();
        QVERIFY(!listener->isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(taken->isFinished() && queued->isFinished(), 5000);
        // Both clients must see an error, as their connections end without a response.
        QVERIFY(taken->error() != QNetworkReply::NoError);
        QVERIFY(queued->error() != QNetworkReply::NoError);
        // Waiting on a closed listener reports Closed rather than a timeout.
        QCOMPARE(waitForTask(listener->next(1s)).outcome, LoopbackListener::Outcome::Closed);

        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        // A refused connection shows that nothing listens on the port any more.
        QVERIFY(!probe.waitForConnected(2000));
        delete taken;
        delete queued;
    }

    void closingWakesAWaiter()
    {
        LoopbackListener listener;
        // Fires while next() is already waiting. The 10 s limit is far off, so the wait can end
        // this early only through close().
        QTimer::singleShot(50ms, this, [&] { listener.close(); });
        QCOMPARE(waitForTask(listener.next(10s)).outcome, LoopbackListener::Outcome::Closed);
    }
};

QTEST_GUILESS_MAIN(TestLoopbackListener)
#include "tst_loopback_listener.moc"
