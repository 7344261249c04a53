// The profile's connection switches: read from the store, handed to the VPN service, and kept.

#include "core/constants/store_keys.h"
#include "core/services/vpn/connection_settings.h"
#include "core/utils/wait_for.h"
#include "support/panel_fixture.h"
#include "support/vpn_service_rig.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestConnectionSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        m_rig = std::make_unique<VpnServiceRig<>>(u"test/connection_settings_stats"_s);
    }

    void cleanup()
    {
        m_rig.reset();
        m_fixture.reset();
    }

    void storedChoicesReachTheServiceAndSurviveARestart_data()
    {
        // What the store holds under each key: nothing, a flag, or a value of another type.
        QTest::addColumn<QVariant>("allowLan");
        QTest::addColumn<QVariant>("blockOnDrop");
        QTest::addColumn<bool>("expectedAllowLan");
        QTest::addColumn<bool>("expectedBlockOnDrop");
        QTest::newRow("nothing stored: the defaults") << QVariant() << QVariant() << false << true;
        QTest::newRow("both stored") << QVariant(true) << QVariant(false) << true << false;
        QTest::newRow("wrong types are ignored") << QVariant(u"yes"_s) << QVariant(1) << false << true;
    }
    void storedChoicesReachTheServiceAndSurviveARestart()
    {
        QFETCH(QVariant, allowLan);
        QFETCH(QVariant, blockOnDrop);
        QFETCH(bool, expectedAllowLan);
        QFETCH(bool, expectedBlockOnDrop);
        const auto store = [this](const char *key, const QVariant &value) {
            if (value.typeId() == QMetaType::Bool)
                waitForTask(m_fixture->store().box().put(QString::fromLatin1(key), value.toBool()));
            else if (value.typeId() == QMetaType::QString)
                waitForTask(m_fixture->store().box().put(QString::fromLatin1(key), value.toString()));
            else if (value.isValid())
                waitForTask(m_fixture->store().box().put(QString::fromLatin1(key), value.toInt()));
        };
        store(StoreKeys::AllowLocalNetwork, allowLan);
        store(StoreKeys::BlockOnDrop, blockOnDrop);

        ConnectionSettings settings(m_rig->service, nullptr);
        QCOMPARE(settings.allowLan(), expectedAllowLan);
        QCOMPARE(settings.blockOnDrop(), expectedBlockOnDrop);
        QCOMPARE(m_rig->service.allowLan(), expectedAllowLan);
        QCOMPARE(m_rig->service.blockOnDrop(), expectedBlockOnDrop);

        settings.setAllowLan(!expectedAllowLan);
        settings.setBlockOnDrop(!expectedBlockOnDrop);
        QCOMPARE(m_rig->service.allowLan(), !expectedAllowLan);
        QCOMPARE(m_rig->service.blockOnDrop(), !expectedBlockOnDrop);
        waitForTask(m_fixture->store().box().flush()); // the writes are not awaited
        m_fixture->store().reopen();
        ConnectionSettings restarted(m_rig->service, nullptr);
        QCOMPARE(restarted.allowLan(), !expectedAllowLan);
        QCOMPARE(restarted.blockOnDrop(), !expectedBlockOnDrop);
    }

private:
    std::unique_ptr<PanelFixture> m_fixture;
    std::unique_ptr<VpnServiceRig<>> m_rig;
};

QTEST_GUILESS_MAIN(TestConnectionSettings)
#include "tst_connection_settings.moc"
