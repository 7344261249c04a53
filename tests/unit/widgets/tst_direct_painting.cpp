// Under the software renderer an animated painter draws straight into the window's frame: the frame must
// hold exactly its drawing at its exact position, and the next drawing once an input changes.

#include "support/image_difference.h"
#include "widgets/brand_painting.h"
#include "widgets/halo_painter.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class TestDirectPainting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void haloIsDrawnWhereItIsAndRedrawnWhenItChanges()
    {
        QQuickWindow window;
        window.setColor(Qt::black);
        window.resize(140, 120);
        HaloPainter halo(window.contentItem());
        // A position between pixels: a picture blended there would be resampled, a direct drawing is not.
        halo.setPosition(QPointF(10.5, 7.25));
        halo.setSize(QSizeF(101.6, 101.6));
        halo.setColor(Qt::white);
        halo.setCoreSize(60);
        halo.setValue(0.3);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const auto expected = [&](qreal value) {
            QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter painter(&image);
            painter.translate(halo.position());
            painter.setClipRect(QRectF(QPointF(0, 0), halo.size().toSize()));
            BrandPainting::paintHalo(painter, halo.size(), Qt::white, value, 60);
            return image;
        };
        QImage frame = window.grabWindow();
        QCOMPARE(frame.size(), window.size());
        QVERIFY2(largestChannelDifference(frame, expected(0.3)) <= 2,
                 qPrintable(QString::number(largestChannelDifference(frame, expected(0.3)))));

        halo.setValue(0.6);
        frame = window.grabWindow();
        QVERIFY2(largestChannelDifference(frame, expected(0.6)) <= 2,
                 qPrintable(QString::number(largestChannelDifference(frame, expected(0.6)))));
        QVERIFY(largestChannelDifference(frame, expected(0.3)) > 20);

        // Only the disc's square is redrawn at each step: when it shrinks back, the larger square it
        // covered before is redrawn too, and nothing of the larger disc stays.
        halo.setValue(0);
        frame = window.grabWindow();
        QVERIFY2(largestChannelDifference(frame, expected(0)) <= 2,
                 qPrintable(QString::number(largestChannelDifference(frame, expected(0)))));
    }
};

QTEST_MAIN(TestDirectPainting)
#include "tst_direct_painting.moc"
