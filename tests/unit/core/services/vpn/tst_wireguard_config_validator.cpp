// The strict check that every configuration passes before it is handed to root.

#include "core/services/vpn/wireguard_config_validator.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One text serves as private, public and preshared key, so the accepted rows depend on its form
// alone and not on the keys differing.
const QByteArray Key = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

QByteArray config(const QByteArray &interfaceExtra = {}, const QByteArray &peerExtra = {})
{
    return "[Interface]\nPrivateKey = " + Key + "\nAddress = 10.66.0.2/32, fd00::2/128\n" + interfaceExtra
           + "\n[Peer]\nPublicKey = " + Key
           + "\nAllowedIPs = 10.66.0.0/24\nEndpoint = vpn.example.net:51820\n" + peerExtra;
}

} // namespace

class TestWireGuardConfigValidator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accepted_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << config();
        // One row covers the tolerated spellings together: lower-case and upper-case names, no
        // spaces around "=", a comment after a value, CRLF endings and a bracketed IPv6 endpoint.
        QTest::newRow("all known keys, any case, comments, CRLF")
            << QByteArray("# provisioned\r\n[interface]\r\nprivatekey=" + Key
                          + "\r\nListenPort = 51820\r\nFwMark = 0x1f\r\nMTU = 1420\r\nTable = off\r\n"
                            "Address = 10.66.0.2/32 # this device\r\n[PEER]\r\nPublicKey = "
                          + Key + "\r\nPresharedKey = " + Key
                          + "\r\nAllowedIPs = 0.0.0.0/0, ::/0\r\nEndpoint = [2001:db8::1]:51820\r\n"
                            "PersistentKeepalive = 25\r\n");
        QTest::newRow("no peers") << QByteArray("[Interface]\nPrivateKey = " + Key + "\n");
        // The second peer has no AllowedIPs: PublicKey is the key a peer must have.
        QTest::newRow("two peers") << config({}, "[Peer]\nPublicKey = " + Key + "\nEndpoint = 10.0.0.1:1\n");
    }
    void accepted()
    {
        QFETCH(QByteArray, text);
        // False means that nothing can apply DNS. These rows have no DNS line, so they must pass
        // all the same.
        const auto verdict = WireGuardConfigValidator::validate(text.toStdString(), false);
        QVERIFY2(verdict.valid, verdict.reason.c_str());
        QVERIFY(verdict.reason.empty());
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("PostUp") << config("PostUp = iptables -F\n")
                                << u"line 4: PostUp is not allowed: it would run commands as root"_s;
        // The key is matched without regard to case and reported in its usual spelling, so "preup"
        // comes back as PreUp.
        QTest::newRow("lower-case preup")
            << config("preup=touch /x\n") << u"line 4: PreUp is not allowed: it would run commands as root"_s;
        // A hook inside a peer gets the hook message, not the one for an unknown key.
        QTest::newRow("PostDown in a peer")
            << config({}, "PostDown = rm -rf /\n")
            << u"line 9: PostDown is not allowed: it would run commands as root"_s;
        QTest::newRow("PreDown") << config("PreDown = x\n")
                                 << u"line 4: PreDown is not allowed: it would run commands as root"_s;
        QTest::newRow("SaveConfig") << config("SaveConfig = true\n")
                                    << u"line 4: SaveConfig is not allowed: it would run commands as root"_s;
        QTest::newRow("unknown section")
            << config({}, "[Extra]\nFoo = bar\n") << u"line 9: unknown section [Extra]"_s;
        QTest::newRow("unknown key") << config("Hook = x\n")
                                     << u"line 4: unknown key \"Hook\" in the [Interface] section"_s;
        QTest::newRow("peer key in interface")
            << config("Endpoint = 1.2.3.4:5\n")
            << u"line 4: unknown key \"Endpoint\" in the [Interface] section"_s;
        QTest::newRow("key before any section")
            << "Address = 10.0.0.1\n" + config() << u"line 1: a key outside of any section"_s;
        QTest::newRow("two interfaces") << config() + "[Interface]\n"
                                        << u"line 9: more than one [Interface] section"_s;
        QTest::newRow("no interface") << QByteArray("[Peer]\nPublicKey = " + Key + "\n")
                                      << u"the configuration has no [Interface] section"_s;
        QTest::newRow("peer without key") << config({}, "[Peer]\nEndpoint = 10.0.0.1:1\n")
                                          << u"line 9: a [Peer] section has no PublicKey"_s;
        QTest::newRow("line without =") << config("Address\n") << u"line 4: expected \"Key = Value\""_s;
        // The first item is valid, so the row fails unless the items after the comma are checked
        // too.
        QTest::newRow("shell in a list value")
            << config("Address = 10.0.0.2/32,$(reboot)\n") << u"line 4: invalid value for Address"_s;
        QTest::newRow("glob in a list value")
            << config("DNS = /etc/*\n") << u"line 4: invalid value for DNS"_s;
        QTest::newRow("short key") << config("ListenPort = 1\nPrivateKey = abc=\n")
                                   << u"line 5: invalid value for PrivateKey"_s;
        QTest::newRow("table name") << config("Table = main; reboot\n")
                                    << u"line 4: invalid value for Table"_s;
        QTest::newRow("port out of range")
            << config({}, "Endpoint = 1.2.3.4:70000\n") << u"line 9: invalid value for Endpoint"_s;
        QTest::newRow("prefix out of range")
            << config({}, "AllowedIPs = 10.0.0.0/33\n") << u"line 9: invalid value for AllowedIPs"_s;
        // The escape ends at "[", which is no hex digit, so the byte 0x1b is followed by the plain
        // text "[0m".
        QTest::newRow("control character")
            << config("MTU = 1420\x1b[0m\n") << u"line 4: control characters are not allowed"_s;
        // The length is given because the constructor would otherwise stop at the NUL and add
        // nothing.
        QTest::newRow("NUL") << config() + QByteArray("\0\n", 2)
                             << u"line 9: control characters are not allowed"_s;
        // The filler is a comment and would be accepted for its content; 65536 characters on top
        // of the valid text exceed the limit by size alone. The reason concerns the whole text, so
        // it has no line number.
        QTest::newRow("over 64 KiB") << config() + QByteArray(64 * 1024, '#')
                                     << u"the configuration is larger than 64 KiB"_s;
    }
    void refused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        // The view carries an explicit length so that the NUL row reaches the validator whole.
        // True lets DNS through, so the DNS row is refused for its value and not for a missing
        // resolvconf.
        const auto verdict =
            WireGuardConfigValidator::validate(std::string_view(text.constData(), size_t(text.size())), true);
        QVERIFY(!verdict.valid);
        QCOMPARE(QString::fromStdString(verdict.reason), reason);
    }

    // wg-quick applies DNS through resolvconf; with nothing to apply it the tunnel would fail halfway up.
    void dnsNeedsAWayToApplyIt()
    {
        const QByteArray text = config("DNS = 10.66.0.1, corp.example\n");
        const auto with = WireGuardConfigValidator::validate(text.toStdString(), true);
        QVERIFY(with.valid);
        QVERIFY(with.usesDns);
        const auto without = WireGuardConfigValidator::validate(text.toStdString(), false);
        QVERIFY(!without.valid);
        QVERIFY(QString::fromStdString(without.reason).contains(u"no resolvconf"_s));
        // usesDns follows the text: without a DNS line it stays false, and the missing resolvconf
        // does not matter.
        QVERIFY(!WireGuardConfigValidator::validate(config().toStdString(), false).usesDns);
    }

    // Where systemd-resolved applies DNS, wg-quick gets the configuration without its DNS lines.
    void takeDnsSplitsServersFromSearchDomains()
    {
        const QByteArray text =
            config("dns = 10.66.0.1, corp.example fd00::53 # resolvers\r\nDNS=lab.example\n");
        const auto dns = WireGuardConfigValidator::takeDns(text.toStdString());
        QCOMPARE(dns.servers, (std::vector<std::string>{"10.66.0.1", "fd00::53"}));
        QCOMPARE(dns.searchDomains, (std::vector<std::string>{"corp.example", "lab.example"}));
        QCOMPARE(QByteArray::fromStdString(dns.configWithoutDns), config());
        const auto rest = WireGuardConfigValidator::validate(dns.configWithoutDns, false);
        QVERIFY(rest.valid && !rest.usesDns);
    }

    void programLookupFollowsThePath()
    {
        // The path splits into "/nonexistent", an empty entry and "/bin"; neither of the first two
        // may end the search.
        QVERIFY(WireGuardConfigValidator::programInstalled("sh", "/nonexistent::/bin"));
        QVERIFY(!WireGuardConfigValidator::programInstalled("sh", "/nonexistent"));
        QVERIFY(!WireGuardConfigValidator::programInstalled("passwd", "/etc")); // a file, not a program
    }
};

// A main without a GUI is enough here. The moc output is included below because the Q_OBJECT class
// is defined in this source file.
QTEST_GUILESS_MAIN(TestWireGuardConfigValidator)
#include "tst_wireguard_config_validator.moc"
