// The server record's lenient reading, its written form and the catalogue order.

#include "core/helpers/sort_server_list.h"
#include "core/models/vpn_server_entity.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Text that is not JSON fails in Json::parse, before the record is read, so a VpnServerFormatError
// can only come from fromJson.
VpnServerEntity server(const char *json) { return VpnServerEntity::fromJson(Json::parse(json)); }

} // namespace

// Most tests build a record from JSON text through server() and check its accessors. Reading
// replaces odd or missing values with defaults instead of failing, apart from the few shapes
// listed in unreadableRecord_data().
class TestVpnServerEntity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toInt_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << u"17"_s << qint64(17);
        QTest::newRow("negative") << u"-3"_s << qint64(-3);
        QTest::newRow("real truncates") << u"42.9"_s << qint64(42);
        QTest::newRow("negative real toward zero") << u"-42.9"_s << qint64(-42);
        QTest::newRow("numeric text") << u"\"17\""_s << qint64(17);
        QTest::newRow("padded text") << u"\" 17 \""_s << qint64(17);
        // Text has to be a whole integer to count. The number 42.9 is cut to 42, but the text
        // "42.9" is not read up to its point and gives 0.
        QTest::newRow("decimal text") << u"\"42.9\""_s << qint64(0);
        QTest::newRow("word") << u"\"high\""_s << qint64(0);
        QTest::newRow("null") << u"null"_s << qint64(0);
        QTest::newRow("boolean") << u"true"_s << qint64(0);
        // This is 2 to the power of 33, so a result that passed through a 32-bit integer would
        // come out as 0.
        QTest::newRow("large byte count") << u"8589934592"_s << qint64(8589934592);
        // The value is 2 to the power of 64 minus 1. It is clamped to the largest qint64; a plain
        // conversion to signed would wrap to -1.
        QTest::newRow("beyond 64 bits") << u"18446744073709551615"_s << std::numeric_limits<qint64>::max();
        // Reals are clamped as well, because converting a double outside the integer's range is
        // undefined in C++.
        QTest::newRow("huge real") << u"1e300"_s << std::numeric_limits<qint64>::max();
    }
    void toInt()
    {
        QFETCH(QString, json);
        QFETCH(qint64, expected);
        QCOMPARE(VpnServerEntity::toInt(Json::parse(json.toStdString())), expected);
    }

    void readsLeniently()
    {
        const auto s = server(R"({"id": 7, "name": "Frankfurt 1", "hostname": "de1.example.net",
            "country": {"code": "DE", "name": "Germany", "flag": "🇩🇪"}, "city": "Frankfurt",
            "loadPercent": "35", "protocols": [1, "x"], "premium": "true", "locked": true,
            "proxy": {"host": "p.example.net", "port": "8443"}, "extra": {"ignored": 1}})");
        // The number 7 in the JSON becomes the text "7". In the same way the load is taken from
        // the text "35" and the protocol 1 becomes "1".
        QCOMPARE(s.id(), u"7"_s);
        QCOMPARE(s.name(), u"Frankfurt 1"_s);
        QCOMPARE(s.hostname(), u"de1.example.net"_s);
        QCOMPARE(s.countryCode(), u"DE"_s);
        QCOMPARE(s.flag(), u"🇩🇪"_s);
        QCOMPARE(s.loadPercent(), 35);
        QCOMPARE(s.protocols(), (QStringList{u"1"_s, u"x"_s}));
        QVERIFY(!s.premium()); // only the JSON boolean true counts
        QVERIFY(s.locked());
        QVERIFY(s.proxy());
        QCOMPARE(s.proxy()->port(), 8443);
        // The proxy in the JSON names no scheme, so this is the default.
        QCOMPARE(s.proxy()->scheme(), u"https"_s);
        QCOMPARE(s.location(), u"Frankfurt, Germany"_s);
        // The path uses the country code in lower case: DE gives de.png.
        QCOMPARE(s.flagAsset(), u"assets/flags/de.png"_s);
    }

    // The rows differ in what is absent or of the wrong type, but missingParts() expects the same
    // defaults from each of them. Only the location varies, so it has its own column.
    void missingParts_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("location");
        QTest::newRow("nothing") << u"{}"_s << QString();
        QTest::newRow("nulls")
            << u"{\"id\": null, \"hostname\": null, \"city\": null, \"protocols\": null, \"proxy\": 3}"_s
            << QString();
        // A country that is not an object counts as missing, so its name is empty and the text
        // ends right after the separator.
        QTest::newRow("country not an object")
            << u"{\"country\": \"DE\", \"city\": \"Berlin\"}"_s << u"Berlin, "_s;
        // An empty city is treated like an absent one, so no separator comes before the country.
        QTest::newRow("empty city") << u"{\"country\": {\"name\": \"Japan\"}, \"city\": \"\"}"_s
                                    << u"Japan"_s;
    }
    void missingParts()
    {
        QFETCH(QString, json);
        QFETCH(QString, location);
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid while server() parses it.
        const auto s = server(json.toUtf8().constData());
        QCOMPARE(s.id(), QString());
        QCOMPARE(s.hostname(), std::nullopt);
        QCOMPARE(s.countryCode(), QString());
        QCOMPARE(s.flag(), std::nullopt);
        QCOMPARE(s.loadPercent(), 0);
        // A record without protocols, or with null, gets this one-entry list rather than an empty
        // one.
        QCOMPARE(s.protocols(), QStringList{u"wireguard"_s});
        QVERIFY(!s.proxy());
        QCOMPARE(s.location(), location);
        QCOMPARE(s.flagAsset(), u"assets/flags/.png"_s);
    }

    // Leniency ends here: null protocols fall back to the default, but a number or a text in their
    // place throws, as does a record that is not an object.
    void unreadableRecord_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("protocols a number") << u"{\"protocols\": 3}"_s;
        QTest::newRow("protocols a text") << u"{\"protocols\": \"wireguard\"}"_s;
        QTest::newRow("not an object") << u"[1]"_s;
    }
    void unreadableRecord()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(VpnServerFormatError, server(json.toUtf8().constData()));
    }

    void writtenForm()
    {
        const auto bare = server(R"({"name": "Tokyo", "loadPercent": 5.5})");
        // The comparison is on the text, so it fixes the key order too. Absent hostname, city and
        // flag are written as null, absent id and country fields as empty text, 5.5 as 5, and a
        // missing proxy gets no key at all.
        QCOMPARE(
            QString::fromStdString(bare.toJson().dump()),
            uR"({"id":"","name":"Tokyo","hostname":null,"country":{"code":"","name":"","flag":null},"city":null,)"
            uR"("loadPercent":5,"protocols":["wireguard"],"premium":false,"locked":false})"_s);

        const auto full = server(R"({"id": "x", "name": "N", "hostname": "h", "country": {"code": "AU",
            "name": "Australia", "flag": "AU"}, "city": "Sydney", "loadPercent": 9, "protocols": ["wireguard", "ikev2"],
            "premium": true, "locked": false, "proxy": {"host": "p", "port": 1080, "scheme": "socks5"}})");
        // Written, parsed and read again, the record must give the same text, so nothing toJson()
        // writes is lost or changed by fromJson().
        const auto back = VpnServerEntity::fromJson(Json::parse(full.toJson().dump()));
        QCOMPARE(QString::fromStdString(back.toJson().dump()), QString::fromStdString(full.toJson().dump()));
        QCOMPARE(back.city(), u"Sydney"_s);
        QCOMPARE(back.proxy()->scheme(), u"socks5"_s);
        QVERIFY(back.premium());
        QVERIFY(!VpnServerEntity::fromJson(bare.toJson()).proxy());
        QVERIFY(!bare.toJson().contains("proxy"));
    }

    void catalogueOrder()
    {
        QList<VpnServerEntity> list{
            server(R"({"name": "A", "loadPercent": 10, "locked": true})"),
            server(R"({"name": "B", "loadPercent": 50})"),
            server(R"({"name": "C", "loadPercent": 20})"),
            server(R"({"name": "a", "loadPercent": 20})"),
            server(R"({"name": "Ca", "loadPercent": 20})"),
            server(R"({"name": "Z", "loadPercent": 90, "locked": true})"),
        };
        // Unlocked servers come first, then lower load, then name. C, Ca and a tie at 20 and are
        // ordered by character code, where capitals precede small letters. B follows with 50, and
        // the locked A comes after it in spite of its load of 10.
        Helpers::sortServerList(list);
        QStringList names;
        for (const auto &s : list)
            names.append(s.name());
        QCOMPARE(names, (QStringList{u"C"_s, u"Ca"_s, u"a"_s, u"B"_s, u"A"_s, u"Z"_s}));
    }
};

QTEST_GUILESS_MAIN(TestVpnServerEntity)
#include "tst_vpn_server_entity.moc"
