// Under the software renderer an animated painter draws straight into the window's frame: the frame must
// hold exactly its drawing at its exact position, and the next drawing once an input changes. A still
// painter's picture must show the whole drawing while covering only what it paints (a card's straight
// middle as one column), and be let go while the item is hidden. A backdrop on an opaque base must hide what
// lies under it and look the same.

#include "support/image_difference.h"
#include "widgets/backdrop_painter.h"
#include "widgets/brand_painting.h"
#include "widgets/glass_card_decoration.h"
#include "widgets/halo_painter.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QTest>

namespace {

// An item that keeps the node it hands the scene graph, to see what it holds.
template<typename Item> class Watched : public Item
{
public:
    QSGNode *node = nullptr;

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, QQuickItem::UpdatePaintNodeData *data) override
    {
        node = Item::updatePaintNode(oldNode, data);
        return node;
    }
};

} // namespace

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

    // A plain card is held as its two ends and one column of its straight middle, stretched: the frame
    // shows exactly the whole drawing. A lime card's glow reaches round its corners, so it keeps one
    // picture, unless it is too low to cast one. Either way the pictures cover only what the card paints, and
    // go while it is hidden.
    void stillPictureCoversItsDrawingOnlyWhileShown_data()
    {
        QTest::addColumn<bool>("lime");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("glows");
        QTest::newRow("plain card: its ends and one column") << false << 290.0 << false;
        QTest::newRow("lime card: one picture") << true << 290.0 << true;
        // Lower than the glow's inset: no glow, so nothing of the room kept for it is held.
        QTest::newRow("low lime card: its ends and one column") << true << 226.0 << false;
    }

    void stillPictureCoversItsDrawingOnlyWhileShown()
    {
        QFETCH(bool, lime);
        QFETCH(qreal, height);
        QFETCH(bool, glows);
        QQuickWindow window;
        window.setColor(Qt::black);
        window.resize(420, 300);
        QQuickItem page(window.contentItem());
        Watched<GlassDecoration> card;
        card.setParentItem(&page);
        card.setPosition(QPointF(5, 3));
        card.setSize(QSizeF(410, height));
        card.setLime(lime);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const qreal m = card.margin();
        const QRectF cardRect(m, m, card.width() - 2 * m, card.height() - 2 * m);
        QImage black(window.size(), QImage::Format_ARGB32_Premultiplied);
        black.fill(Qt::black);
        QImage expected = black;
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(card.position());
            GlassCardDecoration decoration;
            decoration.colors = ThemeColors::dark();
            decoration.lime = lime;
            decoration.paint(painter, cardRect);
        }
        QImage frame = window.grabWindow();
        QVERIFY2(largestChannelDifference(frame, expected) <= 2,
                 qPrintable(QString::number(largestChannelDifference(frame, expected))));

        QList<QSGImageNode *> pictures;
        if (auto *one = dynamic_cast<QSGImageNode *>(card.node))
            pictures.append(one);
        for (QSGNode *piece = card.node ? card.node->firstChild() : nullptr; piece;
             piece = piece->nextSibling())
            pictures.append(dynamic_cast<QSGImageNode *>(piece));
        QCOMPARE(pictures.size(), glows ? 1 : 3);
        QRectF shown;
        qsizetype held = 0;
        for (QSGImageNode *picture : pictures) {
            QVERIFY(picture && picture->texture());
            shown = shown.united(picture->rect());
            held += qsizetype(picture->texture()->textureSize().width())
                    * picture->texture()->textureSize().height();
        }
        QVERIFY(shown.contains(cardRect));
        if (glows) {
            QVERIFY(shown.width() > cardRect.width() + 100);
        } else {
            // Only the card with its ring and one-pixel shadow, not the room kept for a lime glow; and of its
            // middle, one column.
            QVERIFY(shown.width() <= cardRect.width() + 4);
            QVERIFY2(held < cardRect.width() * cardRect.height() / 4, qPrintable(QString::number(held)));
        }

        page.setVisible(false);
        frame = window.grabWindow();
        QCOMPARE(card.node, nullptr);
        QCOMPARE(largestChannelDifference(frame, black), 0);

        page.setVisible(true);
        frame = window.grabWindow();
        QVERIFY(card.node);
        QVERIFY2(largestChannelDifference(frame, expected) <= 2,
                 qPrintable(QString::number(largestChannelDifference(frame, expected))));
    }

    // On an opaque base the backdrop looks as it does blended over that colour, but its picture has no
    // alpha and hides what lies under it; a translucent base leaves it blended.
    void backdropOnAnOpaqueBaseHidesWhatIsUnderIt()
    {
        const QColor base = ThemeColors::dark().pageBackground;
        QQuickWindow window;
        window.setColor(Qt::red);
        window.resize(240, 160);
        Watched<BackdropPainter> backdrop;
        backdrop.setParentItem(window.contentItem());
        backdrop.setSize(QSizeF(240, 160));
        backdrop.setColors(ThemeColors::dark());
        backdrop.setBase(base);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QImage expected(window.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(base);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            BrandPainting::paintBackdrop(painter, backdrop.size(), ThemeColors::dark(), true);
        }
        const QImage frame = window.grabWindow();
        QVERIFY2(largestChannelDifference(frame, expected) <= 2,
                 qPrintable(QString::number(largestChannelDifference(frame, expected))));
        auto *picture = dynamic_cast<QSGImageNode *>(backdrop.node);
        QVERIFY(picture && picture->texture());
        QVERIFY(!picture->texture()->hasAlphaChannel());

        backdrop.setBase(QColor(0, 0, 0, 128));
        window.grabWindow();
        picture = dynamic_cast<QSGImageNode *>(backdrop.node);
        QVERIFY(picture && picture->texture());
        QVERIFY(picture->texture()->hasAlphaChannel());
    }
};

QTEST_MAIN(TestDirectPainting)
#include "tst_direct_painting.moc"
