#include "core/services/desktop/serial_painting.h"

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>

namespace {

/// Paints a large antialiased disc on this thread while the global pool's only worker is held, and
/// answers whether this thread let the worker go after painting, rather than the worker giving up after
/// `holdMs`: painting that hands bands to the pool cannot finish while the worker is held.
bool paintedWithoutThePool(int holdMs, QImage &image)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore busy;
    QSemaphore gate;
    std::atomic<bool> letGo{false};
    pool->start([&] {
        busy.release();
        letGo = gate.tryAcquire(1, holdMs);
    });
    busy.acquire();

    image = QImage(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 120, 220, 150));
        painter.drawEllipse(QRectF(10.5, 10.25, 379, 379));
    }
    gate.release();
    pool->waitForDone();
    return letGo;
}

} // namespace

class SerialPaintingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QThreadPool::globalInstance()->setMaxThreadCount(1); }

    // The control: without the mark the raster engine waits for the pool, so the check below can fail.
    void paintingElsewhereWaitsForThePool()
    {
        QVERIFY(!SerialPainting::isKept(QThread::currentThread()));
        QVERIFY(!paintedWithoutThePool(300, m_pooled));
        QCOMPARE(m_pooled.pixelColor(200, 200).alpha(), 150);
    }

    void paintingOnTheKeptThreadStaysThere()
    {
        SerialPainting::keepOnThisThread();
        QImage serial;
        QVERIFY(paintedWithoutThePool(10000, serial));
        // The same disc, pixel for pixel, whichever thread filled its bands.
        QCOMPARE(serial, m_pooled);
    }

    void otherThreadsGetQtsAnswer()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        QVERIFY(pool->contains(QThread::currentThread()));

        std::atomic<bool> workerIsMember{false};
        pool->start([&] { workerIsMember = pool->contains(QThread::currentThread()); });
        pool->waitForDone();
        QVERIFY(workerIsMember);

        bool plainThreadIsMember = true;
        QThread *plain =
            QThread::create([&] { plainThreadIsMember = pool->contains(QThread::currentThread()); });
        plain->start();
        QVERIFY(plain->wait(10000));
        delete plain;
        QVERIFY(!plainThreadIsMember);

        // The mark is for the pool the raster engine uses; any other pool answers for itself.
        QThreadPool other;
        QVERIFY(!other.contains(QThread::currentThread()));
    }

private:
    QImage m_pooled;
};

QTEST_GUILESS_MAIN(SerialPaintingTest)
#include "tst_serial_painting.moc"
