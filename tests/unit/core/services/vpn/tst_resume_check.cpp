// After a suspend: the resume reaches the VPN service through the sleep signal, which sends the heartbeat
// at once (not at the next minute) and ends the session when the panel dropped it meanwhile.

#include "core/services/desktop/sleep_signal.h"
#include "core/services/vpn/resume_check.h"
#include "core/utils/wait_for.h"
#include "support/panel_fixture.h"
#include "support/vpn_service_rig.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString Heartbeat = u"/api/v1/vpn/tunnel/heartbeat"_s;
}

class TestResumeCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aResumeBeatsAtOnceAndA404EndsTheSession()
    {
        PanelFixture fixture;
        fixture.panel().on(u"POST"_s, u"/api/v1/vpn/tunnel"_s,
                           FakeReply::json(201, Json{{"data",
                                                      {{"sessionId", "s-1"},
                                                       {"server", {{"id", "de-fra"}}},
                                                       {"config", "[Interface]\nPrivateKey = x\n"},
                                                       {"peer", {{"endpoint", "198.51.100.7:51820"}}}}}}));
        fixture.panel().on(u"POST"_s, Heartbeat, FakeReply::json(200, Json{{"data", Json::object()}}));
        fixture.panel().on(u"DELETE"_s, u"/api/v1/vpn/tunnel"_s,
                           FakeReply::json(200, Json{{"data", Json::object()}}));
        VpnServiceRig<> rig(u"test/resume_check_stats"_s);
        waitForTask(rig.service.initialize());
        waitForTask(rig.service.connect());
        QTRY_COMPARE(fixture.panel().count(u"POST"_s, Heartbeat), 1); // the one at connect

        SleepSignal sleep;
        checkTunnelOnResume(sleep, rig.service);
        QSignalSpy ended(&rig.service, &VpnService::sessionEnded);
        // While suspended the panel dropped the tunnel; the clock has not moved, so only the resume beats.
        fixture.panel().on(u"POST"_s, Heartbeat, FakeReply::json(404, Json{{"message", "No such tunnel"}}));
        Q_EMIT sleep.resumed();
        QTRY_COMPARE(fixture.panel().count(u"POST"_s, Heartbeat), 2);
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(rig.service.currentStage() != VpnStage::connected);
        QVERIFY(!rig.backend.linkUp);
    }
};

QTEST_GUILESS_MAIN(TestResumeCheck)
#include "tst_resume_check.moc"
