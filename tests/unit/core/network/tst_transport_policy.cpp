// Plain HTTP only to loopback and the local lab; HTTPS everywhere else; the panel client and the speed
// test's own client both refuse before anything is sent.

#include "core/helpers/toast_model.h"
#include "core/network/api_client.h"
#include "core/network/logger_interceptor.h"
#include "core/network/transport_policy.h"
#include "core/utils/wait_for.h"
#include "features/speed_test/data/network/speed_test_http_client.h"
#include "support/fake_panel.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Qt::StringLiterals;

// The first two tests ask the policy directly, without any network. The last one checks that both
// clients really consult it, by looking at how fast and with which error they fail.
class TestTransportPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows that differ in one part of the address show which part decides: scheme, host or
    // position relative to the lab network.
    void allows_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https anywhere") << u"https://panel.example.org/api"_s << true;
        QTest::newRow("http to 127.0.0.1") << u"http://127.0.0.1:8077/api/v1/me"_s << true;
        QTest::newRow("http to 127.8.9.10") << u"http://127.8.9.10/"_s << true;
        // The upper-case host shows that the comparison does not depend on letter case.
        QTest::newRow("http to localhost") << u"http://LOCALHOST:80/"_s << true;
        QTest::newRow("http to ::1") << u"http://[::1]:8077/"_s << true;
        QTest::newRow("http to the lab") << u"http://10.77.0.1:8078/__down?bytes=1"_s << true;
        QTest::newRow("http to the lab's edge") << u"http://10.77.255.254/"_s << true;
        QTest::newRow("http beside the lab") << u"http://10.78.0.1/"_s << false;
        QTest::newRow("http to a public address") << u"http://203.0.113.7/"_s << false;
        QTest::newRow("http to a name") << u"http://panel.example.org/"_s << false;
        // Fails if the host is only compared by its beginning; the whole name has to match.
        QTest::newRow("http to a name that looks local") << u"http://localhost.example.org/"_s << false;
        // A loopback host is not enough when the scheme is neither http nor https.
        QTest::newRow("other scheme") << u"ftp://127.0.0.1/"_s << false;
        QTest::newRow("no host") << u"https:///path"_s << false;
    }
    void allows()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(TransportPolicy::allows(QUrl(url)), allowed);
    }

    void labNetworkSetting()
    {
        QVERIFY(TransportPolicy::isLocal(u"192.168.5.5"_s, u"192.168.5.0/24"_s));
        QVERIFY(!TransportPolicy::isLocal(u"10.77.0.1"_s, QString()));
        QVERIFY(!TransportPolicy::isLocal(u"10.77.0.1"_s, u"not a network"_s));
    }

    // Nothing reaches a listener behind a refused address: the panel client fails with its connection
    // failure and no toast, the speed-test client with its own error.
    void clientsRefuseBeforeSending()
    {
        ToastModel::instance().clear();
        ApiClient client(u"http://203.0.113.7:9"_s, std::chrono::milliseconds(2000));
        client.logger().setEnabled(false);
        QElapsedTimer clock;
        clock.start();
        try {
            waitForTask(client.get(u"/api/v1/me"_s));
            QFAIL("a plain-http request to a public address was sent");
        } catch (const Failure &failure) {
            QVERIFY(failure.isUnknown());
            QCOMPARE(failure.message(), u"Something went wrong. Please check your internet connection."_s);
        }
        QVERIFY(clock.elapsed() < 1000); // refused at once, not after a connection attempt
        QCOMPARE(ToastModel::instance().rowCount(), 0);

        SpeedTestHttpClient speed;
        try {
            waitForTask(speed.download(QUrl(u"http://203.0.113.7/__down?bytes=10"_s), [](qint64) {}));
            QFAIL("a plain-http download from a public address was started");
        } catch (const SpeedTestError &error) {
            // Matching the wording shows that the policy refused the download, and not that it
            // failed for some other reason.
            QVERIFY2(QString::fromUtf8(error.what()).contains(u"only loopback and lab addresses"_s),
                     error.what());
        }

        // Loopback still works.
        FakePanel panel;
        // The counterpart to the refusals: without it, a client that rejected every address would
        // pass too.
        panel.on(u"GET"_s, u"/ok"_s, FakeReply::json(200, Json{{"data", Json::object()}}));
        ApiClient local(panel.baseUrl());
        local.logger().setEnabled(false);
        QCOMPARE(waitForTask(local.get(u"/ok"_s)).statusCode, 200);
    }
};

QTEST_MAIN(TestTransportPolicy)
#include "tst_transport_policy.moc"
