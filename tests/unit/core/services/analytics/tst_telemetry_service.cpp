// The telemetry queue: recording, the cap, batches, failures and events recorded during a flush.

#include "core/constants/store_keys.h"
#include "core/helpers/toast_model.h"
#include "core/network/api_client.h"
#include "core/network/logger_interceptor.h"
#include "core/registry/service_locator.h"
#include "core/services/analytics/telemetry_service.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "support/json_compare.h"
#include "support/panel_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Events = u"/api/v1/telemetry/events"_s;

QDateTime fixedNow() { return QDateTime(QDate(2026, 12, 16), QTime(9, 30, 5, 120), Qt::OffsetFromUTC, 3600); }

} // namespace

// The tests record events with track(), send them with flush() or the timer, and compare what is
// left in queue() with what the panel received. The queue lives in the scratch store under one
// key, which lets some tests write or read its raw text.
class TestTelemetryService : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    // This pointer and the next refer to objects owned by the fixture, so they are valid only
    // between init() and cleanup().
    ScratchStore *m_store = nullptr;
    FakePanel *m_panel = nullptr;
    std::unique_ptr<TelemetryService> m_telemetry;

    // Signs in without a user record. The device id is saved in a separate step so that
    // noDeviceIdNoKey() can leave it out.
    void signIn(bool withDevice = true)
    {
        waitForTask(
            SessionStore::instance().saveSession(u"tok"_s, QDateTime::currentDateTimeUtc().addDays(1)));
        if (withDevice)
            waitForTask(SessionStore::instance().saveDeviceId(u"dev-1"_s));
    }

    /// Records e<from>..e<to-1>. Each track queues at once; only the last durable write is awaited.
    void trackNumbered(int from, int to)
    {
        // Stops one short of the end, as the last event is recorded below: for 0 to 130 the loop
        // queues e0 to e128 and e129 is awaited. Letting go of a QCoro task does not stop it, so
        // the earlier writes still complete.
        for (int i = from; i < to - 1; ++i)
            [[maybe_unused]] auto queued = m_telemetry->track(u"e%1"_s.arg(i));
        // An empty range records nothing.
        if (from < to)
            waitForTask(m_telemetry->track(u"e%1"_s.arg(to - 1)));
    }

    // Names in queue order, oldest first.
    QStringList queuedNames() const
    {
        QStringList names;
        for (const Json &event : m_telemetry->queue())
            names << toQString(event["name"].get<std::string>());
        return names;
    }

    // Half-open like trackNumbered(), so both can be given the same bounds: range(100, 130) is
    // e100 to e129, thirty names.
    static QStringList range(int from, int to)
    {
        QStringList names;
        for (int i = from; i < to; ++i)
            names << u"e%1"_s.arg(i);
        return names;
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        m_store = &m_fixture->store();
        m_panel = &m_fixture->panel();
        // The interval of 40 ms keeps the timer test short; the other tests never start the timer
        // and call flush() themselves.
        m_telemetry = std::make_unique<TelemetryService>(sl<ApiClient>(), SessionStore::instance(),
                                                         std::chrono::milliseconds(40), fixedNow);
    }
    // The service goes first because it works with the client and the store that the fixture tears
    // down.
    void cleanup()
    {
        m_telemetry.reset();
        m_fixture.reset();
    }

    void eventRecords()
    {
        waitForTask(m_telemetry->track(u"app.opened"_s));
        waitForTask(m_telemetry->track(u"servers.selected"_s, Json{{"serverId", "s1"}, {"country", "de"}}));
        // An empty object is treated like no properties: the stored event has no such member.
        waitForTask(m_telemetry->track(u"vpn.failed"_s, Json::object()));
        const auto queue = m_telemetry->queue();
        QCOMPARE(queue.size(), 3);
        QCOMPARE_JSON(queue[0],
                      Json::parse(R"({"name":"app.opened","occurredAt":"2026-12-16T08:30:05.120Z"})"));
        QCOMPARE_JSON(queue[1],
                      Json::parse(R"({"name":"servers.selected","occurredAt":"2026-12-16T08:30:05.120Z",)"
                                  R"("properties":{"serverId":"s1","country":"de"}})"));
        QVERIFY(!queue[2].contains("properties"));
        // The queue survives a restart.
        m_store->reopen();
        // Only what was written to the store can be read after reopening, so the count shows that
        // each awaited track() had been saved.
        QCOMPARE(m_telemetry->queue().size(), 3);
    }

    void capDropsTheOldest()
    {
        // Records e0 to e500, one more than the cap of 500, so just e0 has to leave.
        trackNumbered(0, 501);
        QCOMPARE(m_telemetry->queue().size(), 500);
        QCOMPARE(queuedNames().first(), u"e1"_s);
        QCOMPARE(queuedNames().last(), u"e500"_s);
    }

    // Unreadable text or a value that is not a list counts as an empty queue. In the last row two
    // of the five members are objects, and these two are kept.
    void malformedQueueReadsEmpty_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("count");
        QTest::newRow("not JSON") << u"[{"_s << 0;
        QTest::newRow("an object") << uR"({"name":"x"})"_s << 0;
        QTest::newRow("members that are not objects are skipped")
            << uR"([1,{"name":"a"},"x",null,{"name":"b"}])"_s << 2;
    }

    void malformedQueueReadsEmpty()
    {
        QFETCH(QString, stored);
        QFETCH(int, count);
        waitForTask(m_store->box().put(QString::fromLatin1(StoreKeys::TelemetryQueue), stored));
        QCOMPARE(m_telemetry->queue().size(), count);
        // Recording must still work on top of a damaged value: the new event joins whatever could
        // be read, so "[{" leads to a queue of one.
        waitForTask(m_telemetry->track(u"after"_s));
        QCOMPARE(m_telemetry->queue().size(), count + 1);

        // Not text at all.
        waitForTask(m_store->box().put(QString::fromLatin1(StoreKeys::TelemetryQueue), 7));
        // The stored number has no text to parse and also reads as an empty queue.
        QCOMPARE(m_telemetry->queue().size(), 0);
    }

    // Without a session a flush makes no request, yet the events wait for a later sign-in.
    void signedOutSendsNothing()
    {
        trackNumbered(0, 5);
        waitForTask(m_telemetry->flush());
        QVERIFY(m_panel->requests().isEmpty());
        QCOMPARE(m_telemetry->queue().size(), 5);
    }

    // One flush sends one batch: of 130 events the oldest 100 go out, and e100 to e129 stay for
    // the next call.
    void batchOfHundred()
    {
        signIn();
        trackNumbered(0, 130);
        m_panel->on(u"POST"_s, Events, FakeReply::json(202, Json::object()));
        waitForTask(m_telemetry->flush());
        const auto sent = m_panel->requests(u"POST"_s, Events);
        QCOMPARE(sent.size(), 1);
        const Json body = sent.first().json();
        QCOMPARE(int(body["events"].size()), 100);
        QCOMPARE(body["events"][0]["name"].get<std::string>(), "e0");
        QCOMPARE(body["deviceId"].get<std::string>(), "dev-1");
        QCOMPARE(sent.first().header("Authorization"), std::optional<QByteArray>("Bearer tok"));
        QCOMPARE(queuedNames(), range(100, 130));
        QVERIFY(!m_telemetry->isFlushing());
    }

    void noDeviceIdNoKey()
    {
        signIn(false);
        trackNumbered(0, 1);
        m_panel->on(u"POST"_s, Events, FakeReply::json(200, Json::object()));
        waitForTask(m_telemetry->flush());
        // The member is left out altogether, not sent as null or as an empty string.
        QVERIFY(!m_panel->requests().first().json().contains("deviceId"));
        QVERIFY(m_telemetry->queue().isEmpty());
    }

    void failureKeepsTheQueue_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("500") << 500;
        QTest::newRow("401") << 401; // also ends the session
        QTest::newRow("422") << 422;
    }

    // Compares the stored text and not only the number of events, so a failed flush may neither
    // drop, reorder nor alter anything.
    void failureKeepsTheQueue()
    {
        QFETCH(int, status);
        signIn();
        trackNumbered(0, 3);
        const QString before = *m_store->box().get(QString::fromLatin1(StoreKeys::TelemetryQueue))->text();
        m_panel->on(u"POST"_s, Events, FakeReply::json(status, Json{{"message", "no"}}));
        // Nothing is caught here, so the test also shows that flush() keeps the failure to itself.
        waitForTask(m_telemetry->flush());
        QCOMPARE(*m_store->box().get(QString::fromLatin1(StoreKeys::TelemetryQueue))->text(), before);
        QCOMPARE(ToastModel::instance().count(), 0);
        // If the busy flag stayed set after a failure, later flushes would return without sending.
        QVERIFY(!m_telemetry->isFlushing());
    }

    // A busy panel's "Retry-After" holds the next batches back for that long; a 429 without one does not.
    void busyPanelIsLeftAloneForItsRetryAfter_data()
    {
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<int>("heldBackSeconds");
        QTest::newRow("seconds") << "120"_ba << 120;
        QTest::newRow("none") << QByteArray() << 0;
        QTest::newRow("a date (not trusted)") << "Wed, 21 Oct 2026 07:28:00 GMT"_ba << 0;
    }
    void busyPanelIsLeftAloneForItsRetryAfter()
    {
        QFETCH(QByteArray, retryAfter);
        QFETCH(int, heldBackSeconds);
        QDateTime now = fixedNow();
        // A service of its own, because this test has to move the clock: the lambda reads now by
        // reference, so changing the variable is enough to let time pass. Its timer is never
        // started.
        TelemetryService telemetry(sl<ApiClient>(), SessionStore::instance(), std::chrono::hours(1),
                                   [&now] { return now; });
        signIn();
        waitForTask(telemetry.track(u"e0"_s));
        HttpHeaders headers;
        if (!retryAfter.isEmpty())
            headers.append({"Retry-After", retryAfter});
        // The queued reply is used once, for the first request; after that the standing 202
        // answers.
        m_panel->enqueue(u"POST"_s, Events, FakeReply::json(429, Json{{"message", "slow down"}}, headers));
        m_panel->on(u"POST"_s, Events, FakeReply::json(202, Json{{"data", Json::object()}}));
        waitForTask(telemetry.flush());
        QCOMPARE(m_panel->count(u"POST"_s, Events), 1);

        // With a delay of 120 the clock stands at 119 seconds, still inside the pause, so the
        // count stays at 1. With 0 it moves one second back, nothing is held, and the second
        // request goes out.
        now = now.addSecs(heldBackSeconds - 1);
        waitForTask(telemetry.flush());
        QCOMPARE(m_panel->count(u"POST"_s, Events), heldBackSeconds > 0 ? 1 : 2);
        // Reaches the end of the pause exactly, at 120 seconds, when sending must be possible
        // again. In the rows without a pause the queue is already empty by now.
        now = now.addSecs(1);
        waitForTask(telemetry.flush());
        QVERIFY(m_panel->count(u"POST"_s, Events) >= 2);
        QVERIFY(telemetry.queue().isEmpty());
    }

    // Events recorded while a batch is in flight survive it, and a second flush cannot start meanwhile.
    void tracksDuringAFlush()
    {
        signIn();
        trackNumbered(0, 3);
        // The 150 ms delay keeps the batch in flight long enough to record events and try a second
        // flush.
        m_panel->on(u"POST"_s, Events, FakeReply::json(200, Json::object()).after(150));
        auto flushing = m_telemetry->flush();
        // Waits until the panel has the request, so the batch is fixed before further events are
        // recorded.
        QVERIFY(m_panel->waitForRequests(1));
        QVERIFY(m_telemetry->isFlushing());
        trackNumbered(3, 5);
        waitForTask(m_telemetry->flush()); // busy: returns at once
        waitForTask(std::move(flushing));
        // Just one request: the second call neither sent anything nor was put off until later.
        QCOMPARE(m_panel->requests().size(), 1);
        QCOMPARE(queuedNames(), range(3, 5));
    }

    // A full queue trimmed while its oldest batch is in flight: the delivered events leave, the newer
    // ones stay (dropping the first 100 blindly would lose ten undelivered events).
    void trimDuringAFlushLosesNothingUndelivered()
    {
        signIn();
        // Fills the queue exactly to its cap, so each event recorded from here on pushes out the
        // oldest one.
        trackNumbered(0, 500);
        m_panel->on(u"POST"_s, Events, FakeReply::json(200, Json::object()).after(150));
        auto flushing = m_telemetry->flush();
        QVERIFY(m_panel->waitForRequests(1));
        trackNumbered(500, 510); // drops e0..e9, which are in the batch
        waitForTask(std::move(flushing));
        // After the trim the queue holds e10 to e509, while the batch was e0 to e99. Taking out
        // the delivered events leaves e100 to e509, 410 in all; removing a hundred by position
        // would also have taken e100 to e109.
        QCOMPARE(queuedNames(), range(100, 510));
    }

    // Each tick sends at most one batch, so 250 events need three: 100, 100 and 50. At 40 ms a
    // tick this is far below the 3000 ms limit.
    void timerDrainsInTicks()
    {
        signIn();
        trackNumbered(0, 250);
        m_panel->on(u"POST"_s, Events, FakeReply::json(200, Json::object()));
        QVERIFY(!m_telemetry->isStarted());
        m_telemetry->start();
        QVERIFY(m_telemetry->isStarted());
        QVERIFY(m_panel->requests().isEmpty()); // no flush at the moment of starting
        // The queue empties in memory before the last flush's durable write returns; the service must
        // outlive that flush, or the flush would resume on a destroyed service.
        QVERIFY(QTest::qWaitFor([&] { return m_telemetry->queue().isEmpty() && !m_telemetry->isFlushing(); },
                                3000));
        QCOMPARE(m_panel->requests().size(), 3);
        QCOMPARE(int(m_panel->requests().last().json()["events"].size()), 50);
    }
};

// The timer and the delayed replies need the event loop of the application object created here.
QTEST_MAIN(TestTelemetryService)
#include "tst_telemetry_service.moc"
