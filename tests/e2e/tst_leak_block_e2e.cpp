// End to end, as root: the leak block proven on real packets. Two network namespaces joined by veth; the
// "outside" one answers ping, UDP and TCP on every address it holds (stand-ins for the internet, the
// peer's endpoint, the panel and a LAN host). The client namespace gets the block that LeakRuleset
// builds, through `nft -f -` as the helper feeds it, and each probe from there must pass or be dropped.
// The root helper's block/unblock run there too, in a private mount namespace whose /run and
// /etc/wireguard are scratch, so the marker and the configuration never touch this machine's own.
//
// Nothing here touches the root namespace's links, routes or nftables. Everything made is removed, also
// after a failure and, for leftovers of a killed run, before starting.

#include "core/services/vpn/leak_ruleset.h"
#include "core/services/vpn/process_runner.h"
#include "support/run_sync.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString ClientNs = u"quorvel-lb-client"_s;
const QString OutsideNs = u"quorvel-lb-outside"_s;
const QString ClientVeth = u"qvlb-c"_s;
const QString OutsideVeth = u"qvlb-o"_s;

// The outside namespace's addresses: its side of the LAN, and (on its loopback) the far hosts.
const QString LanHost = u"10.199.0.2"_s;
const QString LanHost6 = u"fd99:199::2"_s;
const QString Endpoint = u"198.51.100.7"_s;
const QString Panel = u"203.0.113.5"_s;
const QString Internet = u"192.0.2.50"_s;
const QString Internet6 = u"2001:db8::50"_s;
constexpr int EndpointPort = 51820;
constexpr int PanelPort = 8443;

// Echoes every UDP datagram and answers every TCP connection, on the ports the probes use, on all of
// the namespace's addresses; it ends by itself after five minutes at most.
const QString Responder = uR"py(import select, socket, time
socks = []
for kind, port in ((socket.SOCK_DGRAM, 51820), (socket.SOCK_DGRAM, 51821), (socket.SOCK_DGRAM, 53),
                   (socket.SOCK_STREAM, 8443), (socket.SOCK_STREAM, 8444), (socket.SOCK_STREAM, 53)):
    s = socket.socket(socket.AF_INET6, kind)
    s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("::", port))
    if kind == socket.SOCK_STREAM:
        s.listen(16)
    socks.append(s)
print("ready", flush=True)
end = time.monotonic() + 300
while time.monotonic() < end:
    for s in select.select(socks, [], [], 1)[0]:
        if s.type == socket.SOCK_DGRAM:
            data, peer = s.recvfrom(64)
            s.sendto(data, peer)
        else:
            conn, _ = s.accept()
            conn.settimeout(1)
            try:
                conn.recv(64)
                conn.sendall(b"ok")
            except OSError:
                pass
            conn.close()
)py"_s;

// One probe: exit 0 when the far side answered within a second.
const QString Probe = uR"py(import socket, sys
kind, host, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
family = socket.AF_INET6 if ":" in host else socket.AF_INET
try:
    if kind == "udp":
        s = socket.socket(family, socket.SOCK_DGRAM)
        s.settimeout(1)
        s.sendto(b"probe", (host, port))
        s.recvfrom(64)
    else:
        s = socket.create_connection((host, port), timeout=1)
        s.sendall(b"probe")
        s.settimeout(1)
        sys.exit(0 if s.recv(64) else 1)
except OSError as error:
    print(error)
    sys.exit(1)
)py"_s;

LeakRuleset::Options labOptions(bool allowLan, const QString &interfaceName = u"quorvel"_s)
{
    LeakRuleset::Options options;
    options.interfaceName = interfaceName.toStdString();
    options.endpoints = {{Endpoint.toStdString(), EndpointPort}};
    options.allowLan = allowLan;
    options.panelAddresses = {Panel.toStdString()};
    options.panelPort = PanelPort;
    return options;
}

QByteArray fullTunnelConfig(const QByteArray &endpoint)
{
    return "[Interface]\nPrivateKey = AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\nAddress = "
           "10.250.0.2/32\n\n"
           "[Peer]\nPublicKey = AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\nAllowedIPs = 0.0.0.0/0, ::/0\n"
           "Endpoint = "
           + endpoint + "\n";
}

} // namespace

class TestLeakBlockE2E : public QObject
{
    Q_OBJECT

    QString m_skipReason;
    QProcess m_responder;

    /// Whether `kind` (ping, udp, tcp) to `address`:`port` from the client namespace is answered.
    bool reaches(const QString &kind, const QString &address, int port)
    {
        // A deadline rather than a single echo: a neighbour solicitation lost on a veth that has just
        // come up would otherwise read as a drop.
        if (kind == u"ping"_s)
            return inNs(ClientNs, {u"ping"_s, u"-c"_s, u"1"_s, u"-i"_s, u"0.3"_s, u"-w"_s, u"2"_s, address})
                       .exitStatus
                   == 0;
        return inNs(ClientNs, {u"python3"_s, u"-c"_s, Probe, kind, address, QString::number(port)}).exitStatus
               == 0;
    }

    QString nft(const std::string &script)
    {
        const ProcessOutput out =
            inNs(ClientNs, {u"nft"_s, u"-f"_s, u"-"_s}, QByteArray::fromStdString(script));
        return out.exitStatus == 0 ? QString() : u"nft -f -: "_s + QString::fromUtf8(out.standardError);
    }

    QString setUpLab()
    {
        const QString client = u"-n "_s + ClientNs;
        const QString outside = u"-n "_s + OutsideNs;
        const QStringList steps{
            u"netns add "_s + ClientNs,
            u"netns add "_s + OutsideNs,
            u"link add name "_s + ClientVeth + u" netns "_s + ClientNs + u" type veth peer name "_s
                + OutsideVeth + u" netns "_s + OutsideNs,
            client + u" link set lo up"_s,
            outside + u" link set lo up"_s,
            client + u" addr add 10.199.0.1/24 dev "_s + ClientVeth,
            client + u" addr add fd99:199::1/64 nodad dev "_s + ClientVeth,
            outside + u" addr add "_s + LanHost + u"/24 dev "_s + OutsideVeth,
            outside + u" addr add "_s + LanHost6 + u"/64 nodad dev "_s + OutsideVeth,
            outside + u" addr add "_s + Endpoint + u"/32 dev lo"_s,
            outside + u" addr add "_s + Panel + u"/32 dev lo"_s,
            outside + u" addr add "_s + Internet + u"/32 dev lo"_s,
            outside + u" addr add "_s + Internet6 + u"/128 dev lo"_s,
            client + u" link set "_s + ClientVeth + u" up"_s,
            outside + u" link set "_s + OutsideVeth + u" up"_s,
            client + u" route add default via "_s + LanHost,
            client + u" -6 route add default via "_s + LanHost6,
            // The tunnel's link, named as the helper names the real one: one end of a veth pair kept
            // inside the namespace (not every kernel has the dummy link type).
            client + u" link add quorvel type veth peer name qvlb-t"_s,
            client + u" link set quorvel up"_s,
        };
        for (const QString &step : steps) {
            const ProcessOutput out = runSync(u"ip"_s, step.split(u' '));
            if (out.exitStatus != 0)
                return u"ip "_s + step + u": "_s + QString::fromUtf8(out.standardError);
        }
        // Addresses on a fresh link answer only once the kernel has finished bringing it up; probe both
        // families until they do, so the first rows of the table measure the rules and not the lab.
        bool ready = false;
        for (int attempt = 0; attempt < 10 && !ready; ++attempt)
            ready = reaches(u"ping"_s, Internet, 0) && reaches(u"ping"_s, Internet6, 0);
        if (!ready)
            return u"the lab's addresses never answered a ping"_s;
        m_responder.start(u"ip"_s, {u"netns"_s, u"exec"_s, OutsideNs, u"python3"_s, u"-c"_s, Responder});
        if (!m_responder.waitForStarted(5000) || !m_responder.waitForReadyRead(10000)
            || !m_responder.readAllStandardOutput().startsWith("ready"))
            return u"the responder did not start: "_s + QString::fromUtf8(m_responder.readAllStandardError());
        return {};
    }

    void tearDownLab()
    {
        if (m_responder.state() != QProcess::NotRunning) {
            m_responder.kill();
            m_responder.waitForFinished(5000);
        }
        for (const QString &ns : {ClientNs, OutsideNs})
            runSync(u"ip"_s, {u"netns"_s, u"del"_s, ns}, {}, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (geteuid() != 0)
            m_skipReason = u"needs root for network namespaces and nftables"_s;
        for (const QString &program : {u"ip"_s, u"nft"_s, u"ping"_s, u"python3"_s}) {
            if (m_skipReason.isEmpty() && QStandardPaths::findExecutable(program).isEmpty()
                && QStandardPaths::findExecutable(program, {u"/usr/sbin"_s, u"/sbin"_s}).isEmpty())
                m_skipReason = program + u" is not installed"_s;
        }
        if (!m_skipReason.isEmpty())
            return;
        tearDownLab(); // a killed run's leftovers
        const QString error = setUpLab();
        if (!error.isEmpty()) {
            tearDownLab();
            QFAIL(qPrintable(error));
        }
    }

    void cleanupTestCase()
    {
        if (m_skipReason.isEmpty())
            tearDownLab();
    }

    void init()
    {
        if (!m_skipReason.isEmpty()
            && QString::fromLatin1(QTest::currentTestFunction()) != "refusesBadCommandLines"_L1)
            QSKIP(qPrintable(m_skipReason));
    }

    void probes_data()
    {
        QTest::addColumn<int>("block"); // 0: none, 1: the block, 2: with the LAN, 3: the veth as the tunnel
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("passes");

        // Without a block everything is answered: the probes themselves work.
        for (const auto &[kind, address, port] :
             QList<std::tuple<QString, QString, int>>{{u"ping"_s, Internet, 0},
                                                      {u"udp"_s, Internet, 53},
                                                      {u"tcp"_s, Internet, PanelPort},
                                                      {u"tcp"_s, LanHost, 53},
                                                      {u"ping"_s, Internet6, 0},
                                                      {u"tcp"_s, LanHost6, PanelPort}}) {
            QTest::addRow("no block: %s %s %d", qPrintable(kind), qPrintable(address), port)
                << 0 << kind << address << port << true;
        }
        const QList<std::tuple<int, QString, QString, int, bool>> blocked{
            {1, u"ping"_s, Internet, 0, false},
            {1, u"udp"_s, Internet, EndpointPort, false},
            {1, u"tcp"_s, Internet, PanelPort, false},
            {1, u"udp"_s, Internet, 53, false},
            {1, u"udp"_s, Endpoint, EndpointPort, true},
            {1, u"udp"_s, Endpoint, EndpointPort + 1, false},
            {1, u"ping"_s, Endpoint, 0, false},
            {1, u"tcp"_s, Panel, PanelPort, true},
            {1, u"tcp"_s, Panel, PanelPort + 1, false},
            {1, u"ping"_s, LanHost, 0, false},
            {1, u"tcp"_s, LanHost, PanelPort, false},
            {1, u"ping"_s, Internet6, 0, false},
            {1, u"tcp"_s, Internet6, PanelPort, false},
            {1, u"tcp"_s, LanHost6, PanelPort, false},
            {2, u"ping"_s, LanHost, 0, true},
            {2, u"tcp"_s, LanHost, PanelPort, true},
            {2, u"udp"_s, LanHost, 53, false},
            {2, u"tcp"_s, LanHost, 53, false},
            {2, u"tcp"_s, LanHost6, PanelPort, true},
            {2, u"udp"_s, LanHost6, 53, false},
            {2, u"ping"_s, Internet, 0, false},
            {2, u"ping"_s, Internet6, 0, false},
            {2, u"tcp"_s, Panel, PanelPort, true},
            {3, u"ping"_s, Internet, 0, true},
            {3, u"udp"_s, Internet, 53, true},
            {3, u"tcp"_s, Internet6, PanelPort, true},
        };
        for (const auto &[block, kind, address, port, passes] : blocked) {
            const char *name = block == 1 ? "block" : block == 2 ? "block with LAN" : "veth as tunnel";
            QTest::addRow("%s: %s %s %d %s", name, qPrintable(kind), qPrintable(address), port,
                          passes ? "passes" : "dropped")
                << block << kind << address << port << passes;
        }
    }
    void probes()
    {
        QFETCH(int, block);
        QFETCH(QString, kind);
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(bool, passes);
        const std::string script =
            block == 0 ? LeakRuleset::removal()
                       : LeakRuleset::install(labOptions(block == 2, block == 3 ? ClientVeth : u"quorvel"_s));
        QVERIFY(!script.empty());
        const QString error = nft(script);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Neighbour discovery has to get through the block on its own, not ride on an earlier entry.
        inNs(ClientNs, {u"ip"_s, u"neigh"_s, u"flush"_s, u"all"_s});
        QCOMPARE(reaches(kind, address, port), passes);
    }

    void removalLiftsEverything()
    {
        QVERIFY(nft(LeakRuleset::install(labOptions(false))).isEmpty());
        QVERIFY(!reaches(u"ping"_s, Internet, 0));
        QCOMPARE(nft(LeakRuleset::removal()), QString());
        QVERIFY(reaches(u"ping"_s, Internet, 0));
        QVERIFY(reaches(u"udp"_s, LanHost, 53));
        QVERIFY(reaches(u"ping"_s, Internet6, 0));
        // Nothing to remove is not a failure.
        QCOMPARE(nft(LeakRuleset::removal()), QString());
        QVERIFY(inNs(ClientNs, {u"nft"_s, u"list"_s, u"tables"_s}).standardOutput.trimmed().isEmpty());
    }

    void replacingLeavesOtherTablesAlone()
    {
        // Someone else's table, with a rule of its own, before and after our block comes and goes.
        QCOMPARE(nft("table inet someone {\n\tchain c {\n\t\tcounter\n\t}\n}\n"), QString());
        QCOMPARE(nft(LeakRuleset::install(labOptions(false))), QString());
        QCOMPARE(nft(LeakRuleset::install(labOptions(true))), QString());
        QCOMPARE(nft(LeakRuleset::removal()), QString());
        const QByteArray listed =
            inNs(ClientNs, {u"nft"_s, u"list"_s, u"table"_s, u"inet"_s, u"someone"_s}).standardOutput;
        QVERIFY2(listed.contains("counter"), listed.constData());
        QCOMPARE(nft("delete table inet someone\n"), QString());
    }

    void helperBlocksAndLifts()
    {
        if (!QFileInfo(u"/etc/wireguard"_s).isDir())
            QSKIP("/etc/wireguard does not exist here to be covered by a scratch directory");
        // One shell in a private mount namespace: its /run and /etc/wireguard are scratch and go with it.
        // "up" acts for a user's staged configuration; nobody (65534) stands in for that user.
        const QString script = uR"sh(set -u
helper=$1
mount -t tmpfs -o mode=755 tmpfs /run && mount -t tmpfs -o mode=700 tmpfs /etc/wireguard || exit 90
"$helper" block >/dev/null 2>&1; echo "unconfigured $?"
printf '%s' "$2" >/etc/wireguard/quorvel.conf
"$helper" block 2>/run/reason; echo "by name $? $(cat /run/reason)"
rm /etc/wireguard/quorvel.conf
mkdir -m 700 /run/user /run/user/65534 && chown 65534 /run/user/65534
printf '%s' "$2" >/run/user/65534/quorvel-staged.conf
chown 65534 /run/user/65534/quorvel-staged.conf && chmod 600 /run/user/65534/quorvel-staged.conf
PKEXEC_UID=65534 "$helper" up --block 2>/run/reason
echo "up by name $? $(cat /run/reason) / installed: $(ls /etc/wireguard) / tables: $(nft list tables)"
printf '%s' "$3" >/etc/wireguard/quorvel.conf
"$helper" block --panel 203.0.113.5 --panel-port 8443; echo "block $?"
echo "marker $(stat -c '%a %U' /run/quorvel/blocked) in $(stat -c '%a %U' /run/quorvel)"
ping -c1 -W1 192.0.2.50 >/dev/null 2>&1; echo "ping $?"
"$helper" unblock; echo "unblock $?"
test -e /run/quorvel/blocked; echo "marker left $?"
ping -c1 -W1 192.0.2.50 >/dev/null 2>&1; echo "ping $?"
"$helper" unblock; echo "unblock again $?"
printf '%s' "$4" | nft -f - && "$helper" unblock; echo "unmarked table $? $(nft list tables)"
tools=/usr/sbin:/usr/bin:/sbin:/bin
nft=$(PATH=$tools command -v nft) && wgquick=$(PATH=$tools command -v wg-quick) || exit 91
mount --bind /bin/false "$nft" || exit 92
"$helper" block 2>/dev/null; echo "failing nft $? $(ls /run/quorvel)"
umount "$nft" && "$helper" block && mount --bind /bin/false "$nft" || exit 93
"$helper" block 2>/dev/null; echo "failing nft over a block $? $(ls /run/quorvel)"
umount "$nft" && printf '#!/bin/sh\nexit 0\n' >/run/wg-quick && chmod 755 /run/wg-quick || exit 94
mount --bind /run/wg-quick "$wgquick" || exit 95
printf '%s' "$5" >/run/user/65534/quorvel-staged.conf && chmod 600 /run/user/65534/quorvel-staged.conf
chown 65534 /run/user/65534/quorvel-staged.conf && PKEXEC_UID=65534 "$helper" up --block
echo "split up over a block $? $(ls /run/quorvel) $(nft list tables)"
)sh"_s;
        const ProcessOutput out =
            inNs(ClientNs,
                 {u"unshare"_s, u"--mount"_s, u"--propagation"_s, u"private"_s, u"sh"_s, u"-c"_s, script,
                  u"sh"_s, QStringLiteral(QUORVEL_TUNNEL_HELPER),
                  QString::fromLatin1(fullTunnelConfig("vpn.example.net:51820")),
                  QString::fromLatin1(fullTunnelConfig("198.51.100.7:51820")),
                  QString::fromStdString(LeakRuleset::install(labOptions(false))),
                  QString::fromLatin1(
                      fullTunnelConfig("198.51.100.7:51820").replace("0.0.0.0/0, ::/0", "10.250.0.0/24"))});
        const QStringList lines = QString::fromUtf8(out.standardOutput).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{u"unconfigured 1"_s,
                                     u"by name 1 quorvel-tunnel: "_s
                                         + QString::fromLatin1(LeakRuleset::EndpointNotAnAddress),
                                     u"up by name 1 quorvel-tunnel: "_s
                                         + QString::fromLatin1(LeakRuleset::EndpointNotAnAddress)
                                         + u" / installed:  / tables: "_s,
                                     u"block 0"_s, u"marker 644 root in 755 root"_s, u"ping 1"_s,
                                     u"unblock 0"_s, u"marker left 1"_s, u"ping 0"_s, u"unblock again 0"_s,
                                     // A table without its marker (a run killed between the two) goes too.
                                     u"unmarked table 0 "_s,
                                     // The marker goes in first, and out again when nft fails, unless it
                                     // stood for a block from before, which a failed transaction keeps.
                                     u"failing nft 1 "_s, u"failing nft over a block 1 blocked"_s,
                                     // A split tunnel's start lifts the block that was there.
                                     u"split up over a block 0  "_s}));
        QVERIFY(inNs(ClientNs, {u"nft"_s, u"list"_s, u"tables"_s}).standardOutput.trimmed().isEmpty());
    }

    void refusesBadCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no verb") << QStringList{};
        QTest::newRow("unknown verb") << QStringList{u"status"_s};
        QTest::newRow("unknown flag") << QStringList{u"up"_s, u"--force"_s};
        QTest::newRow("LAN without --block") << QStringList{u"up"_s, u"--allow-lan"_s};
        QTest::newRow("--unblock for up") << QStringList{u"up"_s, u"--unblock"_s};
        QTest::newRow("--block for down") << QStringList{u"down"_s, u"--block"_s};
        QTest::newRow("flags for unblock") << QStringList{u"unblock"_s, u"--allow-lan"_s};
        QTest::newRow("panel not an address")
            << QStringList{u"block"_s, u"--panel"_s, u"not-an-address"_s, u"--panel-port"_s, u"443"_s};
        QTest::newRow("panel with a prefix")
            << QStringList{u"block"_s, u"--panel"_s, u"10.0.0.0/8"_s, u"--panel-port"_s, u"443"_s};
        QTest::newRow("panel without a port") << QStringList{u"block"_s, u"--panel"_s, u"203.0.113.5"_s};
        QTest::newRow("panel without a value") << QStringList{u"block"_s, u"--panel"_s};
        QTest::newRow("port zero") << QStringList{u"block"_s, u"--panel-port"_s, u"0"_s};
        QTest::newRow("port too large") << QStringList{u"block"_s, u"--panel-port"_s, u"65536"_s};
        QTest::newRow("signed port") << QStringList{u"block"_s, u"--panel-port"_s, u"+443"_s};
        QTest::newRow("port twice") << QStringList{u"block"_s, u"--panel-port"_s, u"443"_s, u"--panel-port"_s,
                                                   u"443"_s};
    }
    void refusesBadCommandLines()
    {
        QFETCH(QStringList, arguments);
        const ProcessOutput out = runSync(QStringLiteral(QUORVEL_TUNNEL_HELPER), arguments);
        QCOMPARE(out.exitStatus, 2);
        // One line of reason, so that the client can show it.
        QCOMPARE(out.standardError.count('\n'), 1);
        QVERIFY(out.standardError.startsWith("quorvel-tunnel: "));
    }
};

QTEST_GUILESS_MAIN(TestLeakBlockE2E)
#include "tst_leak_block_e2e.moc"
