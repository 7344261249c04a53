// The toasts' model: the three kinds of toast, stacking, closing by themselves and on request.

#include "core/helpers/toast_model.h"
#include "core/helpers/toast_notifications.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The tests share the process-wide ToastModel, both directly and through ToastNotifications, which
// adds to the same instance. Rows are in the order shown, so index 0 is the oldest toast.
class TestToastModel : public QObject
{
    Q_OBJECT

    ToastModel &model() { return ToastModel::instance(); }

private Q_SLOTS:
    void init()
    {
        model().clear();
        // closesByItself() shortens the lifetime to 60 ms. Without this line a later test would
        // inherit that and could lose its toasts while still checking them.
        model().setLifetime(std::chrono::milliseconds(3000));
    }

    void threeKindsStack()
    {
        // The message comes first and the title second, the reverse of how the two are checked
        // below.
        ToastNotifications::showErrorToast(u"Could not connect"_s, u"Connection failed"_s);
        ToastNotifications::showSuccessToast(u"Saved"_s);
        ToastNotifications::showApiErrorToast(503, u"Down"_s);
        QCOMPARE(model().rowCount(), 3);
        const auto &t = model().toasts();
        QCOMPARE(t[0].kind, Toast::Kind::Error);
        QCOMPARE(t[0].icon, u"error"_s);
        QCOMPARE(t[0].title, u"Connection failed"_s);
        QCOMPARE(t[0].message, u"Could not connect"_s);
        QCOMPARE(t[1].kind, Toast::Kind::Success);
        QCOMPARE(t[1].icon, u"check-circle"_s);
        // A success toast is given only a message, so its title is the fixed "Done".
        QCOMPARE(t[1].title, u"Done"_s);
        QCOMPARE(t[2].icon, u"cloud-off"_s);
        QCOMPARE(t[2].title, u"Request failed (503)"_s);
        // An API error differs from a plain error in icon and title only; its kind is the same
        // "error".
        QCOMPARE(model().data(model().index(2), ToastModel::KindRole).toString(), u"error"_s);
        QCOMPARE(model().data(model().index(1), ToastModel::KindRole).toString(), u"success"_s);
        QCOMPARE(model().data(model().index(2), ToastModel::MessageRole).toString(), u"Down"_s);
    }

    // Each toast closes on its own schedule, oldest first; the default lifetime is three seconds.
    void closesByItself()
    {
        QCOMPARE(ToastModel::DefaultLifetime, std::chrono::milliseconds(3000));
        model().setLifetime(std::chrono::milliseconds(60));
        ToastNotifications::showSuccessToast(u"first"_s);
        // The gap keeps the two expiries apart: the first toast is due at about 60 ms and the
        // second at about 90 ms, so there is a moment with exactly one left.
        QTest::qWait(30);
        ToastNotifications::showSuccessToast(u"second"_s);
        QCOMPARE(model().count(), 2);
        // Waiting this way keeps the event loop running, which the closing timers need in order to
        // fire.
        QVERIFY(QTest::qWaitFor([&] { return model().count() == 1; }, 1000));
        QCOMPARE(model().toasts().first().message, u"second"_s);
        QVERIFY(QTest::qWaitFor([&] { return model().count() == 0; }, 1000));
    }

    void closeOnRequest()
    {
        QSignalSpy removed(&model(), &QAbstractItemModel::rowsRemoved);
        const int a = model().show(Toast::Kind::Error, u"error"_s, u"A"_s, u"a"_s);
        model().show(Toast::Kind::Error, u"error"_s, u"B"_s, u"b"_s);
        model().close(a);
        model().close(a); // already gone
        model().close(12345);
        QCOMPARE(model().count(), 1);
        QCOMPARE(model().toasts().first().title, u"B"_s);
        // Three close() calls but one removal: an id that is gone or unknown changes no row and
        // sends no signal.
        QCOMPARE(removed.count(), 1);
    }
};

QTEST_MAIN(TestToastModel)
#include "tst_toast_model.moc"
