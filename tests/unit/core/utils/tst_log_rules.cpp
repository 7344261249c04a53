// What a release build writes: the reason of a failure (warnings and errors), not the chatter.

#include "core/utils/log_rules.h"

#include <QTest>

Q_LOGGING_CATEGORY(lcProbe, "quorvel.vpn.probe")

class TestLogRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void releaseKeepsWarningsAndErrorsOnly()
    {
        applyLogRules(false);
        QVERIFY(lcProbe().isWarningEnabled());
        QVERIFY(lcProbe().isCriticalEnabled());
        QVERIFY(!lcProbe().isInfoEnabled());
        QVERIFY(!lcProbe().isDebugEnabled());
    }
};

QTEST_GUILESS_MAIN(TestLogRules)
#include "tst_log_rules.moc"
