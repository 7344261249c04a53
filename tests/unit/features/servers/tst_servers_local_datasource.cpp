// The remembered location in the local store.

#include "core/constants/store_keys.h"
#include "core/utils/wait_for.h"
#include "features/servers/data/datasources/servers_local_datasource.h"
#include "support/scratch_store.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks how the last used server is written to and read back from the store, and how trouble is
// reported. Each test opens a scratch store of its own before it creates the data source, then
// compares both the returned result and the raw record under the key. An absent record is a
// success without a value, while an unreadable record or a closed store is a failure of the
// unknown kind.
class TestServersLocalDatasource : public QObject
{
    Q_OBJECT

    const QString key = QString::fromLatin1(StoreKeys::Server);

private Q_SLOTS:
    void remembersAcrossRestarts()
    {
        ScratchStore store;
        ServersLocalDatasourceImpl local;
        auto none = waitForTask(local.getConnectedServer());
        QVERIFY(none.isValue());
        QVERIFY(!none.value());

        const auto server = VpnServerEntity::fromJson(Json::parse(
            R"({"id": "de-1", "name": "Frankfurt", "country": {"code": "DE", "name": "Germany"}, "city": "Frankfurt"})"));
        auto saved = waitForTask(local.saveConnectedServer(server));
        QVERIFY(saved.isValue());
        QVERIFY(saved.value());
        // The stored text is the entity's own toJson() output, so a change in that format also
        // affects records already kept.
        QCOMPARE(*store.box().get(key)->text(), QString::fromStdString(server.toJson().dump()));

        store.reopen();
        auto read = waitForTask(local.getConnectedServer());
        QVERIFY(read.isValue() && read.value());
        QCOMPARE(read.value()->id(), u"de-1"_s);
        // The location text is put together from the city and the country's name, so both must
        // survive the round trip.
        QCOMPARE(read.value()->location(), u"Frankfurt, Germany"_s);
    }

    void damagedRecord_data()
    {
        QTest::addColumn<StoreValue>("stored");
        QTest::newRow("not JSON") << StoreValue(u"{oops"_s);
        QTest::newRow("an array") << StoreValue(u"[1, 2]"_s);
        // This one is valid JSON and an object, so it gets past parsing and fails only when the
        // entity is built from it.
        QTest::newRow("unreadable protocols") << StoreValue(u"{\"protocols\": 5}"_s);
        QTest::newRow("not text") << StoreValue(42);
    }
    // A damaged record is a failure, and stays as it was.
    void damagedRecord()
    {
        QFETCH(StoreValue, stored);
        ScratchStore store;
        waitForTask(store.box().put(key, stored));
        ServersLocalDatasourceImpl local;
        auto result = waitForTask(local.getConnectedServer());
        QVERIFY(result.isFailure());
        QVERIFY(result.failure().isUnknown());
        QVERIFY(!result.failure().message().isEmpty());
        QCOMPARE(*store.box().get(key), stored);
    }

    void failedWrite()
    {
        ScratchStore store;
        // With the box closed the write cannot succeed, and the error must come back as a failure
        // result and not escape as an exception.
        store.box().close();
        ServersLocalDatasourceImpl local;
        auto result = waitForTask(local.saveConnectedServer(VpnServerEntity()));
        QVERIFY(result.isFailure());
        QVERIFY(result.failure().isUnknown());
    }
};

QTEST_GUILESS_MAIN(TestServersLocalDatasource)
#include "tst_servers_local_datasource.moc"
