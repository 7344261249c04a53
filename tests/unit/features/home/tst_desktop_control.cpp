// The client as other programs control it (what D-Bus and the command line reach), over the real home and
// servers controllers, a VPN service on a scripted engine and a fake panel: the window's rules as refusals,
// a connect by name and to the remembered location, a switch, a disconnect, and the status it reports.

#include "core/helpers/toast_model.h"
#include "core/services/vpn/vpn_disclosure.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "features/home/presentation/desktop_control.h"
#include "support/screen_rig.h"
#include "support/test_catalogue.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Tunnel = u"/api/v1/vpn/tunnel"_s;
const QString Servers = u"/api/v1/servers"_s;
// init registers a handler under this name and hands the same name to ScreenRig, so the two must
// agree.
const QString StatsChannel = u"test/desktop_control_stats"_s;

const Json Catalogue = TestCatalogue::locations();

// Gives the serverId of the newest tunnel request. An empty result means either that nothing was
// posted or that the request left the choice open, so tests that must tell these apart also count
// the POSTs.
std::optional<std::string> requestedServer(const FakePanel &panel)
{
    const QList<FakeRequest> requests = panel.requests(u"POST"_s, Tunnel);
    if (requests.isEmpty())
        return std::nullopt;
    const Json body = requests.last().json();
    return body.contains("serverId") ? std::optional(body["serverId"].get<std::string>()) : std::nullopt;
}

} // namespace

// init builds a new rig and control before every test row and cleanup takes them down. The tests
// drive m_control, then check the outcome from three sides: the refusal it returns, the requests
// the panel received and the state of the shared controllers.
class TestDesktopControl : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenRig> m_rig;
    // Built over objects that m_rig owns, so it has to go before the rig does. The declaration
    // order gives that, and cleanup does it explicitly.
    std::unique_ptr<DesktopControl> m_control;

    FakePanel &panel() { return m_rig->panel(); }

    // Saves a user with nothing but an id. No entitlements are given, which makes this the free
    // account that the premium rows rely on.
    void signIn()
    {
        waitForTask(SessionStore::instance().saveSession(u"tok"_s, std::nullopt, Json{{"id", 7}}));
    }

    // Runs the connect to its end. No value means the command went through; a value carries a
    // reason code for programs and a message for people.
    std::optional<ControlRefusal> connectTo(const QString &location)
    {
        return waitForTask(m_control->connectTo(location));
    }

private Q_SLOTS:
    void init()
    {
        MethodChannel::setHandler(StatsChannel, [](QString, Json) -> QCoro::Task<Json> {
            co_return Json{{"rxBytes", 0}, {"txBytes", 0}};
        });
        m_rig = std::make_unique<ScreenRig>(StatsChannel);
        // A function answers here instead of a fixed reply, so the tunnel can follow the request.
        // The switch test needs that: Berlin and then Frankfurt come from the same route.
        panel().on(u"POST"_s, Tunnel, FakePanel::Handler(TestCatalogue::tunnelFor));
        panel().on(u"POST"_s, Tunnel + u"/heartbeat"_s, FakeReply::json(200, Json{{"data", Json::object()}}));
        panel().on(u"DELETE"_s, Tunnel, FakeReply::json(200, Json{{"data", Json::object()}}));
        panel().on(u"GET"_s, Servers, FakeReply::json(200, Json{{"data", Catalogue}}));
        panel().on(u"GET"_s, Servers + u"/recommended"_s,
                   FakeReply::json(200, Json{{"data", Json::object()}}));
        m_control = std::make_unique<DesktopControl>(m_rig->home(), m_rig->servers(), m_rig->vpn().service,
                                                     SessionStore::instance());
    }

    void cleanup()
    {
        // The control goes first because it refers to the rig's controllers and service. The stats
        // handler is removed last, once the rig that was given the channel is gone.
        m_control.reset();
        m_rig.reset();
        MethodChannel::setHandler(StatsChannel, {});
    }

    // In each row one condition fails while the ones before it hold. "signed out", for example,
    // has the disclosure accepted and a location that exists, so the reason can only come from the
    // missing session.
    void refusesWhatTheWindowWouldRefuse_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("disclosed");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("says");
        QTest::newRow("signed out") << false << true << u"berlin"_s << u"NotSignedIn"_s << u"Sign in"_s;
        QTest::newRow("disclosure not accepted")
            << true << false << u"berlin"_s << u"DisclosureRequired"_s << u"Quorvel window"_s;
        QTest::newRow("unknown name")
            << true << true << u"atlantis"_s << u"UnknownLocation"_s << u"atlantis"_s;
        // The upper-case country name still matches, but it fits both Frankfurt and Berlin.
        // Instead of picking one, the refusal lists the ids the caller can use.
        QTest::newRow("a country with two cities")
            << true << true << u"GERMANY"_s << u"AmbiguousLocation"_s << u"de-fra, de-ber"_s;
        QTest::newRow("premium location on a free account")
            << true << true << u"tokyo"_s << u"Locked"_s << u"Tokyo, Japan is a premium location"_s;
    }
    void refusesWhatTheWindowWouldRefuse()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, disclosed);
        QFETCH(QString, location);
        QFETCH(QString, reason);
        QFETCH(QString, says);
        if (signedIn)
            signIn();
        // The disclosure is set in both directions, so the row does not depend on what the store
        // held before.
        if (disclosed)
            waitForTask(VpnDisclosure::accept());
        else
            waitForTask(VpnDisclosure::reset());

        const std::optional<ControlRefusal> refusal = connectTo(location);
        QVERIFY(refusal.has_value());
        QCOMPARE(refusal->reason, reason);
        // The row holds just a telling fragment of the message. The whole text is printed when the
        // fragment is absent.
        QVERIFY2(refusal->message.contains(says), qPrintable(refusal->message));
        // A refusal has to come before any effect: no tunnel was asked for and the service never
        // left its idle stage.
        QCOMPARE(panel().count(u"POST"_s, Tunnel), 0);
        QCOMPARE(m_rig->vpn().service.currentStage(), VpnStage::disconnected);
    }

    // One continuous session whose steps build on each other: the switch needs the first
    // connection, and the last connect needs the location that the switch left remembered. The
    // steps cannot be reordered.
    void connectsByNameSwitchesAndReturnsToTheRememberedLocation()
    {
        signIn();
        waitForTask(VpnDisclosure::accept());
        QSignalSpy changes(m_control.get(), &VpnControl::statusChanged);

        QCOMPARE(connectTo(u"Berlin"_s), std::nullopt);
        QCOMPARE(requestedServer(panel()), std::optional<std::string>("de-ber"));
        // The command goes through the same servers controller the window uses, so the selection
        // shown there moves along with it.
        QCOMPARE(m_rig->servers().state().selectedServer->id(), u"de-ber"_s);
        // The start time may arrive after the connect task has finished, so it is awaited before
        // the status is copied.
        QTRY_VERIFY(!m_control->status().since.isEmpty());
        ControlStatus status = m_control->status();
        QCOMPARE(status.stage, u"connected"_s);
        QCOMPARE(status.location, u"Berlin, Germany"_s);
        QCOMPARE(status.address, u"198.51.100.7"_s);
        QVERIFY(QDateTime::fromString(status.since, Qt::ISODate).isValid());
        QVERIFY(!changes.isEmpty());

        // Connected elsewhere: the same location is nothing to do; another is a switch that keeps the block.
        QCOMPARE(connectTo(u"de-ber"_s), std::nullopt);
        // Still the one POST from the first connect: naming the current location by its id was
        // recognised as no change, although the first call used the city name.
        QCOMPARE(panel().count(u"POST"_s, Tunnel), 1);
        QCOMPARE(connectTo(u"frankfurt"_s), std::nullopt);
        QCOMPARE(requestedServer(panel()), std::optional<std::string>("de-fra"));
        // Exactly one stop so far, made by the switch. KeepBlock holds traffic back between the
        // old tunnel and the new one, where a plain stop would let it out.
        QCOMPARE(m_rig->vpn().backend.stops, QList<TunnelStop>{TunnelStop::KeepBlock});
        QCOMPARE(m_control->status().location, u"Frankfurt, Germany"_s);

        QCOMPARE(waitForTask(m_control->disconnect()), std::nullopt);
        status = m_control->status();
        QCOMPARE(status.stage, u"disconnected"_s);
        QVERIFY(status.location.isEmpty() && status.since.isEmpty() && status.address.isEmpty());
        // Disconnecting when nothing is connected is accepted as already done, not refused.
        QCOMPARE(waitForTask(m_control->disconnect()), std::nullopt);

        // No name: the location remembered from the last connect.
        QCOMPARE(connectTo(QString()), std::nullopt);
        QCOMPARE(requestedServer(panel()), std::optional<std::string>("de-fra"));
    }

    void aFailedConnectIsReportedWithTheScreensMessage()
    {
        signIn();
        waitForTask(VpnDisclosure::accept());
        // The panel grants the tunnel and the engine then fails, so the error arises late in the
        // connect and not from one of the early refusals.
        m_rig->vpn().backend.start = FakeTunnelBackend::Start::FailsInHelper;
        const std::optional<ControlRefusal> refusal = connectTo(u"berlin"_s);
        QVERIFY(refusal.has_value());
        QCOMPARE(refusal->reason, u"ConnectFailed"_s);
        // The text must be the one the home controller shows, so that a command-line user and the
        // window read the same explanation.
        QCOMPARE(refusal->message, *m_rig->home().state().message);
    }

    // An empty connectsTo means that no request may name a server, and an empty toast means that
    // no toast may appear. The signed-out row expects both: starting up without a session stays
    // silent.
    void connectAtStartTakesTheRememberedLocationOrSaysWhyNot_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("connectsTo");
        QTest::addColumn<QString>("toast");
        QTest::newRow("signed out: nothing at all") << false << u"de-ber"_s << QString() << QString();
        QTest::newRow("the remembered location") << true << u"de-ber"_s << u"de-ber"_s << QString();
        QTest::newRow("a remembered premium location is refused")
            << true << u"jp-tyo"_s << QString() << u"Tokyo, Japan is a premium location"_s;
    }
    void connectAtStartTakesTheRememberedLocationOrSaysWhyNot()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, remembered);
        QFETCH(QString, connectsTo);
        QFETCH(QString, toast);
        if (signedIn)
            signIn();
        waitForTask(VpnDisclosure::accept());
        // Looks up the catalogue record with the remembered id and stores it through the servers
        // controller, the same way a real connection leaves it behind.
        for (const Json &server : Catalogue) {
            if (QString::fromStdString(server["id"].get<std::string>()) == remembered)
                waitForTask(m_rig->servers().handle(SaveConnectedServer{VpnServerEntity::fromJson(server)}));
        }
        // The toast model is shared by the whole process, so leftovers from earlier rows would
        // otherwise be counted below.
        ToastModel::instance().clear();

        waitForTask(m_control->connectAtStart());
        // Compares both directions at once: for the premium row, no request and an empty
        // connectsTo give false on both sides.
        QCOMPARE(requestedServer(panel()).has_value(), !connectsTo.isEmpty());
        if (!connectsTo.isEmpty())
            QCOMPARE(QString::fromStdString(*requestedServer(panel())), connectsTo);
        const QList<Toast> &toasts = ToastModel::instance().toasts();
        QCOMPARE(toasts.isEmpty(), toast.isEmpty());
        if (!toast.isEmpty())
            QVERIFY2(toasts.first().message.contains(toast), qPrintable(toasts.first().message));
    }

    void locationsListTheCatalogueWithLocks()
    {
        // The answer is a pair of the list and an optional refusal. Signed out, the refusal is
        // set; signed in, it is absent and the list counts.
        QCOMPARE(waitForTask(m_control->locations()).second->reason, u"NotSignedIn"_s);
        signIn();
        const auto answer = waitForTask(m_control->locations());
        QVERIFY(!answer.second);
        QCOMPARE(answer.first.size(), 3);
        // Checked by position, so the catalogue's order is part of the expectation. The last field
        // is the lock, true for the premium location.
        QCOMPARE(answer.first.at(2),
                 (ControlLocation{u"jp-tyo"_s, u"Tokyo"_s, u"Japan"_s, u"Tokyo 1"_s, true}));
    }
};

// Runs under a core application without a GUI. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDesktopControl)
#include "tst_desktop_control.moc"
