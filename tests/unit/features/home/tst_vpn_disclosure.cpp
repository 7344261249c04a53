// The one-time disclosure flag: only the boolean true counts, and reset forgets it.

#include "core/constants/store_keys.h"
#include "core/services/vpn/vpn_disclosure.h"
#include "core/utils/wait_for.h"
#include "support/scratch_store.h"

#include <QTest>

// Checks the stored flag through a scratch store, once by writing raw values under its key and
// once through accept() and reset(). Each write is awaited before the flag is read, and reopening
// the store stands in for a restart.
Q_DECLARE_METATYPE(StoreValue)

class TestVpnDisclosure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyTheBooleanTrueCounts_data()
    {
        QTest::addColumn<StoreValue>("stored");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("true") << StoreValue(true) << true;
        QTest::newRow("false") << StoreValue(false) << false;
        // Text "true" and the integer 1 are refused, although a loose conversion would turn both
        // into true.
        QTest::newRow("text") << StoreValue(QStringLiteral("true")) << false;
        QTest::newRow("integer") << StoreValue(1) << false;
    }

    void onlyTheBooleanTrueCounts()
    {
        QFETCH(StoreValue, stored);
        QFETCH(bool, accepted);
        ScratchStore store;
        QVERIFY(!VpnDisclosure::accepted());
        waitForTask(store.box().put(QString::fromLatin1(StoreKeys::VpnDisclosureAccepted), stored));
        QCOMPARE(VpnDisclosure::accepted(), accepted);
    }

    void acceptSurvivesARestartAndResetForgets()
    {
        ScratchStore store;
        waitForTask(VpnDisclosure::accept());
        store.reopen();
        QVERIFY(VpnDisclosure::accepted());
        waitForTask(VpnDisclosure::reset());
        store.reopen();
        QVERIFY(!VpnDisclosure::accepted());
        // accepted() is also false for a stored false, so only this check shows that reset()
        // removes the key.
        QVERIFY(!store.box().containsKey(QString::fromLatin1(StoreKeys::VpnDisclosureAccepted)));
    }
};

QTEST_GUILESS_MAIN(TestVpnDisclosure)
#include "tst_vpn_disclosure.moc"
