#pragma once

#include "core/theme/app_text_styles.h"
#include "core/theme/theme_colors.h"
#include "widgets/brand_painted_item.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QTextDocument;

/// The two-tone headline. The first occurrence of `highlight` in `text` is drawn in the highlight style
/// (dark theme: a horizontal accent → second-accent gradient laid over a fixed 360 × 48 box; light
/// theme: accent text), the rest in `style`. In the dark theme the whole headline is multiplied by a
/// vertical gradient from headline top to headline bottom.
class HeadlineText : public BrandPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QString highlight READ highlight WRITE setHighlight NOTIFY changed)
    Q_PROPERTY(TextStyle style READ style WRITE setStyle NOTIFY changed)
    Q_PROPERTY(int horizontalAlignment READ horizontalAlignment WRITE setHorizontalAlignment NOTIFY changed)
    Q_PROPERTY(ThemeColors colors READ colors WRITE setColors NOTIFY changed)
    Q_PROPERTY(QStringList runs READ runs NOTIFY changed)

public:
    explicit HeadlineText(QQuickItem *parent = nullptr);
    ~HeadlineText() override;

    /// The runs the headline is drawn in: [before, occurrence, after] when `highlight` occurs in `text`
    /// (first occurrence only), otherwise just [text].
    static QStringList splitRuns(const QString &text, const QString &highlight);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString highlight() const { return m_highlight; }
    void setHighlight(const QString &highlight);
    TextStyle style() const { return m_style; }
    void setStyle(const TextStyle &style);
    int horizontalAlignment() const { return m_alignment; }
    void setHorizontalAlignment(int alignment);
    ThemeColors colors() const { return m_colors; }
    void setColors(const ThemeColors &colors);
    QStringList runs() const { return splitRuns(m_text, m_highlight); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void changed();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void relayout();

    QString m_text;
    QString m_highlight;
    TextStyle m_style;
    int m_alignment = Qt::AlignLeft;
    ThemeColors m_colors = ThemeColors::dark();
    QTextDocument *m_doc = nullptr;
};
