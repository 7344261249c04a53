// The quorvel-store command against boxes written by the library, run as a real second process.

#include "core/store/box.h"
#include "core/utils/json.h"
#include "core/utils/wait_for.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each test seeds a fresh temporary directory through the library, runs the command-line tool on
// it as a child process, then checks its exit code and output or reopens the box to see what was
// stored. The box has a lock that a second process cannot share, so a test must let its own box go
// before it starts the tool, and may open one again only after the tool has exited. A result keeps
// status -1 unless the process finished in time, which fails both the success checks and the
// checks for a positive error code.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

} // namespace

class TestQuorvelStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    Run tool(QStringList args, bool withDir = true)
    {
        // The directory option goes ahead of the command, so each test lists just the command and
        // its own arguments.
        if (withDir)
            args = QStringList{u"--dir"_s, m_dir->path()} + args;
        QProcess p;
        p.start(QStringLiteral(QUORVEL_STORE_TOOL), args);
        // False on a timeout of 20 seconds and also when the program could not be started; both
        // give the default result.
        if (!p.waitForFinished(20000))
            return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // The caller owns the box and keeps the store locked for as long as it lives.
    std::unique_ptr<Box> openBox() { return Box::open(u"Quorvel"_s, m_dir->path()); }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so no row sees
    // what an earlier one wrote.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        auto box = openBox();
        // The write is waited for while the box is still alive; the box then closes at the end of
        // this function, leaving the store free for the tool.
        waitForTask(box->putAll({
            {u"themeMode"_s, StoreValue(u"dark"_s)},
            {u"freeConnectCount"_s, StoreValue(3)},
            {u"pendingWebOrder"_s,
             StoreValue(StoreValue::Map{{u"number"_s, u"Q-7"_s}, {u"startedAt"_s, 1700000000000}})},
            {u"bytes"_s, StoreValue(QByteArray("\x01\xff", 2))},
            {u"flags"_s, StoreValue(StoreValue::BooleanList{true, false})},
            {u"mixed"_s, StoreValue(StoreValue::List{1, StoreValue()})},
        }));
    }
    void cleanup() { m_dir.reset(); }

    void dumpPrintsEveryLiveEntry()
    {
        const Run r = tool({u"dump"_s});
        QCOMPARE(r.status, 0);
        const Json dump = parseJson(r.out);
        // Both sides go through the parser and are dumped again, so line breaks and spacing do not
        // count. Bytes come out as numbers: 0x01 0xff reads [1,255].
        QCOMPARE(dump.dump(),
                 Json::parse(R"({"bytes":[1,255],"flags":[true,false],"freeConnectCount":3,"mixed":[1,null],
            "pendingWebOrder":{"number":"Q-7","startedAt":1700000000000},"themeMode":"dark"})")
                     .dump());
    }

    void getPrintsOneValue()
    {
        const Run r = tool({u"get"_s, u"pendingWebOrder"_s});
        QCOMPARE(r.status, 0);
        QCOMPARE(parseJson(r.out).dump(),
                 Json::parse(R"({"number":"Q-7","startedAt":1700000000000})").dump());
    }

    void putMapsJsonToTheStoreKinds_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<StoreValue>("expected");
        QTest::newRow("object → map")
            << u"{\"a\":1,\"b\":\"x\"}"_s << StoreValue(StoreValue::Map{{u"a"_s, 1}, {u"b"_s, u"x"_s}});
        QTest::newRow("integers → integer list") << u"[1,2]"_s << StoreValue(StoreValue::IntegerList{1, 2});
        QTest::newRow("reals → real list") << u"[1.5,2.5]"_s << StoreValue(StoreValue::RealList{1.5, 2.5});
        QTest::newRow("texts → text list") << u"[\"a\",\"b\"]"_s << StoreValue(QStringList{u"a"_s, u"b"_s});
        QTest::newRow("booleans → boolean list") << u"[true]"_s << StoreValue(StoreValue::BooleanList{true});
        QTest::newRow("mixed → generic list") << u"[1,\"a\"]"_s << StoreValue(StoreValue::List{1, u"a"_s});
        // One null is enough to lose the typed list: ["a","b"] is a text list, ["a",null] is not.
        QTest::newRow("holding null → generic list")
            << u"[\"a\",null]"_s << StoreValue(StoreValue::List{u"a"_s, StoreValue()});
        QTest::newRow("integer") << u"42"_s << StoreValue(42);
        QTest::newRow("other number → real") << u"4.25"_s << StoreValue(4.25);
        QTest::newRow("text") << u"\"hi\""_s << StoreValue(u"hi"_s);
        QTest::newRow("boolean") << u"false"_s << StoreValue(false);
        QTest::newRow("null") << u"null"_s << StoreValue();
    }

    void putMapsJsonToTheStoreKinds()
    {
        QFETCH(QString, json);
        QFETCH(StoreValue, expected);
        const Run r = tool({u"put"_s, u"k"_s, json});
        QCOMPARE(r.status, 0);
        auto box = openBox();
        // Stops the test before the dereferences below if the key is absent. In the null row the
        // key must still be found, holding a null value.
        QVERIFY(box->get(u"k"_s));
        QCOMPARE(box->get(u"k"_s)->kind(), expected.kind());
        QCOMPARE(*box->get(u"k"_s), expected);
    }

    void deleteRemovesTheKey()
    {
        QCOMPARE(tool({u"delete"_s, u"themeMode"_s}).status, 0);
        // The temporary box lasts only for this statement.
        QVERIFY(!openBox()->containsKey(u"themeMode"_s));
    }

    void errorsAreClearAndNonZero_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing key on get") << QStringList{u"get"_s, u"nope"_s} << u"no such key: nope"_s;
        QTest::newRow("missing key on delete")
            << QStringList{u"delete"_s, u"nope"_s} << u"no such key: nope"_s;
        QTest::newRow("bad JSON") << QStringList{u"put"_s, u"k"_s, u"{oops"_s} << u"not valid JSON"_s;
        QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << u"usage: quorvel-store"_s;
        QTest::newRow("missing argument") << QStringList{u"put"_s, u"k"_s} << u"usage: quorvel-store"_s;
    }

    void errorsAreClearAndNonZero()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = tool(args);
        // Greater than zero rather than merely non-zero, so a run that timed out with -1 does not
        // pass as a reported error.
        QVERIFY(r.status > 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void lockedStoreIsRefused()
    {
        auto held = openBox(); // this process holds the lock, as a running client would
        const Run r = tool({u"put"_s, u"k"_s, u"1"_s});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(u"in use by another process"_s), qPrintable(r.err));
        // Asked of the box that is still open, since it has to hold the lock throughout the tool's
        // run.
        QVERIFY(!held->containsKey(u"k"_s));
    }
};

QTEST_GUILESS_MAIN(TestQuorvelStore)
#include "tst_quorvel_store.moc"
