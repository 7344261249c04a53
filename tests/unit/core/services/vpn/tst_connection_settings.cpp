// The profile's connection switches: read from the store (or, for launch at login, the autostart entry),
// handed to the VPN service and the notifications, and kept.

#include "core/constants/store_keys.h"
#include "core/services/desktop/autostart.h"
#include "core/services/vpn/connection_notices.h"
#include "core/services/vpn/connection_settings.h"
#include "core/utils/wait_for.h"
#include "support/panel_fixture.h"
#include "support/recording_notifier.h"
#include "support/vpn_service_rig.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks that ConnectionSettings loads its switches when constructed, passes them on to the VPN
// service and the notices, and writes changes back. A restart is imitated by flushing the store,
// reopening it and building a second settings object on the same service. Launch at login takes
// another path: its state is a desktop file below XDG_CONFIG_HOME, which the test points at a
// temporary folder. The fixture has to exist before settings are built, because they read its
// store.
class TestConnectionSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        m_rig = std::make_unique<VpnServiceRig<>>(u"test/connection_settings_stats"_s);
        m_notices = std::make_unique<ConnectionNotices>(m_rig->service, m_notifier, [] { return false; });
    }

    // The explicit order matters: by declaration order the members would be destroyed with the rig
    // before the notices that were built on its service.
    void cleanup()
    {
        m_notices.reset();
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
        // An invalid QVariant writes no key at all, so this row pins the defaults: local network
        // off, block on drop on.
        QTest::newRow("nothing stored: the defaults") << QVariant() << QVariant() << false << true;
        QTest::newRow("both stored") << QVariant(true) << QVariant(false) << true << false;
        // The integer 1 must not pass for true nor the text "yes" for a flag; both keys fall back
        // to their defaults, false and true.
        QTest::newRow("wrong types are ignored") << QVariant(u"yes"_s) << QVariant(1) << false << true;
    }
    void storedChoicesReachTheServiceAndSurviveARestart()
    {
        QFETCH(QVariant, allowLan);
        QFETCH(QVariant, blockOnDrop);
        QFETCH(bool, expectedAllowLan);
        QFETCH(bool, expectedBlockOnDrop);
        // Picks the stored type from the variant's own type. Converting with toBool() would turn
        // the integer 1 into a real flag and the wrong-type row would test nothing. Each put is
        // awaited, so the value is there when the settings read it.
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

        ConnectionSettings settings(m_rig->service, *m_notices, nullptr);
        QCOMPARE(settings.allowLan(), expectedAllowLan);
        QCOMPARE(settings.blockOnDrop(), expectedBlockOnDrop);
        // The constructor alone must have handed the values to the service; no setter has run yet.
        QCOMPARE(m_rig->service.allowLan(), expectedAllowLan);
        QCOMPARE(m_rig->service.blockOnDrop(), expectedBlockOnDrop);

        // Both values are flipped, so the restart cannot pass by falling back to what was loaded
        // before: with nothing stored, false and true become true and false.
        settings.setAllowLan(!expectedAllowLan);
        settings.setBlockOnDrop(!expectedBlockOnDrop);
        QCOMPARE(m_rig->service.allowLan(), !expectedAllowLan);
        QCOMPARE(m_rig->service.blockOnDrop(), !expectedBlockOnDrop);
        waitForTask(m_fixture->store().box().flush()); // the writes are not awaited
        m_fixture->store().reopen();
        // The service already holds the flipped values from the setters, so it is the new object's
        // own getters that prove the store was read.
        ConnectionSettings restarted(m_rig->service, *m_notices, nullptr);
        QCOMPARE(restarted.allowLan(), !expectedAllowLan);
        QCOMPARE(restarted.blockOnDrop(), !expectedBlockOnDrop);
    }

    void startAndNotificationChoicesAreKept()
    {
        ConnectionSettings settings(m_rig->service, *m_notices, nullptr);
        QCOMPARE(settings.connectOnLaunch(), false);
        QCOMPARE(settings.notifications(), true);
        QVERIFY(m_notices->enabled());
        settings.setConnectOnLaunch(true);
        settings.setNotifications(false);
        QVERIFY(!m_notices->enabled());
        waitForTask(m_fixture->store().box().flush());
        m_fixture->store().reopen();
        // Switched back on by hand, otherwise the last check would pass on the state left by the
        // first settings object instead of on what the restarted one applied.
        m_notices->setEnabled(true);
        ConnectionSettings restarted(m_rig->service, *m_notices, nullptr);
        QCOMPARE(restarted.connectOnLaunch(), true);
        QCOMPARE(restarted.notifications(), false);
        QVERIFY(!m_notices->enabled());
    }

    void launchAtLoginIsTheAutostartEntry()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        // Set before the settings exist, so the entry is looked up and written in the temporary
        // folder and not in the user's real configuration.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        ConnectionSettings settings(m_rig->service, *m_notices, nullptr);
        QSignalSpy changed(&settings, &ConnectionSettings::changed);
        QVERIFY(!settings.launchAtLogin());

        settings.setLaunchAtLogin(true);
        QVERIFY(QFile::exists(config.filePath(u"autostart/com.kestrune.quorvel.desktop"_s)));
        QVERIFY(settings.launchAtLogin());
        settings.setLaunchAtLogin(false);
        QVERIFY(!QFile::exists(config.filePath(u"autostart/com.kestrune.quorvel.desktop"_s)));
        QVERIFY(!settings.launchAtLogin());
        // One signal for switching on and one for switching off; the spy was attached after
        // construction, so loading is not counted.
        QCOMPARE(changed.size(), 2);

        // A folder that cannot be made: the switch stays off and says so again.
        QFile blocker(config.filePath(u"not-a-folder"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The configuration path now names a regular file, so no autostart folder can be created
        // below it. The same settings object must notice this, which means the path is worked out
        // at the time of the call.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker.fileName()));
        settings.setLaunchAtLogin(true);
        QVERIFY(!settings.launchAtLogin());
        // The value did not change, yet a third signal is expected, so that a switch already
        // flipped on screen is set back.
        QCOMPARE(changed.size(), 3);
        // The environment belongs to the whole process, so the variable must not stay pointed at a
        // folder that is about to be deleted.
        qunsetenv("XDG_CONFIG_HOME");
    }

private:
    RecordingNotifier m_notifier;
    std::unique_ptr<ConnectionNotices> m_notices;
    std::unique_ptr<PanelFixture> m_fixture;
    std::unique_ptr<VpnServiceRig<>> m_rig;
};

QTEST_GUILESS_MAIN(TestConnectionSettings)
#include "tst_connection_settings.moc"
