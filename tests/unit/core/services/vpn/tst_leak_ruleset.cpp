// The leak block's ruleset: what a configuration sends into the tunnel, the nft input that installs the
// block, and the strict address parser that guards every value reaching that input. That nft accepts
// the input and that it drops what it should is proven in namespaces (tests/e2e/tst_leak_block_e2e).

#include "core/services/vpn/leak_ruleset.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds WireGuard configurations as text, passes them to LeakRuleset::scopeOf and compares the
// traffic and endpoints it finds; separately, it has LeakRuleset::install write an nft script and
// inspects its lines. Small helpers assemble the configurations, the full set of options and the
// comparable line lists. The refusal tests start from input that is accepted and spoil one value,
// so a refusal can be put down to that value. The address parser behind these values is also
// tested alone.
QByteArray withPeers(const QByteArray &peers)
{
    return "[Interface]\nPrivateKey = AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\nAddress = "
           "10.66.0.2/32\n\n"
           + peers;
}

// An empty endpoint leaves the whole line out, which is not the same as a line with an empty
// value.
QByteArray peer(const QByteArray &allowedIps, const QByteArray &endpoint)
{
    QByteArray text =
        "[Peer]\nPublicKey = AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\nAllowedIPs = " + allowedIps + "\n";
    if (!endpoint.isEmpty())
        text += "Endpoint = " + endpoint + "\n";
    return text;
}

// Joins address and port with a bar, because an IPv6 address is itself full of colons.
QStringList endpointsOf(const LeakRuleset::Scope &scope)
{
    QStringList list;
    for (const auto &endpoint : scope.endpoints)
        list << QString::fromStdString(endpoint.address) + u'|' + QString::number(endpoint.port);
    return list;
}

// The interface name is left at its default, which the expected rules show to be "quorvel". One
// endpoint uses port 53, so it collides with the DNS drop unless its own rule comes first.
LeakRuleset::Options fullOptions()
{
    LeakRuleset::Options options;
    options.endpoints = {{"198.51.100.7", 51820}, {"2001:db8::7", 53}};
    options.allowLan = true;
    options.panelAddresses = {"203.0.113.5", "2001:db8::5"};
    options.panelPort = 8443;
    return options;
}

// Drops blank lines and indentation, so the tests depend on the rules and their order but not on
// the layout of the script.
QStringList linesOf(const std::string &script)
{
    QStringList lines;
    for (const QString &line : QString::fromStdString(script).split(u'\n', Qt::SkipEmptyParts))
        lines << line.trimmed();
    return lines;
}

/// The index of the first line containing `text`, or -1.
qsizetype lineWith(const QStringList &lines, const QString &text)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A substring match, so an address range is also found inside a line that lists several.
        if (lines.at(i).contains(text))
            return i;
    }
    return -1;
}

} // namespace

class TestLeakRuleset : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A configuration can carry all traffic and still be invalid: the coverage flags are expected
    // separately from valid, and the endpoint list is empty wherever valid is false.
    void scope_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("allIpv4");
        QTest::addColumn<bool>("allIpv6");
        QTest::addColumn<QStringList>("endpoints");

        const QByteArray v4 = "198.51.100.7:51820";
        QTest::newRow("full IPv4") << withPeers(peer("0.0.0.0/0", v4)) << true << true << false
                                   << QStringList{u"198.51.100.7|51820"_s};
        QTest::newRow("IPv4 in halves") << withPeers(peer("0.0.0.0/1, 128.0.0.0/1", v4)) << true << true
                                        << false << QStringList{u"198.51.100.7|51820"_s};
        QTest::newRow("unsorted, overlapping, host bits set")
            << withPeers(peer("128.0.0.0/1,10.1.2.3/8 , 64.0.0.0/2,0.0.0.0/2", v4)) << true << true << false
            << QStringList{u"198.51.100.7|51820"_s};
        // The ranges cover first octets 0 to 127, 128 to 191 and 192 to 223; 224 to 255 stays
        // outside the tunnel, which is 32 of 256.
        QTest::newRow("IPv4 with the last eighth missing")
            << withPeers(peer("0.0.0.0/1, 128.0.0.0/2, 192.0.0.0/3", v4)) << true << false << false
            << QStringList{u"198.51.100.7|51820"_s};
        // 0.0.0.0/1, 128.0.0.0/2, ... 255.255.255.254/32: everything but the very last address.
        QByteArray allButLast;
        for (int prefix = 1; prefix <= 32; ++prefix) {
            const quint32 network = prefix == 1 ? 0 : quint32(0xffffffffU) << (33 - prefix);
            allButLast += QByteArray(allButLast.isEmpty() ? "" : ", ") + QByteArray::number(network >> 24)
                          + '.' + QByteArray::number((network >> 16) & 0xff) + '.'
                          + QByteArray::number((network >> 8) & 0xff) + '.'
                          + QByteArray::number(network & 0xff) + '/' + QByteArray::number(prefix);
        }
        // A single missing address is enough for false, which catches an off-by-one at the upper
        // end of the range.
        QTest::newRow("IPv4 but its last address") << withPeers(peer(allButLast, v4)) << true << false
                                                   << false << QStringList{u"198.51.100.7|51820"_s};
        // Ranges are joined across peers: the second peer supplies just the missing address and
        // completes the coverage.
        QTest::newRow("IPv4 with its last address, from another peer")
            << withPeers(peer(allButLast, v4) + peer("255.255.255.255/32", "198.51.100.8:1")) << true << true
            << false << QStringList{u"198.51.100.7|51820"_s, u"198.51.100.8|1"_s};
        QTest::newRow("IPv6 only, bracketed endpoint")
            << withPeers(peer("::/0", "[2001:DB8:0::1]:443")) << true << false << true
            << QStringList{u"2001:db8::1|443"_s};
        // Repeated AllowedIPs lines add up; if the second replaced the first, half of IPv6 would
        // be missing.
        QTest::newRow("IPv6 in halves over two lines")
            << withPeers("[Peer]\nAllowedIPs = ::/1\nAllowedIPs = 8000::/1\nEndpoint = 198.51.100.7:1\n")
            << true << false << true << QStringList{u"198.51.100.7|1"_s};
        // A host name is accepted here because the tunnel does not carry a whole address family;
        // the name is left out of the endpoints.
        QTest::newRow("split lab, endpoint by name")
            << withPeers(peer("10.77.0.0/16", "vpn.example.net:51820")) << true << false << false
            << QStringList{};
        // If the text after the hash were read, allIpv4 would come out true.
        QTest::newRow("all of IPv4 only in a comment")
            << withPeers(peer("10.77.0.0/16 # was 0.0.0.0/0", v4)) << true << false << false
            << QStringList{u"198.51.100.7|51820"_s};
        QTest::newRow("two peers share all of IPv4, endpoints in order")
            << withPeers(peer("0.0.0.0/1", v4) + peer("128.0.0.0/1", "[2001:db8::2]:51821")) << true << true
            << false << QStringList{u"198.51.100.7|51820"_s, u"2001:db8::2|51821"_s};
        // With all of IPv4 in the tunnel the endpoint must be a literal address, since the rules
        // match on addresses. The coverage flag still says true.
        QTest::newRow("full, endpoint by name") << withPeers(peer("0.0.0.0/0", "vpn.example.net:51820"))
                                                << false << true << false << QStringList{};
        QTest::newRow("full, no endpoint")
            << withPeers(peer("::/0", {})) << false << false << true << QStringList{};
        // One unusable endpoint spoils the whole result, even on a peer with a small range, and
        // the first peer's good endpoint is not returned either.
        QTest::newRow("full, second peer by name")
            << withPeers(peer("0.0.0.0/0", v4) + peer("10.9.0.0/16", "relay.example.net:51820")) << false
            << true << false << QStringList{};
        // Without brackets it is not clear where the address ends and the port begins, so the text
        // is refused instead of being split at the last colon.
        QTest::newRow("full, IPv6 endpoint without brackets")
            << withPeers(peer("0.0.0.0/0", "2001:db8::1:51820")) << false << true << false << QStringList{};
        QTest::newRow("full, port zero")
            << withPeers(peer("0.0.0.0/0", "198.51.100.7:0")) << false << true << false << QStringList{};
    }
    void scope()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, valid);
        QFETCH(bool, allIpv4);
        QFETCH(bool, allIpv6);
        QFETCH(QStringList, endpoints);
        const LeakRuleset::Scope scope = LeakRuleset::scopeOf(config.toStdString());
        QCOMPARE(scope.valid, valid);
        QCOMPARE(scope.allIpv4, allIpv4);
        QCOMPARE(scope.allIpv6, allIpv6);
        QCOMPARE(endpointsOf(scope), endpoints);
        // The invalid rows of this table all fail on an endpoint, so one fixed reason fits them; a
        // valid scope must leave the reason empty.
        QCOMPARE(QString::fromStdString(scope.reason),
                 valid ? QString() : QString::fromLatin1(LeakRuleset::EndpointNotAnAddress));
    }

    void unreadableAllowedIpsIsRefused_data()
    {
        QTest::addColumn<QByteArray>("allowedIps");
        QTest::newRow("prefix too long") << QByteArray("0.0.0.0/33");
        QTest::newRow("host name") << QByteArray("example.net/0");
        // Common number parsers accept a leading plus, so this row checks that the prefix is held
        // to bare digits.
        QTest::newRow("signed prefix") << QByteArray("::/+0");
    }
    void unreadableAllowedIpsIsRefused()
    {
        QFETCH(QByteArray, allowedIps);
        // The endpoint is a good one, so the allowed range is the sole cause of the refusal.
        const auto scope = LeakRuleset::scopeOf(withPeers(peer(allowedIps, "198.51.100.7:1")).toStdString());
        QVERIFY(!scope.valid);
        QVERIFY(!scope.carriesAllTraffic());
        // Unlike the fixed endpoint reason, this one has to quote the offending range.
        QVERIFY2(scope.reason.find(allowedIps.toStdString()) != std::string::npos, scope.reason.c_str());
    }

    void installIsOneReplacingTransaction()
    {
        const QStringList lines = linesOf(LeakRuleset::install(fullOptions()));
        // nft applies one input as a whole or not at all. The empty declaration comes first
        // because deleting a table that does not exist would fail the whole input.
        QVERIFY(lines.size() > 4);
        // Declared, deleted and declared again in one input: nothing is left of an earlier table, and
        // there is no moment without one.
        QCOMPARE(lines.mid(0, 3), (QStringList{u"table inet quorvel {}"_s, u"delete table inet quorvel"_s,
                                               u"table inet quorvel {"_s}));
        // Whatever no rule accepts is dropped, so a forgotten rule blocks traffic instead of
        // leaking it.
        QVERIFY(lines.contains(u"type filter hook output priority 0; policy drop;"_s));
        // Nothing else in the input names another table or flushes anything.
        QCOMPARE(lines.filter(u"table"_s).size(), 3);
        QVERIFY(lines.filter(u"flush"_s).isEmpty());
    }

    // Within the chain the first accept or drop that matches decides, so position is part of the
    // meaning. DNS inside the tunnel and the endpoint on port 53 must be accepted before the DNS
    // drop, and the drop must precede the local ranges, or a resolver on the local network could
    // still be asked.
    void installOrdersTheRules()
    {
        const QStringList lines = linesOf(LeakRuleset::install(fullOptions()));
        const QStringList inOrder{
            u"oifname \"lo\" accept"_s,
            u"oifname \"quorvel\" accept"_s,
            u"ip daddr 198.51.100.7 udp dport 51820 accept"_s,
            u"ip6 daddr 2001:db8::7 udp dport 53 accept"_s,
            u"th dport { 53, 853 } drop"_s,
            u"ip daddr 203.0.113.5 tcp dport 8443 accept"_s,
            u"ip6 daddr 2001:db8::5 tcp dport 8443 accept"_s,
            u"udp sport 68 udp dport 67 accept"_s,
            u"udp sport 546 udp dport 547 accept"_s,
            u"nd-neighbor-solicit"_s,
            u"192.168.0.0/16"_s,
            u"fe80::/10"_s,
        };
        qsizetype previous = -1;
        for (const QString &rule : inOrder) {
            const qsizetype at = lineWith(lines, rule);
            QVERIFY2(at > previous,
                     qPrintable(rule + u" is missing or out of order in:\n"_s + lines.join(u'\n')));
            previous = at;
        }
    }

    void lanOnlyWhenAllowed()
    {
        LeakRuleset::Options options = fullOptions();
        options.allowLan = false;
        const QStringList lines = linesOf(LeakRuleset::install(options));
        // Turning local access off removes its ranges but leaves the DNS drop in place.
        QVERIFY(lineWith(lines, u"th dport { 53, 853 } drop"_s) >= 0);
        for (const QString &range : {u"10.0.0.0/8"_s, u"192.168.0.0/16"_s, u"fc00::/7"_s, u"224.0.0.0/4"_s})
            QCOMPARE(lineWith(lines, range), -1);
    }

    // Addresses are rewritten, not copied: brackets go, letters become lower case and zeros
    // shrink, so "2001:0DB8::0005" ends up in the rule as 2001:db8::5.
    void installCanonicalisesAddresses()
    {
        LeakRuleset::Options options;
        options.endpoints = {{"[2001:DB8:0:0::1]", 51820}};
        options.panelAddresses = {"2001:0DB8::0005"};
        options.panelPort = 443;
        const QStringList lines = linesOf(LeakRuleset::install(options));
        QVERIFY(lines.contains(u"ip6 daddr 2001:db8::1 udp dport 51820 accept"_s));
        QVERIFY(lines.contains(u"ip6 daddr 2001:db8::5 tcp dport 443 accept"_s));
    }

    // The first column picks the option to spoil and the second gives its value; the two port rows
    // leave the value empty because the test sets zero itself.
    void installRefusesBadValues_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("value");
        QTest::newRow("empty interface") << u"interface"_s << QString();
        // Linux interface names hold at most 15 characters, so 16 is the first length to be
        // refused.
        QTest::newRow("interface of 16") << u"interface"_s << u"abcdefghijklmnop"_s;
        // Cut to 15 characters, which leaves q" accept; flus, so length cannot be the cause. The
        // quote would close the quoted interface name in the rule and let the rest be read as nft
        // syntax.
        QTest::newRow("interface with a quote") << u"interface"_s << u"q\" accept; flush ruleset"_s.left(15);
        QTest::newRow("interface with a space") << u"interface"_s << u"quor vel"_s;
        QTest::newRow("interface ..") << u"interface"_s << u".."_s;
        QTest::newRow("endpoint by name") << u"endpoint"_s << u"vpn.example.net"_s;
        QTest::newRow("endpoint with a prefix") << u"endpoint"_s << u"10.0.0.0/8"_s;
        // The address in front is good, so a parser that stopped at the space would let the extra
        // word into the rule.
        QTest::newRow("endpoint with a rule") << u"endpoint"_s << u"10.0.0.1 accept"_s;
        QTest::newRow("endpoint port zero") << u"port"_s << QString();
        QTest::newRow("panel by name") << u"panel"_s << u"panel.example.net"_s;
        QTest::newRow("panel with a newline") << u"panel"_s << u"203.0.113.5\n"_s;
        QTest::newRow("panel without its port") << u"panel port"_s << QString();
    }
    void installRefusesBadValues()
    {
        QFETCH(QString, what);
        QFETCH(QString, value);
        LeakRuleset::Options options = fullOptions();
        // Proves that the options are accepted before one of them is spoiled.
        QVERIFY(!LeakRuleset::install(options).empty());
        if (what == u"interface"_s)
            options.interfaceName = value.toStdString();
        else if (what == u"endpoint"_s)
            options.endpoints.push_back({value.toStdString(), 51820});
        else if (what == u"port"_s)
            options.endpoints.push_back({"198.51.100.9", 0});
        else if (what == u"panel"_s)
            options.panelAddresses.push_back(value.toStdString());
        else
            options.panelPort = 0;
        // A refusal is an empty script, never a shortened one that would install a block with
        // rules missing.
        QCOMPARE(QString::fromStdString(LeakRuleset::install(options)), QString());
    }

    void parseAddress_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("canonical"); // empty: refused
        QTest::newRow("IPv4") << QByteArray("192.0.2.1") << u"192.0.2.1"_s;
        QTest::newRow("IPv6, long form") << QByteArray("2001:DB8:0:0:0:0:0:1") << u"2001:db8::1"_s;
        QTest::newRow("IPv6 in brackets") << QByteArray("[fe80::1]") << u"fe80::1"_s;
        // The dotted tail is kept and the address stays IPv6; it is not reduced to 192.0.2.1.
        QTest::newRow("mapped IPv4") << QByteArray("::ffff:192.0.2.1") << u"::ffff:192.0.2.1"_s;
        // Brackets belong to IPv6 literals; around IPv4 they are refused instead of being
        // stripped.
        QTest::newRow("IPv4 in brackets") << QByteArray("[192.0.2.1]") << QString();
        QTest::newRow("leading space") << QByteArray(" 192.0.2.1") << QString();
        QTest::newRow("trailing newline") << QByteArray("192.0.2.1\n") << QString();
        // The explicit length of 11 keeps the NUL and the x behind it. A parser working on C
        // strings would see the nine characters of a good address and accept them.
        QTest::newRow("embedded NUL") << QByteArray("192.0.2.1\0x", 11) << QString();
        QTest::newRow("three parts") << QByteArray("192.0.2") << QString();
        // Some parsers read a leading zero as octal, so the same text could mean different
        // addresses to different programs.
        QTest::newRow("leading zero") << QByteArray("192.0.2.01") << QString();
        QTest::newRow("octet too large") << QByteArray("256.0.0.1") << QString();
        QTest::newRow("zone") << QByteArray("fe80::1%eth0") << QString();
        QTest::newRow("prefix") << QByteArray("10.0.0.0/8") << QString();
        QTest::newRow("host name") << QByteArray("example.net") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("empty brackets") << QByteArray("[]") << QString();
        QTest::newRow("open bracket") << QByteArray("[::1") << QString();
    }
    void parseAddress()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, canonical);
        // A marker that shows whether the output was written: on refusal it must still be there.
        std::string parsed = "untouched";
        // Built from pointer and size, because measuring up to the first NUL would hide the
        // embedded one.
        const bool ok = LeakRuleset::parseAddress(std::string_view(text.constData(), text.size()), parsed);
        QCOMPARE(ok, !canonical.isEmpty());
        QCOMPARE(QString::fromStdString(parsed), ok ? canonical : u"untouched"_s);
    }
};

QTEST_GUILESS_MAIN(TestLeakRuleset)
#include "tst_leak_ruleset.moc"
