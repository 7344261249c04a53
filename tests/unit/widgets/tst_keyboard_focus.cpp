// Where a view scrolls to show the item that took the keyboard's focus.

#include "widgets/keyboard_focus.h"

#include <QTest>

class TestKeyboardFocus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the scroll position, the item's top and bottom in content coordinates, and
    // the position expected after the item is revealed.
    void revealed_data()
    {
        // A view 400 high over content that may scroll from 0 to 1000; a margin of 16.
        QTest::addColumn<qreal>("contentY");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("bottom");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("already in view") << 100.0 << 200.0 << 260.0 << 100.0;
        // The bottom edge plus the margin must fit: 560 + 16 - 400 = 176.
        QTest::newRow("below: its bottom comes up") << 0.0 << 500.0 << 560.0 << 176.0;
        QTest::newRow("above: its top comes down") << 600.0 << 300.0 << 360.0 << 284.0;
        QTest::newRow("within the margin counts as hidden") << 0.0 << 350.0 << 390.0 << 6.0;
        // Bottom alignment would give 1000 + 16 - 400 = 616 and push the top out of view, so the
        // top decides: 500 - 16 = 484.
        QTest::newRow("taller than the view: its top shows") << 0.0 << 500.0 << 1000.0 << 484.0;
        QTest::newRow("near the start: no further than the start") << 100.0 << 4.0 << 40.0 << 0.0;
        QTest::newRow("near the end: no further than the end") << 0.0 << 1380.0 << 1400.0 << 1000.0;
    }
    void revealed()
    {
        QFETCH(qreal, contentY);
        QFETCH(qreal, top);
        QFETCH(qreal, bottom);
        QFETCH(qreal, expected);
        QCOMPARE(KeyboardFocusGeometry::revealed(contentY, 400, top, bottom, 16, 0, 1000), expected);
    }

    void contentShorterThanTheViewNeverScrolls()
    {
        // The upper limit of -100 lies below the lower limit of 0. The item alone would ask for
        // 390 + 16 - 400 = 6, yet the lower limit must win.
        QCOMPARE(KeyboardFocusGeometry::revealed(0, 400, 350, 390, 16, 0, -100), 0.0);
    }
};

QTEST_MAIN(TestKeyboardFocus)
#include "tst_keyboard_focus.moc"
