// End to end, as root: real tunnels between two network namespaces joined by veth, with wireguard-go as
// the server peer. The client's backend runs its system programs inside the client namespace (through a
// process runner that prefixes `ip netns exec`), on the sudo route, with the configuration that
// TunnelApi.provision got from the fake panel. The root helper is run directly, as pkexec would run it.
//
// Nothing here touches the root namespace's links or routes: the veth pair is created inside the two
// namespaces, and /etc/wireguard is replaced inside the client namespace by /etc/netns/<client>/wireguard
// (`ip netns exec` bind-mounts it for each command). Everything made is removed, also after a failure
// and, for leftovers of a killed run, before starting.
//
// The VPN service runs the same road whole: FakePanel provisions the lab's configuration, the service
// brings it up through the real backend, heartbeats, counts the client namespace's traffic each second
// and releases the tunnel; it follows the link through a switch of location and a link removed from
// outside. Its connect time is printed next to a bare `wg-quick up` of the same configuration in the
// same lab.

#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "core/services/vpn/linux_device_stats.h"
#include "core/services/vpn/system_process_runner.h"
#include "core/services/vpn/tunnel_api.h"
#include "core/services/vpn/vpn_service.h"
#include "core/services/vpn/wireguard_config_validator.h"
#include "core/services/vpn/wireguard_engine.h"
#include "core/services/vpn/wireguard_linux.h"
#include "core/utils/wait_for.h"
#include "support/fake_panel.h"
#include "support/run_sync.h"
#include "support/scratch_store.h"
#include "support/test_api_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString ClientNs = u"quorvel-e2e-client"_s;
const QString ServerNs = u"quorvel-e2e-server"_s;
const QString ClientVeth = u"qve2e-c"_s;
const QString ServerVeth = u"qve2e-s"_s;
const QString ServerLink = u"qve2e-wg"_s;
const QString ClientLabAddress = u"10.213.0.1/24"_s;
const QString ServerLabAddress = u"10.213.0.2/24"_s;
const QString ServerEndpoint = u"10.213.0.2:51820"_s;
const QString ServerTunnelAddress = u"10.214.0.1"_s;
const QString SocketDirectory = u"/var/run/wireguard"_s;
const QString RunUser = u"/run/user"_s;
const QString ClientEtcDirectory = u"/etc/netns/"_s + ClientNs;

/// The backend's programs, run inside one namespace.
class NamespacedRunner : public ProcessRunner
{
public:
    explicit NamespacedRunner(QString ns)
        : m_ns(std::move(ns))
    {
    }
    QCoro::Task<ProcessOutput> run(QString program, QStringList arguments, QByteArray input = {}) override
    {
        QStringList wrapped{u"netns"_s, u"exec"_s, m_ns, program};
        wrapped += arguments;
        co_return co_await m_system.run(u"ip"_s, wrapped, input);
    }

private:
    QString m_ns;
    SystemProcessRunner m_system;
};

QString wgKey(const QByteArray &input = {}, bool pub = false)
{
    return QString::fromLatin1(runSync(u"wg"_s, {pub ? u"pubkey"_s : u"genkey"_s}, input).standardOutput)
        .trimmed();
}

} // namespace

class TestTunnelE2E : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScratchStore> m_store;
    std::unique_ptr<FakePanel> m_panel;
    QString m_clientPrivateKey;
    QString m_serverPublicKey;
    bool m_labUp = false;
    // The unprivileged user the helper acts for, and its runtime directory.
    uid_t m_userId = 0;
    gid_t m_userGroup = 0;
    QString m_runtimeDirectory;
    bool m_createdRuntimeDirectory = false;
    /// Whether /run/user itself was made here (a machine without user sessions has none).
    bool m_createdRunUser = false;

    QString clientConfig(const QString &extraInterface = {}) const
    {
        return u"[Interface]\nPrivateKey = "_s + m_clientPrivateKey + u"\nAddress = 10.214.0.2/32\n"_s
               + extraInterface + u"\n[Peer]\nPublicKey = "_s + m_serverPublicKey
               + u"\nAllowedIPs = 10.214.0.0/24\nEndpoint = "_s + ServerEndpoint + u"\n"_s;
    }

    QString stagedPath() const { return m_runtimeDirectory + u"/quorvel-staged.conf"_s; }
    QString installedConfigPath() const { return ClientEtcDirectory + u"/wireguard/quorvel.conf"_s; }

    /// The tunnel link's MTU in the client namespace (0 when there is no link).
    int linkMtu()
    {
        const QString shown = QString::fromUtf8(
            inNs(ClientNs, {u"ip"_s, u"link"_s, u"show"_s, u"dev"_s, u"quorvel"_s}).standardOutput);
        const QRegularExpressionMatch mtu = QRegularExpression(u"\\bmtu (\\d+)"_s).match(shown);
        return mtu.hasMatch() ? mtu.captured(1).toInt() : 0;
    }

    /// A ping across the tunnel is answered, and the handshake is recorded.
    bool tunnelCarriesTraffic(QString *why)
    {
        const ProcessOutput ping = inNs(
            ClientNs, {u"ping"_s, u"-c"_s, u"3"_s, u"-i"_s, u"0.2"_s, u"-W"_s, u"2"_s, ServerTunnelAddress});
        if (ping.exitStatus != 0) {
            *why = u"ping failed: "_s + QString::fromUtf8(ping.standardOutput + ping.standardError);
            return false;
        }
        const ProcessOutput handshakes =
            inNs(ClientNs, {u"wg"_s, u"show"_s, u"quorvel"_s, u"latest-handshakes"_s});
        const QStringList fields = QString::fromUtf8(handshakes.standardOutput)
                                       .split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
        if (handshakes.exitStatus != 0 || fields.size() < 2 || fields.at(1).toLongLong() <= 0) {
            *why = u"no completed handshake: "_s
                   + QString::fromUtf8(handshakes.standardOutput + handshakes.standardError);
            return false;
        }
        return true;
    }

    QString setUpLab()
    {
        const auto step = [](const QString &program, const QStringList &arguments,
                             const QByteArray &input = {}) {
            const ProcessOutput out = runSync(program, arguments, input);
            return out.exitStatus == 0 ? QString()
                                       : program + u' ' + arguments.join(u' ') + u": "_s
                                             + QString::fromUtf8(out.standardError);
        };
        m_labUp = true;
        QString error;
        for (const auto &[program, arguments] : QList<std::pair<QString, QStringList>>{
                 {u"ip"_s, {u"netns"_s, u"add"_s, ClientNs}},
                 {u"ip"_s, {u"netns"_s, u"add"_s, ServerNs}},
                 {u"ip"_s,
                  {u"link"_s, u"add"_s, u"name"_s, ClientVeth, u"netns"_s, ClientNs, u"type"_s, u"veth"_s,
                   u"peer"_s, u"name"_s, ServerVeth, u"netns"_s, ServerNs}},
                 {u"ip"_s, {u"-n"_s, ClientNs, u"addr"_s, u"add"_s, ClientLabAddress, u"dev"_s, ClientVeth}},
                 {u"ip"_s, {u"-n"_s, ServerNs, u"addr"_s, u"add"_s, ServerLabAddress, u"dev"_s, ServerVeth}},
                 {u"ip"_s, {u"-n"_s, ClientNs, u"link"_s, u"set"_s, u"lo"_s, u"up"_s}},
                 {u"ip"_s, {u"-n"_s, ServerNs, u"link"_s, u"set"_s, u"lo"_s, u"up"_s}},
                 {u"ip"_s, {u"-n"_s, ClientNs, u"link"_s, u"set"_s, ClientVeth, u"up"_s}},
                 {u"ip"_s, {u"-n"_s, ServerNs, u"link"_s, u"set"_s, ServerVeth, u"up"_s}},
             }) {
            if (!(error = step(program, arguments)).isEmpty())
                return error;
        }

        // Keys made for this run only.
        const QString serverPrivateKey = wgKey();
        m_clientPrivateKey = wgKey();
        m_serverPublicKey = wgKey(serverPrivateKey.toLatin1() + '\n', true);
        const QString clientPublicKey = wgKey(m_clientPrivateKey.toLatin1() + '\n', true);
        if (serverPrivateKey.size() != 44 || m_clientPrivateKey.size() != 44 || clientPublicKey.size() != 44)
            return u"wg could not make keys"_s;
        const QString keyFile = m_dir->filePath(u"server.key"_s);
        QFile key(keyFile);
        if (!key.open(QIODevice::WriteOnly) || !key.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            return u"cannot write the server key"_s;
        key.write(serverPrivateKey.toLatin1() + '\n');
        key.close();

        // wireguard-go as the server peer; it daemonises, so its output goes nowhere.
        QProcess wireguardGo;
        wireguardGo.setStandardOutputFile(QProcess::nullDevice());
        wireguardGo.setStandardErrorFile(QProcess::nullDevice());
        wireguardGo.start(u"ip"_s, {u"netns"_s, u"exec"_s, ServerNs, u"wireguard-go"_s, ServerLink});
        if (!wireguardGo.waitForFinished(20000) || wireguardGo.exitCode() != 0)
            return u"wireguard-go did not start"_s;
        for (const auto &arguments : QList<QStringList>{
                 {u"wg"_s, u"set"_s, ServerLink, u"private-key"_s, keyFile, u"listen-port"_s, u"51820"_s,
                  u"peer"_s, clientPublicKey, u"allowed-ips"_s, u"10.214.0.2/32"_s},
                 {u"ip"_s, u"addr"_s, u"add"_s, ServerTunnelAddress + u"/24"_s, u"dev"_s, ServerLink},
                 {u"ip"_s, u"link"_s, u"set"_s, ServerLink, u"up"_s},
             }) {
            if (!(error = step(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, ServerNs} + arguments)).isEmpty())
                return error;
        }

        // The client namespace's own /etc/wireguard.
        if (!QDir().mkpath(ClientEtcDirectory + u"/wireguard"_s)
            || ::chmod(QFile::encodeName(ClientEtcDirectory + u"/wireguard"_s).constData(), 0700) != 0)
            return u"cannot create "_s + ClientEtcDirectory;
        return {};
    }

    void tearDownLab()
    {
        for (const QString &ns : {ClientNs, ServerNs}) {
            const ProcessOutput pids = runSync(u"ip"_s, {u"netns"_s, u"pids"_s, ns}, {}, 5000);
            const QStringList list =
                QString::fromLatin1(pids.standardOutput).split(u'\n', Qt::SkipEmptyParts);
            for (const QString &pid : list)
                ::kill(pid.toInt(), SIGTERM);
            for (int i = 0; i < 20
                            && !runSync(u"ip"_s, {u"netns"_s, u"pids"_s, ns}, {}, 5000)
                                    .standardOutput.trimmed()
                                    .isEmpty();
                 ++i)
                QThread::msleep(100);
            for (const QString &pid : list)
                ::kill(pid.toInt(), SIGKILL);
            runSync(u"ip"_s, {u"netns"_s, u"del"_s, ns}, {}, 5000);
        }
        QDir(ClientEtcDirectory).removeRecursively();
        QDir().rmdir(u"/etc/netns"_s); // only when empty: it may hold other namespaces' files
        QFile::remove(SocketDirectory + u"/quorvel.sock"_s);
        QFile::remove(SocketDirectory + u'/' + ServerLink + u".sock"_s);
        m_labUp = false;
    }

    /// Stages `text` for the helper's user, with this owner and mode (or as a symlink to such a file).
    void stage(const QString &text, uid_t owner, mode_t mode, bool symlink = false)
    {
        QFile::remove(stagedPath());
        const QString target = symlink ? m_runtimeDirectory + u"/quorvel-link-target.conf"_s : stagedPath();
        QFile::remove(target);
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        QCOMPARE(::chown(QFile::encodeName(target).constData(), owner, m_userGroup), 0);
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode), 0);
        if (symlink)
            QVERIFY(QFile::link(target, stagedPath()));
    }

    ProcessOutput runHelper(const QString &action, const QStringList &flags = {})
    {
        return inNs(ClientNs, QStringList{u"env"_s, u"PKEXEC_UID="_s + QString::number(m_userId),
                                          QStringLiteral(QUORVEL_TUNNEL_HELPER), action}
                                  + flags);
    }

    bool linkUp()
    {
        return inNs(ClientNs, {u"ip"_s, u"link"_s, u"show"_s, u"dev"_s, u"quorvel"_s}).exitStatus == 0;
    }

    /// The provisioning answer for the lab's server peer (`extraInterface` makes another location's
    /// configuration).
    Json labSession(bool withConfig = true, const QString &extraInterface = {}) const
    {
        Json data = {{"sessionId", "e2e-svc"},
                     {"server", {{"id", "lab-1"}, {"country", {{"code", "DE"}}}}},
                     {"peer", {{"endpoint", ServerEndpoint.toStdString()}}}};
        if (withConfig)
            data["config"] = clientConfig(extraInterface).toStdString();
        return Json{{"data", data}};
    }

    /// A backend on the sudo route inside the client namespace.
    std::unique_ptr<WireGuardLinux> labBackend(const QString &ns = ClientNs)
    {
        WireGuardLinux::Paths paths;
        paths.helperProgram = m_dir->filePath(u"no-helper-installed"_s);
        return std::make_unique<WireGuardLinux>(std::make_shared<NamespacedRunner>(ns), paths);
    }

    /// A VPN service over the lab's backend, without device statistics.
    struct LabService
    {
        explicit LabService(std::unique_ptr<WireGuardLinux> labBackend)
            : backend(std::move(labBackend))
            , engine(*backend)
            , service(engine, api, stats, clock)
        {
        }
        std::unique_ptr<WireGuardLinux> backend;
        WireGuardEngine engine;
        TunnelApi api{sl<ApiClient>()};
        SystemVpnClock clock;
        DeviceStats stats{u"e2e/no-stats"_s};
        VpnService service;
    };

    /// A fresh panel that answers heartbeats and releases.
    void panelForTheService()
    {
        m_panel->reset();
        m_panel->on(u"POST"_s, u"/api/v1/vpn/tunnel/heartbeat"_s,
                    FakeReply::json(200, Json{{"data", Json::object()}}));
        m_panel->on(u"DELETE"_s, u"/api/v1/vpn/tunnel"_s,
                    FakeReply::json(200, Json{{"data", Json::object()}}));
    }

    /// Milliseconds from `connect` to the `connected` stage, for one connect and disconnect of `service`.
    qint64 timedServiceConnect(VpnService &service)
    {
        QElapsedTimer clock;
        qint64 connectedAfter = -1;
        QMetaObject::Connection watch =
            QObject::connect(&service, &VpnService::stageStream, &service, [&](VpnStage stage) {
                if (stage == VpnStage::connected && connectedAfter < 0)
                    connectedAfter = clock.elapsed();
            });
        clock.start();
        waitForTask(service.connect());
        QObject::disconnect(watch);
        waitForTask(service.disconnect());
        return connectedAfter;
    }

    /// Milliseconds of a bare `wg-quick up` of the same configuration, for one up and down.
    qint64 timedBareWgQuick()
    {
        QFile file(ClientEtcDirectory + u"/wireguard/quorvel.conf"_s);
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            return -1;
        file.write(clientConfig().toUtf8());
        file.close();
        QElapsedTimer clock;
        clock.start();
        const ProcessOutput up = inNs(ClientNs, {u"wg-quick"_s, u"up"_s, u"quorvel"_s});
        const qint64 elapsed = clock.elapsed();
        inNs(ClientNs, {u"wg-quick"_s, u"down"_s, u"quorvel"_s});
        return up.exitStatus == 0 ? elapsed : -1;
    }

    static void bothRoutes()
    {
        QTest::addColumn<bool>("helper");
        QTest::newRow("sudo route") << false;
        QTest::newRow("helper route") << true;
    }

    static qint64 median(QList<qint64> values)
    {
        std::sort(values.begin(), values.end());
        return values.isEmpty() ? -1 : values.at(values.size() / 2);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<WireGuardStage>();
        if (::geteuid() != 0)
            QSKIP("The tunnel end-to-end test needs root (network namespaces, WireGuard links); skipped.");
        for (const char *tool : {"ip", "wg", "wg-quick", "wireguard-go", "sudo", "ping", "env"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(u"The tunnel end-to-end test needs "_s + QString::fromLatin1(tool)
                                 + u"; skipped."_s));
        }
        if (!QFile::exists(u"/dev/net/tun"_s))
            QSKIP("The tunnel end-to-end test needs /dev/net/tun; skipped.");
        if (!QFileInfo(u"/etc/wireguard"_s).isDir())
            QSKIP("The tunnel end-to-end test needs /etc/wireguard (from wireguard-tools); skipped.");

        // Leftovers of a killed run go first; a quorvel socket without our namespaces is someone's tunnel.
        if (runSync(u"ip"_s, {u"netns"_s, u"list"_s}).standardOutput.contains(ClientNs.toUtf8())
            || runSync(u"ip"_s, {u"netns"_s, u"list"_s}).standardOutput.contains(ServerNs.toUtf8()))
            tearDownLab();
        if (QFile::exists(SocketDirectory + u"/quorvel.sock"_s))
            QSKIP("A quorvel tunnel is running on this machine; the end-to-end test leaves it alone and is "
                  "skipped.");
        if (runSync(u"ip"_s, {u"netns"_s, u"add"_s, u"quorvel-e2e-probe"_s}).exitStatus != 0)
            QSKIP("Network namespaces cannot be created here; the tunnel end-to-end test is skipped.");
        runSync(u"ip"_s, {u"netns"_s, u"del"_s, u"quorvel-e2e-probe"_s});

        m_dir = std::make_unique<QTemporaryDir>();
        const QString error = setUpLab();
        if (!error.isEmpty()) {
            tearDownLab();
            QSKIP(qPrintable(u"The tunnel lab cannot be built here ("_s + error.trimmed()
                             + u"); the tunnel end-to-end test is skipped."_s));
        }

        m_store = std::make_unique<ScratchStore>();
        m_panel = std::make_unique<FakePanel>();
        useTestApiClient(m_panel->baseUrl());

        const passwd *nobody = ::getpwnam("nobody");
        if (nobody && nobody->pw_uid != 0) {
            m_userId = nobody->pw_uid;
            m_userGroup = nobody->pw_gid;
            m_runtimeDirectory = RunUser + u'/' + QString::number(m_userId);
            if (!QFileInfo::exists(m_runtimeDirectory)) {
                m_createdRunUser = !QFileInfo::exists(RunUser);
                QVERIFY(QDir().mkpath(m_runtimeDirectory));
                m_createdRuntimeDirectory = true;
                QCOMPARE(::chown(QFile::encodeName(m_runtimeDirectory).constData(), m_userId, m_userGroup),
                         0);
                QCOMPARE(::chmod(QFile::encodeName(m_runtimeDirectory).constData(), 0700), 0);
            }
        }
    }

    void cleanupTestCase()
    {
        if (m_labUp)
            tearDownLab();
        if (!m_runtimeDirectory.isEmpty()) {
            QFile::remove(stagedPath());
            QFile::remove(m_runtimeDirectory + u"/quorvel-link-target.conf"_s);
            if (m_createdRuntimeDirectory)
                QDir(m_runtimeDirectory).removeRecursively();
            if (m_createdRunUser)
                QDir().rmdir(RunUser);
        }
        QFile::remove(u"/tmp/quorvel-e2e-pwned"_s);
        ServiceLocator::instance().reset();
        m_panel.reset();
        m_store.reset();
    }

    // The client's own road: provision at the panel, bring the tunnel up on the sudo route, see traffic,
    // bring it down.
    void backendRunsTheProvisionedTunnel()
    {
        Json data = {{"sessionId", "e2e-1"},
                     {"config", clientConfig().toStdString()},
                     {"peer", {{"endpoint", ServerEndpoint.toStdString()}}},
                     {"interface", {{"address", "10.214.0.2/32"}}}};
        m_panel->on(u"POST"_s, u"/api/v1/vpn/tunnel"_s, FakeReply::json(201, Json{{"data", data}}));
        TunnelApi api(sl<ApiClient>());
        const TunnelSession session = waitForTask(api.provision(u"lab-1"_s));
        QVERIFY(session.isUsable());

        WireGuardLinux::Paths paths;
        paths.helperProgram = m_dir->filePath(u"no-helper-installed"_s);
        WireGuardLinux backend(std::make_shared<NamespacedRunner>(ClientNs), paths);
        WireGuardEngine engine(backend);
        waitForTask(engine.initialize());
        QCOMPARE(engine.stage(), VpnStage::disconnected);

        waitForTask(engine.connect(session.config(), session.endpoint()));
        QCOMPARE(engine.stage(), VpnStage::connected);
        // wireguard-go's link is not a kernel WireGuard link: this is the userspace presence check.
        QVERIFY(waitForTask(engine.isConnected()));
        QVERIFY(QFileInfo::exists(ClientEtcDirectory + u"/wireguard/quorvel.conf"_s));
        QString why;
        QVERIFY2(tunnelCarriesTraffic(&why), qPrintable(why));

        waitForTask(engine.disconnect(TunnelStop::LiftBlock));
        QVERIFY(!waitForTask(engine.isConnected()));
        QCOMPARE(engine.stage(), VpnStage::disconnected);
        QVERIFY(!linkUp());
    }

    // The VPN service end to end: provision, start, acknowledgement, heartbeat, counted traffic,
    // disconnect and release.
    void vpnServiceRunsTheWholeRoad()
    {
        m_panel->reset();
        m_panel->on(u"POST"_s, u"/api/v1/vpn/tunnel"_s, FakeReply::json(201, labSession()));
        m_panel->on(u"POST"_s, u"/api/v1/vpn/tunnel/heartbeat"_s,
                    FakeReply::json(200, Json{{"data", Json::object()}}));
        m_panel->on(u"DELETE"_s, u"/api/v1/vpn/tunnel"_s,
                    FakeReply::json(200, Json{{"data", Json::object()}}));

        // The client namespace's counters, read from /proc of a process that lives in it.
        QProcess resident;
        resident.start(u"ip"_s, {u"netns"_s, u"exec"_s, ClientNs, u"sleep"_s, u"60"_s});
        QVERIFY(resident.waitForStarted());
        const auto stopResident = qScopeGuard([&] {
            resident.kill();
            resident.waitForFinished(2000);
        });
        LinuxDeviceStats nativeStats(u"/proc/"_s + QString::number(resident.processId()));
        const QString channel = u"e2e/device_stats"_s;
        MethodChannel::setHandler(channel, [&nativeStats](QString method, Json arguments) {
            return nativeStats.handle(std::move(method), std::move(arguments));
        });
        const auto dropChannel = qScopeGuard([&] { MethodChannel::setHandler(channel, {}); });

        auto backend = labBackend();
        WireGuardEngine engine(*backend);
        DeviceStats stats(channel);
        TunnelApi api(sl<ApiClient>());
        SystemVpnClock clock;
        VpnService service(engine, api, stats, clock);
        QList<VpnStage> stages;
        QList<VpnStatus> statuses;
        QObject::connect(&service, &VpnService::stageStream, &service,
                         [&](VpnStage stage) { stages.append(stage); });
        QObject::connect(&service, &VpnService::statusStream, &service,
                         [&](const VpnStatus &status) { statuses.append(status); });

        waitForTask(service.initialize());
        QVERIFY(stages.isEmpty()); // nothing was up
        const TunnelSession session =
            waitForTask(service.connect(VpnServerEntity::fromJson(Json{{"id", "lab-1"}})));
        QCOMPARE(session.sessionId(), u"e2e-svc"_s);
        QTRY_VERIFY(stages.contains(VpnStage::connected));
        QCOMPARE(stages, (QList{VpnStage::waitingConnection, VpnStage::preparing, VpnStage::connecting,
                                VpnStage::connected}));
        QVERIFY(m_panel->waitForRequests(2, 2000));
        QCOMPARE(m_panel->count(u"POST"_s, u"/api/v1/vpn/tunnel/heartbeat"_s), 1);

        // A few seconds of traffic through the tunnel while the status ticks.
        const ProcessOutput ping = inNs(ClientNs, {u"ping"_s, u"-c"_s, u"12"_s, u"-i"_s, u"0.2"_s, u"-s"_s,
                                                   u"1000"_s, ServerTunnelAddress});
        QVERIFY2(ping.exitStatus == 0, ping.standardOutput.constData());
        QTest::qWait(1100);
        QList<qint64> received;
        for (const VpnStatus &status : statuses) {
            if (status.rxBytes())
                received.append(*status.rxBytes());
        }
        QVERIFY2(received.size() >= 3, qPrintable(QString::number(received.size())));
        QCOMPARE(received.first(), 0);
        QVERIFY(std::is_sorted(received.begin(), received.end()));
        QVERIFY2(received.last() > 12 * 1000, qPrintable(QString::number(received.last())));
        QVERIFY(statuses.last().rxRate().has_value());

        waitForTask(service.disconnect());
        QCOMPARE(stages.mid(4), (QList{VpnStage::disconnecting, VpnStage::disconnected}));
        QCOMPARE(statuses.last(), VpnStatus());
        QCOMPARE(m_panel->count(u"DELETE"_s, u"/api/v1/vpn/tunnel"_s), 1);
        QVERIFY(!linkUp());
        QVERIFY(!service.currentSession());
    }

    void vpnServiceFailures()
    {
        m_panel->reset();
        m_panel->on(u"DELETE"_s, u"/api/v1/vpn/tunnel"_s,
                    FakeReply::json(200, Json{{"data", Json::object()}}));
        TunnelApi api(sl<ApiClient>());
        SystemVpnClock clock;
        DeviceStats stats(u"e2e/no-stats"_s);

        // The panel answers without a configuration.
        m_panel->enqueue(u"POST"_s, u"/api/v1/vpn/tunnel"_s, FakeReply::json(201, labSession(false)));
        {
            auto backend = labBackend();
            WireGuardEngine engine(*backend);
            VpnService service(engine, api, stats, clock);
            try {
                waitForTask(service.connect());
                QFAIL("connect succeeded without a configuration");
            } catch (const VpnConnectionException &e) {
                QCOMPARE(e.code(), u"PROVISIONING_FAILED"_s);
            }
        }

        // A configuration the engine cannot bring up: the helper is installed but cannot be reached
        // (no pkexec, or one that refuses).
        const QString helper = m_dir->filePath(u"unreachable-helper"_s);
        QFile file(helper);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 1\n");
        file.close();
        QVERIFY(QDir().mkpath(m_dir->filePath(u"run/0"_s)));
        WireGuardLinux::Paths paths;
        paths.helperProgram = helper;
        paths.runtimeRoot = m_dir->filePath(u"run"_s);
        WireGuardLinux backend(std::make_shared<NamespacedRunner>(ClientNs), paths);
        WireGuardEngine engine(backend);
        VpnService service(engine, api, stats, clock);
        m_panel->enqueue(u"POST"_s, u"/api/v1/vpn/tunnel"_s, FakeReply::json(201, labSession()));
        try {
            waitForTask(service.connect());
            QFAIL("connect succeeded through an unreachable helper");
        } catch (const VpnConnectionException &e) {
            // The general text, then the system's reason in one line.
            QVERIFY2(e.message().startsWith(u"The VPN could not be started on this device. "_s),
                     qPrintable(e.message()));
            QCOMPARE(e.message().count(u'\n'), 0);
            QCOMPARE(e.code(), QString());
        }
        QTRY_COMPARE(m_panel->count(u"DELETE"_s, u"/api/v1/vpn/tunnel"_s), 1);
        QVERIFY(!linkUp());
    }

    // The stage follows the link: a switch of location applies the new configuration over the running
    // link, a link removed from outside ends the session within two seconds (and releases it at the
    // panel), and a disconnect leaves no configuration, with its private key, behind.
    void vpnServiceFollowsTheLink()
    {
        panelForTheService();
        LabService lab(labBackend());
        VpnService &service = lab.service;
        QList<VpnStage> stages;
        QObject::connect(&service, &VpnService::stageStream, &service,
                         [&](VpnStage stage) { stages.append(stage); });
        const auto cleanUp = qScopeGuard([&] { inNs(ClientNs, {u"wg-quick"_s, u"down"_s, u"quorvel"_s}); });

        m_panel->enqueue(u"POST"_s, u"/api/v1/vpn/tunnel"_s, FakeReply::json(201, labSession()));
        waitForTask(service.connect());
        QCOMPARE(service.currentStage(), VpnStage::connected);
        const int firstMtu = linkMtu();
        QVERIFY(firstMtu > 0 && firstMtu != 1380);

        // Another location while the first tunnel runs: its configuration is the one that runs now.
        m_panel->enqueue(u"POST"_s, u"/api/v1/vpn/tunnel"_s,
                         FakeReply::json(201, labSession(true, u"MTU = 1380\n"_s)));
        waitForTask(service.connect());
        QCOMPARE(service.currentStage(), VpnStage::connected);
        QCOMPARE(linkMtu(), 1380);
        QString why;
        QVERIFY2(tunnelCarriesTraffic(&why), qPrintable(why));
        QCOMPARE(m_panel->count(u"DELETE"_s, u"/api/v1/vpn/tunnel"_s), 0);

        // Removed from outside.
        stages.clear();
        QVERIFY(inNs(ClientNs, {u"ip"_s, u"link"_s, u"del"_s, u"quorvel"_s}).exitStatus == 0);
        QElapsedTimer noticed;
        noticed.start();
        QTRY_VERIFY_WITH_TIMEOUT(stages.contains(VpnStage::disconnected), 2000);
        qInfo("link removal noticed after %lld ms", noticed.elapsed());
        QVERIFY(!service.clocksRunning());
        QTRY_COMPARE(m_panel->count(u"DELETE"_s, u"/api/v1/vpn/tunnel"_s), 1);

        // Up again, then a plain disconnect.
        inNs(ClientNs, {u"wg-quick"_s, u"down"_s, u"quorvel"_s}); // wg-quick's leftovers of the removed link
        m_panel->enqueue(u"POST"_s, u"/api/v1/vpn/tunnel"_s, FakeReply::json(201, labSession()));
        waitForTask(service.connect());
        QVERIFY(linkUp());
        const VpnDisconnectResult result = waitForTask(service.disconnect());
        QVERIFY(result.down);
        QCOMPARE(service.currentStage(), VpnStage::disconnected);
        QVERIFY(!linkUp());
        QVERIFY(!QFileInfo::exists(installedConfigPath()));
        QCOMPARE(m_panel->count(u"DELETE"_s, u"/api/v1/vpn/tunnel"_s), 2);
    }

    // Figures, not assertions: the service's whole connect next to the bare tool it drives.
    void connectTimeAgainstBareWgQuick()
    {
        panelForTheService();
        m_panel->on(u"POST"_s, u"/api/v1/vpn/tunnel"_s, FakeReply::json(201, labSession()));
        LabService lab(labBackend());
        VpnService &service = lab.service;
        QList<qint64> serviceTimes;
        QList<qint64> bareTimes;
        for (int round = 0; round < 5; ++round) {
            bareTimes.append(timedBareWgQuick());
            serviceTimes.append(timedServiceConnect(service));
        }
        QVERIFY(!bareTimes.contains(-1) && !serviceTimes.contains(-1));
        // The installed package's route: one helper run stages nothing through sudo and brings the
        // tunnel up behind the leak block (pkexec, which the lab has no agent for, is left out).
        QList<qint64> helperTimes;
        if (!m_runtimeDirectory.isEmpty()) {
            for (int round = 0; round < 5; ++round) {
                stage(clientConfig(), m_userId, 0600);
                QElapsedTimer clock;
                clock.start();
                const ProcessOutput up = runHelper(u"up"_s, {u"--block"_s});
                helperTimes.append(up.exitStatus == 0 ? clock.elapsed() : -1);
                runHelper(u"down"_s, {u"--unblock"_s});
            }
        }
        // The same route as the client takes it: staged in root's runtime directory by the backend, the
        // helper run through a stand-in for pkexec that names root as the invoking user.
        QList<qint64> clientHelperTimes;
        {
            const QString rootRuntime = RunUser + u"/0"_s;
            const bool madeRootRuntime = !QFileInfo::exists(rootRuntime);
            const bool madeRunUser = !QFileInfo::exists(RunUser);
            const auto removeRootRuntime = qScopeGuard([&] {
                if (madeRootRuntime)
                    QDir(rootRuntime).removeRecursively();
                if (madeRunUser)
                    QDir().rmdir(RunUser);
            });
            QVERIFY(QDir().mkpath(rootRuntime));
            QCOMPARE(::chmod(QFile::encodeName(rootRuntime).constData(), 0700), 0);
            WireGuardLinux::Paths paths;
            paths.helperProgram = QStringLiteral(QUORVEL_TUNNEL_HELPER);
            paths.pkexecProgram = m_dir->filePath(u"pkexec-stand-in"_s);
            QFile standIn(paths.pkexecProgram);
            QVERIFY(standIn.open(QIODevice::WriteOnly));
            standIn.write("#!/bin/sh\nPKEXEC_UID=0 exec \"$@\"\n");
            standIn.close();
            QVERIFY(standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            LabService viaHelper(
                std::make_unique<WireGuardLinux>(std::make_shared<NamespacedRunner>(ClientNs), paths));
            for (int round = 0; round < 5; ++round)
                clientHelperTimes.append(timedServiceConnect(viaHelper.service));
            QVERIFY(!clientHelperTimes.contains(-1));
        }
        const auto rounds = [](const QList<qint64> &times) {
            QStringList texts;
            for (qint64 t : times)
                texts.append(QString::number(t));
            return texts.join(u", "_s);
        };
        qInfo("connect call to connected: median %lld ms (%s); bare wg-quick up: median %lld ms (%s)",
              median(serviceTimes), qPrintable(rounds(serviceTimes)), median(bareTimes),
              qPrintable(rounds(bareTimes)));
        if (!helperTimes.isEmpty()) {
            QVERIFY(!helperTimes.contains(-1));
            qInfo("helper up --block: median %lld ms (%s)", median(helperTimes),
                  qPrintable(rounds(helperTimes)));
        }
        qInfo("connect call to connected through the helper: median %lld ms (%s)", median(clientHelperTimes),
              qPrintable(rounds(clientHelperTimes)));
        QTest::qWait(50);
    }

    void helperBringsTheStagedTunnelUpAndDown()
    {
        if (m_runtimeDirectory.isEmpty())
            QSKIP("No unprivileged user (nobody) to run the helper for.");
        stage(clientConfig(), m_userId, 0600);
        const ProcessOutput up = runHelper(u"up"_s);
        QVERIFY2(up.exitStatus == 0, up.standardError.constData());
        QString why;
        QVERIFY2(tunnelCarriesTraffic(&why), qPrintable(why));

        // Another location's configuration replaces the running link in one "up".
        stage(clientConfig(u"MTU = 1380\n"_s), m_userId, 0600);
        const ProcessOutput replaced = runHelper(u"up"_s);
        QVERIFY2(replaced.exitStatus == 0, replaced.standardError.constData());
        QCOMPARE(linkMtu(), 1380);
        QVERIFY2(tunnelCarriesTraffic(&why), qPrintable(why));

        const ProcessOutput down = runHelper(u"down"_s);
        QVERIFY2(down.exitStatus == 0, down.standardError.constData());
        QVERIFY(!linkUp());
        // The installed copy held the private key.
        QVERIFY(!QFileInfo::exists(installedConfigPath()));
    }

    // A full tunnel runs behind the leak block, through the client's own sudo route: outside the tunnel
    // nothing leaves the client's namespace (a ping held to the outside link), through it everything
    // does. A link lost from outside keeps the block and says `blocked`; the user's disconnect lifts it.
    void fullTunnelRunsBehindTheLeakBlock()
    {
        if (QStandardPaths::findExecutable(u"nft"_s, {u"/usr/sbin"_s, u"/sbin"_s}).isEmpty())
            QSKIP("The leak block needs nft; skipped.");
        const QString marker = m_dir->filePath(u"run-quorvel/blocked"_s);
        WireGuardLinux::Paths paths;
        paths.helperProgram = m_dir->filePath(u"no-helper-installed"_s);
        paths.blockMarker = marker;
        LabService lab(std::make_unique<WireGuardLinux>(std::make_shared<NamespacedRunner>(ClientNs), paths));
        Json answer = labSession();
        answer["data"]["config"] = clientConfig()
                                       .replace(u"AllowedIPs = 10.214.0.0/24"_s, u"AllowedIPs = 0.0.0.0/0"_s)
                                       .toStdString();
        panelForTheService();
        m_panel->on(u"POST"_s, u"/api/v1/vpn/tunnel"_s, FakeReply::json(201, answer));

        const auto outside = [] {
            return inNs(ClientNs, {u"ping"_s, u"-c"_s, u"1"_s, u"-W"_s, u"1"_s, u"-I"_s, ClientVeth,
                                   ServerLabAddress.section(u'/', 0, 0)})
                       .exitStatus
                   == 0;
        };
        const auto blockTable = [] {
            return QString::fromUtf8(inNs(ClientNs, {u"nft"_s, u"list"_s, u"tables"_s}).standardOutput)
                .contains(u"table inet quorvel"_s);
        };
        const auto cleanUp = qScopeGuard([&] {
            inNs(ClientNs, {u"nft"_s, u"delete"_s, u"table"_s, u"inet"_s, u"quorvel"_s});
            inNs(ClientNs, {u"nft"_s, u"delete"_s, u"table"_s, u"ip"_s, u"wg-quick-quorvel"_s});
            inNs(ClientNs, {u"ip"_s, u"link"_s, u"del"_s, u"quorvel"_s});
            // What wg-quick set up for a full tunnel outlives a link deleted under it.
            for (int i = 0; i < 4; ++i) {
                inNs(ClientNs, {u"ip"_s, u"-4"_s, u"rule"_s, u"del"_s, u"table"_s, u"51820"_s});
                inNs(ClientNs, {u"ip"_s, u"-4"_s, u"rule"_s, u"del"_s, u"table"_s, u"main"_s,
                                u"suppress_prefixlength"_s, u"0"_s});
            }
            QFile::remove(installedConfigPath());
            QFile::remove(marker);
        });
        QVERIFY(outside());

        waitForTask(lab.service.initialize());
        waitForTask(lab.service.connect(VpnServerEntity::fromJson(Json{{"id", "lab-1"}})));
        QTRY_COMPARE(lab.service.currentStage(), VpnStage::connected);
        QVERIFY(blockTable());
        QVERIFY(QFileInfo::exists(marker));
        QString why;
        QVERIFY2(tunnelCarriesTraffic(&why), qPrintable(why));
        QVERIFY(!outside());

        QTest::ignoreMessage(QtWarningMsg, "VPN: the tunnel link is gone");
        QCOMPARE(inNs(ClientNs, {u"ip"_s, u"link"_s, u"del"_s, u"quorvel"_s}).exitStatus, 0);
        QTRY_COMPARE_WITH_TIMEOUT(lab.service.currentStage(), VpnStage::blocked, 5000);
        QVERIFY(blockTable());
        QVERIFY(!outside());

        const VpnDisconnectResult lifted = waitForTask(lab.service.disconnect());
        QVERIFY2(lifted.down, qPrintable(lifted.message));
        QCOMPARE(lab.service.currentStage(), VpnStage::disconnected);
        QVERIFY(!blockTable());
        QVERIFY(!QFileInfo::exists(marker));
        QVERIFY(outside());
    }

    // A full tunnel left up by an earlier run whose configuration was removed since (by hand, or by a
    // purge while the link ran): both routes take it down as completely as wg-quick down would, with its
    // routing rules and its nftables table.
    void linkWhoseConfigIsGoneComesDown_data() { bothRoutes(); }
    void linkWhoseConfigIsGoneComesDown()
    {
        QFETCH(bool, helper);
        if (QStandardPaths::findExecutable(u"nft"_s, {u"/usr/sbin"_s, u"/sbin"_s}).isEmpty())
            QSKIP("wg-quick needs nft for a full tunnel's firewall marks; skipped.");
        const QString fullTunnel =
            clientConfig().replace(u"AllowedIPs = 10.214.0.0/24"_s, u"AllowedIPs = 0.0.0.0/0"_s);
        const auto writeConfig = [&] {
            QFile file(installedConfigPath());
            return file.open(QIODevice::WriteOnly)
                   && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
                   && file.write(fullTunnel.toUtf8()) == fullTunnel.toUtf8().size();
        };
        const auto rules = [] {
            return QString::fromUtf8(inNs(ClientNs, {u"ip"_s, u"-4"_s, u"rule"_s, u"show"_s}).standardOutput);
        };
        const auto tables = [] {
            return QString::fromUtf8(inNs(ClientNs, {u"nft"_s, u"list"_s, u"tables"_s}).standardOutput);
        };
        const auto cleanUp = qScopeGuard([&] {
            if (linkUp() && writeConfig())
                inNs(ClientNs, {u"wg-quick"_s, u"down"_s, u"quorvel"_s});
            QFile::remove(installedConfigPath());
        });

        QVERIFY(writeConfig());
        const ProcessOutput up = inNs(ClientNs, {u"wg-quick"_s, u"up"_s, u"quorvel"_s});
        QVERIFY2(up.exitStatus == 0, up.standardError.constData());
        QString why;
        QVERIFY2(tunnelCarriesTraffic(&why), qPrintable(why));
        QVERIFY2(rules().contains(u"suppress_prefixlength 0"_s) && rules().contains(u"not from all fwmark"_s),
                 qPrintable(rules()));
        QVERIFY2(tables().contains(u"wg-quick-quorvel"_s), qPrintable(tables()));
        QVERIFY(QFile::remove(installedConfigPath()));

        if (helper) {
            const ProcessOutput down = runHelper(u"down"_s);
            QVERIFY2(down.exitStatus == 0, down.standardError.constData());
        } else {
            auto backend = labBackend();
            waitForTask(backend->initialize(u"quorvel"_s));
            QCOMPARE(backend->stage(), WireGuardStage::connected);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"is gone; taking the link down"_s));
            try {
                waitForTask(backend->stopVpn(TunnelStop::LiftBlock));
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
            QCOMPARE(backend->stage(), WireGuardStage::noConnection);
        }
        QVERIFY(!linkUp());
        QVERIFY2(!rules().contains(u"suppress_prefixlength"_s) && !rules().contains(u"fwmark"_s),
                 qPrintable(rules()));
        QVERIFY2(!tables().contains(u"wg-quick-quorvel"_s), qPrintable(tables()));
        // The stand-in went again: it is no tunnel's configuration.
        QVERIFY(!QFileInfo::exists(installedConfigPath()));
    }

    // DNS on a desktop with systemd-resolved and no resolvconf: the helper hands wg-quick the
    // configuration without its DNS line and sets the servers and the "~." routing domain on the link
    // with resolvectl. A recording resolvectl stands in, bind-mounted over /usr/local/sbin in a mount
    // namespace of the helper's own.
    void helperSetsDnsThroughResolved()
    {
        if (m_runtimeDirectory.isEmpty())
            QSKIP("No unprivileged user (nobody) to run the helper for.");
        if (WireGuardConfigValidator::resolvconfInstalled()
            || WireGuardConfigValidator::resolvectlInstalled())
            QSKIP("This machine has resolvconf or resolvectl; the stand-in would not be the one used.");
        if (QStandardPaths::findExecutable(u"unshare"_s).isEmpty()
            || QStandardPaths::findExecutable(u"mount"_s).isEmpty())
            QSKIP("unshare and mount are needed for the stand-in resolvectl.");
        const QString bin = m_dir->filePath(u"fake-sbin"_s);
        const QString log = m_dir->filePath(u"resolvectl.log"_s);
        QVERIFY(QDir().mkpath(bin));
        QFile fake(bin + u"/resolvectl"_s);
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\necho \"$*\" >> '" + log.toUtf8() + "'\n");
        fake.close();
        QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const auto helperWithResolved = [&](const QString &action) {
            const QString script =
                u"mount --bind '%1' /usr/local/sbin && exec ip netns exec %2 env PKEXEC_UID=%3 '%4' %5"_s.arg(
                    bin, ClientNs, QString::number(m_userId), QStringLiteral(QUORVEL_TUNNEL_HELPER), action);
            return runSync(u"unshare"_s, {u"-m"_s, u"sh"_s, u"-c"_s, script});
        };

        stage(clientConfig(u"DNS = 10.214.0.1, lab.example\n"_s), m_userId, 0600);
        const ProcessOutput up = helperWithResolved(u"up"_s);
        QVERIFY2(up.exitStatus == 0, up.standardError.constData());
        QFile calls(log);
        QVERIFY(calls.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(calls.readAll()).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{u"dns quorvel 10.214.0.1"_s, u"domain quorvel ~. lab.example"_s}));
        QFile installed(installedConfigPath());
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QVERIFY(!installed.readAll().contains("DNS"));
        QString why;
        QVERIFY2(tunnelCarriesTraffic(&why), qPrintable(why));

        // The link's DNS settings belong to the link: down removes both, and wg-quick needs no resolvconf.
        const ProcessOutput down = helperWithResolved(u"down"_s);
        QVERIFY2(down.exitStatus == 0, down.standardError.constData());
        QVERIFY(!linkUp());
        QVERIFY(!QFileInfo::exists(installedConfigPath()));
    }

    void helperRefuses_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("symlink");
        QTest::addColumn<bool>("rootOwned");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("PostUp") << u"PostUp = touch /tmp/quorvel-e2e-pwned\n"_s << false << false << 0600
                                << u"PostUp is not allowed"_s;
        QTest::newRow("unknown section")
            << u"[Hooks]\n"_s << false << false << 0600 << u"unknown section [Hooks]"_s;
        QTest::newRow("symlink") << QString() << true << false << 0600 << u"is a symbolic link"_s;
        QTest::newRow("wrong owner") << QString() << false << true << 0600
                                     << u"not owned by the invoking user"_s;
        QTest::newRow("wrong mode") << QString() << false << false << 0644 << u"must have mode 0600"_s;
    }
    void helperRefuses()
    {
        QFETCH(QString, extra);
        QFETCH(bool, symlink);
        QFETCH(bool, rootOwned);
        QFETCH(int, mode);
        QFETCH(QString, reason);
        if (m_runtimeDirectory.isEmpty())
            QSKIP("No unprivileged user (nobody) to run the helper for.");
        stage(clientConfig(extra), rootOwned ? 0 : m_userId, mode_t(mode), symlink);
        const ProcessOutput up = runHelper(u"up"_s);
        const QString standardError = QString::fromUtf8(up.standardError);
        QCOMPARE(up.exitStatus, 1);
        QVERIFY2(standardError.contains(reason), qPrintable(standardError));
        QCOMPARE(standardError.trimmed().count(u'\n'), 0); // one line of reason
        QVERIFY(!linkUp());
        QVERIFY(!QFile::exists(u"/tmp/quorvel-e2e-pwned"_s));
    }
};

QTEST_GUILESS_MAIN(TestTunnelE2E)
#include "tst_tunnel_e2e.moc"
