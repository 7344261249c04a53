/*
 * Lays the text out in a QTextDocument as one or three runs and draws that document, directly in
 * the light theme and through an image with a vertical fade in the dark one. A setter given a new
 * value, or a change of width, calls relayout, which rebuilds the document, updates the implicit
 * size, requests a repaint and signals. paint relies on that and leaves the layout alone.
 */
#include "widgets/headline_text.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

HeadlineText::HeadlineText(QQuickItem *parent)
    : BrandPaintedItem(parent)
    , m_doc(new QTextDocument)
{
    m_style = AppTextStyles::instance().headlineMedium();
    m_doc->setDocumentMargin(0);
}

HeadlineText::~HeadlineText() { delete m_doc; }

QStringList HeadlineText::splitRuns(const QString &text, const QString &highlight)
{
    // An empty highlight would match at 0, so it is treated as not found.
    const qsizetype at = highlight.isEmpty() ? -1 : text.indexOf(highlight);
    if (at < 0)
        return {text};
    // "Go far now" with "far" gives "Go ", "far" and " now"; a match at the start leaves an empty
    // first run, so the highlight stays at index 1.
    return {text.left(at), highlight, text.mid(at + highlight.size())};
}

void HeadlineText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    relayout();
}

void HeadlineText::setHighlight(const QString &highlight)
{
    if (highlight == m_highlight)
        return;
    m_highlight = highlight;
    relayout();
}

void HeadlineText::setStyle(const TextStyle &style)
{
    if (style == m_style)
        return;
    m_style = style;
    relayout();
}

void HeadlineText::setHorizontalAlignment(int alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    relayout();
}

void HeadlineText::setColors(const ThemeColors &colors)
{
    if (colors == m_colors)
        return;
    m_colors = colors;
    relayout();
}

void HeadlineText::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Height does not affect wrapping, so only a new width needs a new layout.
    if (newGeometry.width() != oldGeometry.width())
        relayout();
}

void HeadlineText::relayout()
{
    m_doc->clear();
    m_doc->setDefaultFont(m_style.font);
    // −1 turns wrapping off. A width that merely follows the implicit size is not used, as it
    // would feed the layout's result back into it.
    m_doc->setTextWidth(widthValid() && width() > 0 ? width() : -1);

    QTextCursor cursor(m_doc);
    QTextBlockFormat block;
    block.setAlignment(Qt::Alignment(m_alignment));
    // lineHeight is a factor: 1.2 at size 30 fixes each line at 36.
    if (m_style.lineHeight > 0)
        block.setLineHeight(m_style.lineHeight * m_style.size, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(block);

    QTextCharFormat base;
    base.setFont(m_style.font);
    base.setForeground(m_colors.ink);
    QTextCharFormat lit = base;
    if (m_colors.isDark()) {
        QLinearGradient gradient(0, 0, 360, 0);
        gradient.setColorAt(0, m_colors.accent);
        gradient.setColorAt(1, m_colors.accentSecond);
        lit.setForeground(QBrush(gradient));
    } else {
        lit.setForeground(m_colors.accentText);
    }
    const QStringList parts = runs();
    for (int i = 0; i < parts.size(); ++i)
        cursor.insertText(parts[i], i == 1 ? lit : base);

    const QSizeF natural = m_doc->size();
    // Without a set width this can change the item's width and re-enter relayout through
    // geometryChange; the second pass finds the same size, so it ends there.
    setImplicitSize(std::ceil(m_doc->idealWidth()), std::ceil(natural.height()));
    update();
    Q_EMIT changed();
}

void HeadlineText::paint(QPainter *painter)
{
    QAbstractTextDocumentLayout::PaintContext context;
    if (!m_colors.isDark()) {
        m_doc->documentLayout()->draw(painter, context);
        return;
    }
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage text((size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    // An item with no area gives a null image, which cannot be painted on.
    if (text.isNull())
        return;
    text.setDevicePixelRatio(dpr);
    text.fill(Qt::transparent);
    {
        QPainter tp(&text);
        tp.setRenderHint(QPainter::Antialiasing);
        tp.setRenderHint(QPainter::TextAntialiasing);
        m_doc->documentLayout()->draw(&tp, context);
    }
    // Multiply by the vertical gradient, then keep only the glyphs' own coverage.
    QImage masked = text;
    {
        QPainter mp(&masked);
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, m_colors.headlineTop);
        fade.setColorAt(1, m_colors.headlineBottom);
        mp.setCompositionMode(QPainter::CompositionMode_Multiply);
        mp.fillRect(QRectF(QPointF(0, 0), size()), fade);
        // Multiplying over empty pixels leaves the fade itself there, so the untouched text's
        // alpha is applied to clear them.
        mp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mp.drawImage(QPointF(0, 0), text);
    }
    painter->drawImage(QRectF(QPointF(0, 0), size()), masked);
}
