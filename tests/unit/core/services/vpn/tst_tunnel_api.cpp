// The tunnel endpoints through the real API client, against the fake panel over loopback HTTP.

#include "core/network/api_client.h"
#include "core/services/vpn/tunnel_api.h"
#include "core/utils/wait_for.h"
#include "support/fake_panel.h"
#include "support/json_compare.h"
#include "support/scratch_store.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Sends provision, heartbeat and disconnect through a real client to a scripted panel, and checks
// both the requests that arrive and how leniently the answers are read. A test sets a reply for a
// method and path, runs the call to its end with waitForTask, then looks at the returned value or
// the recorded request. The data rows hold raw JSON text, so wrong types and missing parts reach
// the reader just as a panel would send them. Panel, client and API are built anew around each
// test, because each is constructed from the one before.
const QString Tunnel = u"/api/v1/vpn/tunnel"_s;
const QString Heartbeat = u"/api/v1/vpn/tunnel/heartbeat"_s;

} // namespace

class TestTunnelApi : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchStore> m_store;
    std::unique_ptr<FakePanel> m_panel;
    std::unique_ptr<ApiClient> m_client;
    std::unique_ptr<TunnelApi> m_api;

    TunnelApi &api() { return *m_api; }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<ScratchStore>();
        m_panel = std::make_unique<FakePanel>();
        m_client = std::make_unique<ApiClient>(m_panel->baseUrl());
        m_api = std::make_unique<TunnelApi>(*m_client);
    }
    void cleanup()
    {
        // The reverse of the order in init: the API is built on the client and the client on the
        // panel's address, so each goes before what it uses.
        m_api.reset();
        m_client.reset();
        m_panel.reset();
        m_store.reset();
    }

    void provisionBodiesAndKeys()
    {
        m_panel->on(u"POST"_s, Tunnel, FakeReply::json(201, Json{{"data", {{"config", "X"}}}}));
        waitForTask(api().provision(u"de-1"_s));
        // Without a server the serverId key is left out of the body altogether, not sent as null
        // or as an empty text.
        waitForTask(api().provision());
        const auto requests = m_panel->requests(u"POST"_s, Tunnel);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(QString::fromUtf8(requests[0].body), uR"({"serverId":"de-1","protocol":"wireguard"})"_s);
        QCOMPARE(QString::fromUtf8(requests[1].body), uR"({"protocol":"wireguard"})"_s);
        // Each provision call carries a key of its own, 32 lowercase hex digits. A missing header
        // becomes an empty array, which fails the pattern.
        const QRegularExpression hex32(u"^[0-9a-f]{32}$"_s);
        const QByteArray first = requests[0].header("Idempotency-Key").value_or(QByteArray());
        const QByteArray second = requests[1].header("Idempotency-Key").value_or(QByteArray());
        QVERIFY2(hex32.match(QString::fromLatin1(first)).hasMatch(), first.constData());
        QVERIFY2(hex32.match(QString::fromLatin1(second)).hasMatch(), second.constData());
        QVERIFY(first != second);
    }

    void sessionReading_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("serverId");
        QTest::addColumn<QString>("createdAtUtc");
        QTest::newRow("minimal envelope") << uR"({"data": {"config": "X", "peer": {"endpoint": "Y"}}})"_s
                                          << true << u"X"_s << QString() << QString();
        // A number where text is expected is read as its text, so 5 becomes "5". The server id 9
        // further down is treated alike.
        QTest::newRow("config a number") << uR"({"data": {"config": 5, "peer": {"endpoint": "Y"}}})"_s << true
                                         << u"5"_s << QString() << QString();
        // The configuration is still read, but a session without an endpoint does not count as
        // usable.
        QTest::newRow("no endpoint") << uR"({"data": {"config": "X"}})"_s << false << u"X"_s << QString()
                                     << QString();
        QTest::newRow("peer not an object")
            << uR"({"data": {"config": "X", "peer": "Y"}})"_s << false << u"X"_s << QString() << QString();
        // Without a data envelope the body itself is read as the session. 10:00 at +02:00 is 08:00
        // in UTC, the form the test compares.
        QTest::newRow("bare body, zoned date")
            << uR"({"config": "X", "peer": {"endpoint": "Y"}, "server": {"id": 9, "name": "Oslo"},
                   "createdAt": "2026-03-01T10:00:00+02:00"})"_s
            << true << u"X"_s << u"9"_s << u"2026-03-01T08:00:00Z"_s;
        // A date that cannot be parsed leaves createdAt empty and a list leaves the server id
        // empty; neither makes provision throw.
        QTest::newRow("date a word, server a list")
            << uR"({"data": {"createdAt": "yesterday", "server": [1]}})"_s << false << QString() << QString()
            << QString();
        QTest::newRow("data not an object")
            << uR"({"data": [1, 2]})"_s << false << QString() << QString() << QString();
    }
    void sessionReading()
    {
        QFETCH(QString, answer);
        QFETCH(bool, usable);
        QFETCH(QString, config);
        QFETCH(QString, serverId);
        QFETCH(QString, createdAtUtc);
        m_panel->on(u"POST"_s, Tunnel, FakeReply::json(200, Json::parse(answer.toStdString())));
        const TunnelSession session = waitForTask(api().provision(u"de-1"_s));
        QCOMPARE(session.isUsable(), usable);
        QCOMPARE(session.config(), config);
        QCOMPARE(session.server().id(), serverId);
        // No row names a protocol, so this is the value a session falls back to.
        QCOMPARE(session.protocol(), u"wireguard"_s);
        // An empty expected text stands for a session without a date.
        QCOMPARE(session.createdAt().has_value(), !createdAtUtc.isEmpty());
        if (session.createdAt())
            QCOMPARE(session.createdAt()->toUTC().toString(Qt::ISODate), createdAtUtc);
    }

    void heartbeat_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("rx");
        QTest::addColumn<qint64>("tx");
        QTest::addColumn<bool>("measured");
        QTest::newRow("no transfer") << uR"({"data": {"ok": true}})"_s << qint64(0) << qint64(0) << false;
        // Digits in quotes count as a number, and a fraction is cut off, not rounded: 5368709120.7
        // gives 5368709120. That figure also exceeds 32 bits, so the counters must be 64 bits
        // wide.
        QTest::newRow("lenient figures")
            << uR"({"data": {"transfer": {"rxBytes": "1024", "txBytes": 5368709120.7, "measuredAt": "2026-03-01T10:00:00Z"}}})"_s
            << qint64(1024) << qint64(5368709120) << true;
        QTest::newRow("transfer not an object") << uR"({"transfer": 3})"_s << qint64(0) << qint64(0) << false;
    }
    void heartbeat()
    {
        QFETCH(QString, answer);
        QFETCH(qint64, rx);
        QFETCH(qint64, tx);
        QFETCH(bool, measured);
        m_panel->on(u"POST"_s, Heartbeat, FakeReply::json(200, Json::parse(answer.toStdString())));
        const TunnelTransfer transfer = waitForTask(api().heartbeat());
        QCOMPARE(transfer.rxBytes(), rx);
        QCOMPARE(transfer.txBytes(), tx);
        QCOMPARE(transfer.measuredAt().has_value(), measured);
        // A heartbeat sends an empty JSON object, whereas the disconnect request has no body at
        // all.
        QCOMPARE(QString::fromUtf8(m_panel->requests(u"POST"_s, Heartbeat).first().body), u"{}"_s);
    }

    // The panel's refusals reach the caller unchanged, with their codes.
    void failuresPassThrough()
    {
        m_panel->on(u"POST"_s, Tunnel,
                    FakeReply::json(403, Json{{"message", "Premium only"}, {"code", "PREMIUM_REQUIRED"}}));
        m_panel->on(u"DELETE"_s, Tunnel, FakeReply::json(500, Json{{"message", "Oops"}}));
        try {
            waitForTask(api().provision(u"jp-1"_s));
            QFAIL("provision did not fail");
        } catch (const Failure &failure) {
            // Comparing the whole failure covers the status, the message and the code in one step.
            QCOMPARE(failure, Failure(ApiFailure(403, u"Premium only"_s, u"PREMIUM_REQUIRED"_s)));
        }
        QVERIFY_THROWS_EXCEPTION(Failure, waitForTask(api().disconnect()));
        QCOMPARE(m_panel->requests(u"DELETE"_s, Tunnel).first().body, QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestTunnelApi)
#include "tst_tunnel_api.moc"
