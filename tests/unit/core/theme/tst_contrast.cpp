// Contrast of the theme's text and controls against what they stand on, as WCAG 2.1 measures it, in both
// themes: 4.5:1 for body text, 3:1 for large text and the essential parts of controls. A translucent colour
// is measured composited over its background.

#include "core/theme/theme_colors.h"

#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const QColor &color)
{
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
           + 0.0722 * channel(color.blueF());
}

/// A translucent background is measured over the page it lies on.
double contrast(const QColor &foreground, const QColor &background, const QColor &page)
{
    const QColor base = background.alphaF() < 1.0 ? ColorMath::over(background, page) : background;
    const QColor front = foreground.alphaF() < 1.0 ? ColorMath::over(foreground, base) : foreground;
    const double a = luminance(front) + 0.05;
    const double b = luminance(base) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

constexpr double BodyText = 4.5;
constexpr double LargeOrControl = 3.0;

} // namespace

class TestContrast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void meetsAA_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("pair");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<bool>("specifiedBelow");
        // The specified colours that measure below AA today (light theme), kept as specified until the
        // brand changes them; each is an expected failure, so a mend shows up here as a pass to record.
        const QStringList below{u"light: danger on pageBackground"_s, u"light: warn on pageBackground"_s,
                                u"light: accent on pageBackground"_s};
        for (const bool dark : {true, false}) {
            const QString theme = dark ? u"dark"_s : u"light"_s;
            const auto row = [&](const char *pair, double minimum) {
                const QString name = theme + u": "_s + QString::fromLatin1(pair);
                QTest::newRow(qPrintable(name))
                    << dark << QString::fromLatin1(pair) << minimum << below.contains(name);
            };
            row("ink on pageBackground", BodyText);
            row("ink on surface", BodyText);
            row("inkMuted on pageBackground", BodyText);
            row("inkMuted on surface", BodyText);
            row("inkSubtle on pageBackground", BodyText);
            row("accentText on pageBackground", BodyText);
            row("onAccent on accent", BodyText);
            row("danger on pageBackground", BodyText);
            row("warn on pageBackground", BodyText);
            row("accent on pageBackground", LargeOrControl);
            // The keyboard's focus ring, around cards on the page and on the side panel.
            row("accentText on surface", LargeOrControl);
            // A switch that is off: its thumb on its track.
            row("inkMuted on surfaceRaised", LargeOrControl);
        }
    }
    void meetsAA()
    {
        QFETCH(bool, dark);
        QFETCH(QString, pair);
        QFETCH(double, minimum);
        QFETCH(bool, specifiedBelow);
        const ThemeColors &colors = dark ? ThemeColors::dark() : ThemeColors::light();
        const QStringList names = pair.split(u" on "_s);
        const QMetaObject &meta = ThemeColors::staticMetaObject;
        const auto read = [&](const QString &name) {
            const int index = meta.indexOfProperty(name.toLatin1().constData());
            return index < 0 ? QColor() : meta.property(index).readOnGadget(&colors).value<QColor>();
        };
        const QColor foreground = read(names.at(0));
        const QColor background = read(names.at(1));
        QVERIFY(foreground.isValid() && background.isValid());
        const double ratio = contrast(foreground, background, colors.pageBackground);
        qInfo("%s: %.2f:1 (needs %.1f:1)", qPrintable(pair), ratio, minimum);
        if (specifiedBelow)
            QEXPECT_FAIL("", "the specified colour measures below AA", Continue);
        QVERIFY2(ratio >= minimum, qPrintable(u"%1:1"_s.arg(ratio, 0, 'f', 2)));
    }
};

QTEST_GUILESS_MAIN(TestContrast)
#include "tst_contrast.moc"
