// The connection's desktop notifications: which stage changes are told, and which are not because the user
// started them from the window while looking at it.

#include "core/services/vpn/connection_notices.h"
#include "core/utils/wait_for.h"
#include "support/panel_fixture.h"
#include "support/recording_notifier.h"
#include "support/vpn_service_rig.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Feeds a ConnectionNotices with connection stages and compares the texts that reach a recording
// notifier. Most cases emit the stages straight from the rig's service signal, so no tunnel is
// started; the last case runs a real connect and disconnect against a fake panel. In the table
// test a starting state is played first and its texts dropped, then the window's state and use are
// set, and the stages under test follow. The fixture, rig and notices are rebuilt for each row,
// while the notifier is one shared member that has to be emptied.
Q_DECLARE_METATYPE(QList<VpnStage>)

namespace {

using enum VpnStage;

// Title and body are expected as one entry of the recorded list, joined by a bar; the other
// expected texts are a title alone.
const QString Blocked = u"Connection lost | Internet traffic is blocked until you reconnect or disconnect."_s;

} // namespace

class TestConnectionNotices : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    std::unique_ptr<VpnServiceRig<>> m_rig;
    RecordingNotifier m_notifier;
    // Read through a callback when the notices ask, so a test can change it after they have been
    // built.
    bool m_windowActive = false;
    std::unique_ptr<ConnectionNotices> m_notices;

    // Emits the signal without moving the service's own state. The comparisons follow with no
    // event loop in between, so the notices have to react within the emit.
    void publish(const QList<VpnStage> &stages)
    {
        for (VpnStage stage : stages)
            Q_EMIT m_rig->service.stageStream(stage);
    }

private Q_SLOTS:
    // Qt Test calls this before every data row too, so no stage or window use carries over from
    // one row to the next.
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        m_rig = std::make_unique<VpnServiceRig<>>(u"test/connection_notices_stats"_s);
        m_notifier.shown.clear();
        m_windowActive = false;
        m_notices = std::make_unique<ConnectionNotices>(m_rig->service, m_notifier,
                                                        [this] { return m_windowActive; });
    }

    void cleanup()
    {
        // The notices were built on the rig's service, so they go first; the rest follows in the
        // reverse of the order in init().
        m_notices.reset();
        m_rig.reset();
        m_fixture.reset();
    }

    void toldUnlessAskedForInTheActiveWindow_data()
    {
        QTest::addColumn<QList<VpnStage>>("before");
        QTest::addColumn<bool>("fromWindow");
        QTest::addColumn<bool>("windowActive");
        QTest::addColumn<QList<VpnStage>>("stages");
        QTest::addColumn<QStringList>("told");

        const QList<VpnStage> up{preparing, connecting, connected};
        const QList<VpnStage> down{disconnecting, disconnected};
        QTest::newRow("connect from elsewhere")
            << QList<VpnStage>{} << false << false << up << QStringList{u"Connected"_s};
        QTest::newRow("connect from the active window")
            << QList<VpnStage>{} << true << true << up << QStringList{};
        // Both conditions are needed for silence: the control was used, but with the window
        // inactive the user may not see the result, so "Connected" is told.
        QTest::newRow("connect from the window while it is not active")
            << QList<VpnStage>{} << true << false << up << QStringList{u"Connected"_s};
        QTest::newRow("disconnect from elsewhere")
            << up << false << false << down << QStringList{u"Disconnected"_s};
        QTest::newRow("disconnect from the active window") << up << true << true << down << QStringList{};
        // No disconnecting stage comes before disconnected here, which turns the text from
        // "Disconnected" into "Connection lost". The active window does not silence it, since no
        // control was used.
        QTest::newRow("drop while the window is active")
            << up << false << true << QList<VpnStage>{disconnected} << QStringList{u"Connection lost"_s};
        QTest::newRow("drop held by the leak block")
            << up << false << true << QList<VpnStage>{blocked} << QStringList{Blocked};
        // Starting from blocked, an orderly stop reads as a plain disconnect. The blocked text
        // itself was told during the starting state and is cleared before the comparison.
        QTest::newRow("block lifted")
            << QList<VpnStage>{blocked} << false << false << down << QStringList{u"Disconnected"_s};
        // Passing through disconnecting and back to connected is no net change, so a second
        // "Connected" would be wrong.
        QTest::newRow("a refused stop leaves it connected")
            << up << false << false << QList<VpnStage>{disconnecting, connected} << QStringList{};
        QTest::newRow("a failed connect is told where it was asked for")
            << QList<VpnStage>{} << false << false << QList<VpnStage>{preparing, connecting, error}
            << QStringList{};
        QTest::newRow("a repeated stage is told once")
            << QList<VpnStage>{} << false << false << QList<VpnStage>{preparing, connected, connected}
            << QStringList{u"Connected"_s};
        // Using the control covers one outcome: connected is silent, but the disconnected after it
        // is told although the window is still active.
        QTest::newRow("the window's quiet ends with its change")
            << QList<VpnStage>{} << true << true << QList<VpnStage>{preparing, connected, disconnected}
            << QStringList{u"Connection lost"_s};
        QTest::newRow("a switch from elsewhere: the last one stays on top")
            << up << false << false << QList<VpnStage>{disconnecting, disconnected, preparing, connected}
            << QStringList{u"Disconnected"_s, u"Connected"_s};
    }
    // The order matters: the starting stages may tell something themselves ("Connected" for the up
    // list), so the list is cleared after them, and the control is marked as used just before the
    // stages it should silence.
    void toldUnlessAskedForInTheActiveWindow()
    {
        QFETCH(QList<VpnStage>, before);
        QFETCH(bool, fromWindow);
        QFETCH(bool, windowActive);
        QFETCH(QList<VpnStage>, stages);
        QFETCH(QStringList, told);
        publish(before);
        m_notifier.shown.clear();
        m_windowActive = windowActive;
        if (fromWindow)
            m_notices->windowControlUsed();
        publish(stages);
        QCOMPARE(m_notifier.shown, told);
    }

    void nothingWhenTurnedOff()
    {
        m_notices->setEnabled(false);
        // With notices enabled these stages would tell at least "Connected", so the empty list
        // shows the switch at work.
        publish({preparing, connected, blocked, disconnected});
        QVERIFY(m_notifier.shown.isEmpty());
    }

    void namesTheLocationConnectedTo()
    {
        // The expected text takes the city and the country's name from this reply, not the server
        // id or the country code.
        m_fixture->panel().on(
            u"POST"_s, u"/api/v1/vpn/tunnel"_s,
            FakeReply::json(201, Json{{"data",
                                       {{"sessionId", "s-1"},
                                        {"server",
                                         {{"id", "de-fra"},
                                          {"city", "Frankfurt"},
                                          {"country", {{"code", "DE"}, {"name", "Germany"}}}}},
                                        {"config", "[Interface]\nPrivateKey = x\n"},
                                        {"peer", {{"endpoint", "198.51.100.7:51820"}}}}}}));
        // The heartbeat and the release are sent by the service on its own, so their answers are
        // registered before connecting.
        m_fixture->panel().on(u"POST"_s, u"/api/v1/vpn/tunnel/heartbeat"_s,
                              FakeReply::json(200, Json{{"data", Json::object()}}));
        m_fixture->panel().on(u"DELETE"_s, u"/api/v1/vpn/tunnel"_s,
                              FakeReply::json(200, Json{{"data", Json::object()}}));
        waitForTask(m_rig->service.initialize());
        waitForTask(m_rig->service.connect());
        // Stages emitted by hand give a bare "Connected"; the location appears here because a real
        // session is behind the stage.
        QCOMPARE(m_notifier.shown, QStringList{u"Connected to Frankfurt, Germany"_s});
        // Nothing left in flight when the service goes: the first heartbeat answered, the tunnel released.
        QTRY_COMPARE(m_fixture->panel().count(u"POST"_s, u"/api/v1/vpn/tunnel/heartbeat"_s), 1);
        QVERIFY(waitForTask(m_rig->service.disconnect()).down);
        // Polled, because the release request may reach the panel after disconnect() has already
        // reported the tunnel down.
        QTRY_COMPARE(m_fixture->panel().count(u"DELETE"_s, u"/api/v1/vpn/tunnel"_s), 1);
    }
};

// A core application without a GUI is enough, since the notifier records texts and shows nothing.
QTEST_GUILESS_MAIN(TestConnectionNotices)
#include "tst_connection_notices.moc"
