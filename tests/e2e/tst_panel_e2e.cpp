// End to end, as root: the real client services and controllers against the real local panel and its
// exit lab. The whole test runs inside a network namespace of its own (the test re-runs itself through
// `ip netns exec`), so the panel's lab, the client's tunnel and /etc/wireguard (bind-mounted from
// /etc/netns/<namespace>) never touch this machine's own network or files. The lab's names use their
// own prefix, so a demo lab on the same machine is left alone.
//
// The road: sign up, read the mailed code from the panel's development outbox, verify; pass the
// disclosure and connect to a location; see the tunnel carry traffic (a WireGuard handshake, and the
// address lookup answering with the exit's address); switch location; run the speed test through the
// tunnel against that exit's shaped rate; disconnect; delete the account.

#include "app/init_service_locator.h"
#include "app/router/route_guard.h"
#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "core/services/auth/auth_service.h"
#include "core/services/device/device_info_service.h"
#include "core/services/vpn/device_stats.h"
#include "core/services/vpn/linux_device_stats.h"
#include "core/services/vpn/system_process_runner.h"
#include "core/services/vpn/tunnel_api.h"
#include "core/services/vpn/vpn_clock.h"
#include "core/services/vpn/vpn_disclosure.h"
#include "core/services/vpn/vpn_service.h"
#include "core/services/vpn/wireguard_engine.h"
#include "core/services/vpn/wireguard_linux.h"
#include "core/store/session_store.h"
#include "core/utils/method_channel.h"
#include "core/utils/wait_for.h"
#include "features/home/presentation/home_bloc.h"
#include "features/network_info/data/datasources/network_info_remote_datasource.h"
#include "features/network_info/presentation/network_info_bloc.h"
#include "features/servers/presentation/servers_bloc.h"
#include "features/speed_test/data/datasources/speed_test_remote_datasource.h"
#include "features/speed_test/presentation/speed_test_bloc.h"
#include "support/run_sync.h"
#include "support/scratch_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

const QString HostNamespace = u"quorvel-e2e-panel"_s;
const QString LabPrefix = u"qve"_s;
const char *const InsideVariable = "QUORVEL_PANEL_E2E_INSIDE";
const char *const SkipVariable = "QUORVEL_PANEL_E2E_SKIP";
const QString PanelUrl = u"http://127.0.0.1:8077"_s;
const QString ServiceUrl = u"http://10.77.0.1:8078"_s;
constexpr int InnerBudgetMs = 160000;

/// Stops what runs in `ns`, then deletes it and its /etc/netns directory.
void removeNamespace(const QString &ns)
{
    const auto pids = [&ns] {
        return QString::fromLatin1(runSync(u"ip"_s, {u"netns"_s, u"pids"_s, ns}, {}, 5000).standardOutput)
            .split(u'\n', Qt::SkipEmptyParts);
    };
    QStringList running = pids();
    for (const QString &pid : running)
        ::kill(pid.toInt(), SIGTERM);
    for (int i = 0; i < 50 && !running.isEmpty(); ++i) {
        QThread::msleep(100);
        running = pids();
    }
    for (const QString &pid : running)
        ::kill(pid.toInt(), SIGKILL);
    runSync(u"ip"_s, {u"netns"_s, u"del"_s, ns}, {}, 5000);
    QDir(u"/etc/netns/"_s + ns).removeRecursively();
    QDir().rmdir(u"/etc/netns"_s); // only when empty
}

/// The outer run: makes the namespace, runs this program again inside it, and removes it after.
int runInsideNamespace(int argc, char *argv[])
{
    removeNamespace(HostNamespace); // a killed run's leftovers
    QString skip;
    if (runSync(u"ip"_s, {u"netns"_s, u"add"_s, HostNamespace}).exitStatus != 0)
        skip = u"network namespaces cannot be created here"_s;
    else if (runSync(u"ip"_s, {u"-n"_s, HostNamespace, u"link"_s, u"set"_s, u"lo"_s, u"up"_s}).exitStatus != 0
             || !QDir().mkpath(u"/etc/netns/"_s + HostNamespace + u"/wireguard"_s)
             || ::chmod(QFile::encodeName(u"/etc/netns/"_s + HostNamespace + u"/wireguard"_s).constData(),
                        0700)
                    != 0)
        skip = u"the test's namespace cannot be prepared"_s;

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    QProcess inner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(InsideVariable), u"1"_s);
    if (!skip.isEmpty())
        environment.insert(QString::fromLatin1(SkipVariable), skip);
    inner.setProcessEnvironment(environment);
    inner.setProcessChannelMode(QProcess::ForwardedChannels);
    if (skip.isEmpty())
        inner.start(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, HostNamespace, self} + arguments);
    else
        inner.start(self, arguments);
    int status = 1;
    if (inner.waitForStarted(10000)) {
        if (inner.waitForFinished(InnerBudgetMs + 10000)) {
            status = inner.exitStatus() == QProcess::NormalExit ? inner.exitCode() : 1;
        } else {
            std::fprintf(stderr, "The panel end-to-end test ran out of time.\n");
            inner.terminate();
            if (!inner.waitForFinished(20000))
                inner.kill();
            inner.waitForFinished(2000);
        }
    }
    if (skip.isEmpty())
        removeNamespace(HostNamespace);
    return status;
}

/// Runs the event loop, as the application does, until `predicate` holds or `timeoutMs` pass.
/// (QTest::qWaitFor sleeps between its rounds, which would starve a streamed upload.)
template<class Predicate> bool runUntil(Predicate predicate, int timeoutMs)
{
    if (predicate())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (predicate())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(20);
    deadline.start(timeoutMs);
    loop.exec();
    return predicate();
}

/// Goodput of TCP through the lab's tunnel at a shaped rate: the rate is measured on the veth link,
/// which carries each 1368-byte TCP payload (1420-byte inner packet) as a 1498-byte frame (WireGuard's
/// 32 bytes and padding to 16, UDP, IPv4 and Ethernet headers).
double expectedGoodputMbit(int shapedMbit) { return shapedMbit * 1368.0 / 1498.0; }

} // namespace

class TestPanelE2E : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ScratchStore> m_store;
    QProcess m_panel;
    QByteArray m_panelOutput;
    Json m_lab;
    QString m_email;

    std::unique_ptr<WireGuardLinux> m_backend;
    std::unique_ptr<WireGuardEngine> m_engine;
    std::unique_ptr<TunnelApi> m_api;
    std::unique_ptr<DeviceStats> m_stats;
    std::unique_ptr<SystemVpnClock> m_clock;
    std::unique_ptr<VpnService> m_vpn;
    std::unique_ptr<HomeBloc> m_home;
    std::unique_ptr<ServersBloc> m_servers;
    std::unique_ptr<NetworkInfoBloc> m_networkInfo;
    std::unique_ptr<LinuxDeviceStats> m_deviceStats;

    /// A GET to the panel's development endpoints (loopback only), as JSON.
    Json devGet(const QString &path)
    {
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(PanelUrl + path)));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
            return Json();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return Json::parse(body.toStdString(), nullptr, false).value("data", Json());
    }

    const Json &exitOf(const QString &id) const
    {
        for (const Json &exit : m_lab["exits"])
            if (exit["id"] == id.toStdString())
                return exit;
        static const Json none;
        return none;
    }

    std::optional<VpnServerEntity> location(const QString &id) const
    {
        for (const VpnServerEntity &server : m_servers->state().vpnServers.value_or(QList<VpnServerEntity>()))
            if (server.id() == id)
                return server;
        return std::nullopt;
    }

    QString lookupAddress()
    {
        m_networkInfo->add(GetNetworkInfo{});
        if (!QTest::qWaitFor([this] { return m_networkInfo->state().status != Status::Loading; }, 15000))
            return u"(no answer)"_s;
        const auto &entity = m_networkInfo->state().networkInfoEntity;
        return entity ? entity->query.value_or(QString()) + u" "_s + entity->city.value_or(QString())
                      : u"(none)"_s;
    }

    /// Connects through the home controller; answers what went wrong, or nothing.
    QString connectTo(const QString &id)
    {
        const std::optional<VpnServerEntity> server = location(id);
        if (!server)
            return u"no location "_s + id;
        waitForTask(m_home->handle(ConnectVpn{server}));
        if (!QTest::qWaitFor([this] { return m_home->state().vpnIsConnected; }, 25000))
            return u"not connected: "_s + m_home->state().message.value_or(u"no message"_s);
        return {};
    }

    /// The client's tunnel completed a handshake with the exit.
    bool handshaken()
    {
        const QStringList fields =
            QString::fromUtf8(
                runSync(u"wg"_s, {u"show"_s, u"quorvel"_s, u"latest-handshakes"_s}).standardOutput)
                .split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
        return fields.size() >= 2 && fields.at(1).toLongLong() > 0;
    }

    /// The peers of an exit's WireGuard server.
    QStringList exitPeers(const QString &id)
    {
        const Json &exit = exitOf(id);
        return QString::fromUtf8(
                   inNs(QString::fromStdString(exit.value("namespace", std::string())),
                        {u"wg"_s, u"show"_s,
                         QString::fromStdString(exit.value("wireGuardLink", std::string())), u"peers"_s})
                       .standardOutput)
            .split(u'\n', Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("The panel end-to-end test needs root (network namespaces, WireGuard links); skipped.");
        if (qEnvironmentVariableIsSet(SkipVariable))
            QSKIP(qPrintable(u"The panel end-to-end test is skipped: "_s + qEnvironmentVariable(SkipVariable)
                             + u"."_s));
        if (!qEnvironmentVariableIsSet(InsideVariable))
            QSKIP("The panel end-to-end test runs only inside its own namespace; skipped.");
        for (const char *tool : {"ip", "wg", "wg-quick", "wireguard-go", "tc", "sudo"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(u"The panel end-to-end test needs "_s + QString::fromLatin1(tool)
                                 + u"; skipped."_s));
        }
        if (!QFile::exists(u"/dev/net/tun"_s))
            QSKIP("The panel end-to-end test needs /dev/net/tun; skipped.");
        // wireguard-go's control sockets are shared by every namespace: a running "quorvel" tunnel is
        // someone's, and is left alone.
        if (QFile::exists(u"/var/run/wireguard/quorvel.sock"_s))
            QSKIP("A quorvel tunnel is running on this machine; the panel end-to-end test leaves it alone "
                  "and is skipped.");

        QVERIFY(m_dir.isValid());
        m_panel.setProcessChannelMode(QProcess::MergedChannels);
        m_panel.start(QStringLiteral(QUORVEL_PANEL), {u"--data"_s, m_dir.filePath(u"panel"_s), u"--lab"_s,
                                                      u"required"_s, u"--lab-prefix"_s, LabPrefix});
        QVERIFY(m_panel.waitForStarted(10000));
        const bool ready = QTest::qWaitFor(
            [this] {
                m_panelOutput += m_panel.readAll();
                return m_panelOutput.contains("ready at") || m_panel.state() == QProcess::NotRunning;
            },
            60000);
        if (!ready || !m_panelOutput.contains("ready at")) {
            const QString said = QString::fromUtf8(m_panelOutput).trimmed();
            if (said.contains(u"the exit lab is required but cannot run"_s))
                QSKIP(qPrintable(u"The exit lab cannot be built here ("_s + said.section(u"cannot run: "_s, 1)
                                 + u"); skipped."_s));
            QFAIL(qPrintable(u"the panel did not start: "_s + said));
        }
        m_lab = devGet(u"/dev/lab"_s);
        QVERIFY2(m_lab.value("running", false), m_lab.dump().c_str());

        // The client, as its start-up builds it, pointed at the local panel and the lab's services.
        m_store = std::make_unique<ScratchStore>();
        ApiClient::setDefaultBaseUrl(PanelUrl);
        initServiceLocator();
        ServiceLocator &locator = ServiceLocator::instance();
        locator.registerLazy<NetworkInfoRemoteDatasource>(
            [] { return std::make_unique<NetworkInfoRemoteDatasourceImpl>(ServiceUrl); });
        locator.registerLazy<SpeedTestRemoteDatasource>(
            [] { return std::make_unique<SpeedTestRemoteDatasourceImpl>(ServiceUrl); });
        waitForTask(DeviceInfoService::instance().initialize());

        // The sudo route of the backend (no helper installed), as on a machine set up for it.
        WireGuardLinux::Paths paths;
        paths.helperProgram = m_dir.filePath(u"no-helper-installed"_s);
        m_backend = std::make_unique<WireGuardLinux>(std::make_shared<SystemProcessRunner>(), paths);
        m_engine = std::make_unique<WireGuardEngine>(*m_backend);
        m_api = std::make_unique<TunnelApi>(sl<ApiClient>());
        m_deviceStats = std::make_unique<LinuxDeviceStats>();
        MethodChannel::setHandler(u"e2e/panel_stats"_s, [this](QString method, Json arguments) {
            return m_deviceStats->handle(std::move(method), std::move(arguments));
        });
        m_stats = std::make_unique<DeviceStats>(u"e2e/panel_stats"_s);
        m_clock = std::make_unique<SystemVpnClock>();
        m_vpn = std::make_unique<VpnService>(*m_engine, *m_api, *m_stats, *m_clock);
        waitForTask(m_vpn->initialize());
        m_home = std::make_unique<HomeBloc>(*m_vpn);
        m_servers = std::make_unique<ServersBloc>(*m_vpn, SessionStore::instance());
        m_networkInfo = std::make_unique<NetworkInfoBloc>(nullptr);
        waitForTask(m_home->handle(StartVpnTracking{}));
    }

    void cleanupTestCase()
    {
        if (m_vpn && m_vpn->currentStage() != VpnStage::disconnected)
            waitForTask(m_vpn->disconnect());
        if (QFileInfo::exists(u"/sys/class/net/quorvel"_s))
            runSync(u"wg-quick"_s, {u"down"_s, u"quorvel"_s});
        m_home.reset();
        m_servers.reset();
        m_networkInfo.reset();
        m_vpn.reset();
        m_stats.reset();
        MethodChannel::setHandler(u"e2e/panel_stats"_s, {});
        m_engine.reset();
        m_backend.reset();
        ServiceLocator::instance().reset();
        m_store.reset();
        if (m_panel.state() != QProcess::NotRunning) {
            // The panel removes its lab on the way out.
            m_panel.terminate();
            if (!m_panel.waitForFinished(30000))
                m_panel.kill();
            m_panel.waitForFinished(2000);
            const QString namespaces =
                QString::fromUtf8(runSync(u"ip"_s, {u"netns"_s, u"list"_s}).standardOutput);
            QVERIFY2(!namespaces.contains(LabPrefix + u"-"_s), qPrintable(namespaces));
        }
    }

    void signsUpWithTheMailedCode()
    {
        m_email = u"e2e-%1@example.org"_s.arg(QCoreApplication::applicationPid());
        AuthService &auth = AuthService::instance();
        const AuthResult registered =
            waitForTask(auth.registerAccount(m_email, u"E2E"_s, u"correct horse battery"_s));
        QVERIFY2(registered.ok, qPrintable(registered.message.value_or(QString())));
        QCOMPARE(RouteGuard::redirect(u"/home"_s, GuardFacts::current()),
                 std::optional<QString>(u"/verify-email"_s));

        const Json mails =
            devGet(u"/dev/outbox?to="_s + QString::fromLatin1(QUrl::toPercentEncoding(m_email)));
        QVERIFY2(mails.is_array() && !mails.empty(), mails.dump().c_str());
        const QString code = QString::fromStdString(mails.back().value("code", std::string()));
        QCOMPARE(code.size(), 6);
        const AuthResult wrong =
            waitForTask(auth.verifyEmailCode(code == u"000000"_s ? u"111111"_s : u"000000"_s));
        QVERIFY(!wrong.ok);
        QCOMPARE(wrong.message.value_or(QString()),
                 u"That code is not right. Check the email and try again."_s);
        const AuthResult verified = waitForTask(auth.verifyEmailCode(code));
        QVERIFY2(verified.ok, qPrintable(verified.message.value_or(QString())));
        QCOMPARE(RouteGuard::redirect(u"/home"_s, GuardFacts::current()), std::nullopt); // "/home" is reached
    }

    void connectsThroughTheLab()
    {
        waitForTask(VpnDisclosure::accept());
        QVERIFY(VpnDisclosure::accepted());
        waitForTask(m_servers->handle(GetVpnServers{}));
        const QList<VpnServerEntity> servers =
            m_servers->state().vpnServers.value_or(QList<VpnServerEntity>());
        QCOMPARE(servers.size(), 3);
        QVERIFY(location(u"jp-tyo"_s)->locked());
        // The screens ask for the default location once the list is in: the panel recommends one.
        waitForTask(m_servers->handle(DefaultServer{servers}));
        QVERIFY(m_servers->state().selectedServer.has_value());
        QCOMPARE(m_servers->state().selectedServer->id(), u"de-fra"_s);

        // Without the tunnel the lookup sees this machine.
        const QString hostView = lookupAddress();
        QVERIFY2(hostView.startsWith(QString::fromStdString(m_lab.value("hostAddress", std::string()))),
                 qPrintable(hostView));

        // The premium location: the client refuses the locked entry itself; a stale, unlocked copy of it
        // is refused by the panel, in the client's own words.
        waitForTask(m_home->handle(ConnectVpn{location(u"jp-tyo"_s)}));
        QCOMPARE(m_home->state().errorCode.value_or(QString()), u"FORBIDDEN"_s);
        waitForTask(
            m_home->handle(ConnectVpn{VpnServerEntity::fromJson(Json{{"id", "jp-tyo"}, {"locked", false}})}));
        QCOMPARE(m_home->state().errorCode.value_or(QString()), u"PREMIUM_REQUIRED"_s);
        QCOMPARE(m_home->state().message.value_or(QString()),
                 u"This location is part of Premium. Upgrade to connect."_s);
        QVERIFY(!m_home->state().vpnIsConnected);
        QVERIFY(exitPeers(u"jp-tyo"_s).isEmpty());

        QElapsedTimer clock;
        clock.start();
        const QString failed = connectTo(u"de-fra"_s);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        qInfo("connected to de-fra in %lld ms", clock.elapsed());
        QVERIFY(QTest::qWaitFor([this] { return handshaken(); }, 10000));
        QCOMPARE(exitPeers(u"de-fra"_s).size(), 1);
        const QString exitView = lookupAddress();
        QCOMPARE(exitView, QString::fromStdString(exitOf(u"de-fra"_s).value("publicAddress", std::string()))
                               + u" Frankfurt"_s);
        // The home controller counts the tunnel's traffic.
        QVERIFY(QTest::qWaitFor(
            [this] {
                const auto &status = m_home->state().vpnStatus;
                return status && status->rxBytes().value_or(0) > 0;
            },
            5000));
    }

    void switchesLocation()
    {
        // As the servers screen does it: down, then up at the new location.
        waitForTask(m_home->handle(DisconnectVpn{}));
        QVERIFY(QTest::qWaitFor([this] { return !m_home->state().vpnIsConnected; }, 15000));
        m_servers->add(SelectServer{*location(u"us-nyc"_s)});
        const QString failed = connectTo(u"us-nyc"_s);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(QTest::qWaitFor([this] { return handshaken(); }, 10000));
        QCOMPARE(lookupAddress(),
                 QString::fromStdString(exitOf(u"us-nyc"_s).value("publicAddress", std::string()))
                     + u" New York"_s);
        QCOMPARE(exitPeers(u"de-fra"_s).size(), 0);
        QCOMPARE(exitPeers(u"us-nyc"_s).size(), 1);
    }

    void speedTestMatchesTheShapedRate()
    {
        if (!m_home->state().vpnIsConnected)
            QSKIP("Not connected.");
        SpeedTestBloc speed(ServiceUrl, ServiceUrl);
        speed.add(StartSpeedTest{});
        QVERIFY(runUntil(
            [&speed] { return speed.state().ping.has_value() || speed.state().status == Status::Error; },
            60000));
        const SpeedTestState &result = speed.state();
        QVERIFY2(result.ping.has_value(), qPrintable(result.message.value_or(u"the speed test failed"_s)));
        const double expected = expectedGoodputMbit(exitOf(u"us-nyc"_s).value("rateMbit", 0));
        const double down = result.downloadSpeed->value;
        const double up = result.uploadSpeed->value;
        qInfo("speed through us-nyc: down %.2f, up %.2f Mbit/s, ping %d ms; expected %.2f Mbit/s", down, up,
              *result.ping, expected);
        QVERIFY2(qAbs(down - expected) <= 0.1 * expected, qPrintable(QString::number(down)));
        QVERIFY2(qAbs(up - expected) <= 0.1 * expected, qPrintable(QString::number(up)));
    }

    void disconnects()
    {
        waitForTask(m_home->handle(DisconnectVpn{}));
        QVERIFY(QTest::qWaitFor([this] { return !m_home->state().vpnIsConnected; }, 15000));
        QVERIFY(!QFileInfo::exists(u"/sys/class/net/quorvel"_s));
        QVERIFY(QTest::qWaitFor([this] { return exitPeers(u"us-nyc"_s).isEmpty(); },
                                5000)); // released at the panel
        const QString hostView = lookupAddress();
        QVERIFY2(hostView.startsWith(QString::fromStdString(m_lab.value("hostAddress", std::string()))),
                 qPrintable(hostView));
    }

    // The panel ends a session it no longer knows (here: released behind the client's back, as the panel
    // does to a tunnel that stopped beating): the next heartbeat's 404 takes the link down and says so.
    void aSessionThePanelEndedComesDown()
    {
        const QString failed = connectTo(u"de-fra"_s);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(QTest::qWaitFor([this] { return handshaken(); }, 10000));
        waitForTask(m_api->disconnect());
        QVERIFY(QTest::qWaitFor([this] { return exitPeers(u"de-fra"_s).isEmpty(); }, 5000));
        QVERIFY(QFileInfo::exists(u"/sys/class/net/quorvel"_s)); // the client has not noticed yet

        waitForTask(m_vpn->heartbeatNow());
        QVERIFY(QTest::qWaitFor([this] { return m_home->stage() == VpnStage::disconnected; }, 15000));
        QVERIFY(QTest::qWaitFor([] { return !QFileInfo::exists(u"/sys/class/net/quorvel"_s); }, 5000));
        QVERIFY(QTest::qWaitFor([this] { return m_home->state().message.has_value(); }, 5000));
        QCOMPARE(*m_home->state().message, u"The server ended this session. Connect again to continue."_s);
        QVERIFY(!m_vpn->currentSession());
    }

    void deletesTheAccount()
    {
        AuthService &auth = AuthService::instance();
        const AuthResult deleted = waitForTask(auth.deleteAccount());
        QVERIFY2(deleted.ok, qPrintable(deleted.message.value_or(QString())));
        QVERIFY(!SessionStore::instance().isLoggedIn());
        QVERIFY(!VpnDisclosure::accepted());
        const AuthResult again = waitForTask(auth.login(m_email, u"correct horse battery"_s));
        QVERIFY(!again.ok);
        QCOMPARE(again.code, u"INVALID_CREDENTIALS"_s);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet(InsideVariable))
        return runInsideNamespace(argc, argv);
    TestPanelE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_panel_e2e.moc"
