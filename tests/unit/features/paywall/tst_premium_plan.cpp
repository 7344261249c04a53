// Plans priced for the web: money in the simple currency format, the derived labels and the savings
// percentage.

#include "core/helpers/money_format.h"
#include "core/services/billing/premium_plan.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks how plans built from panel-style JSON turn into prices, labels and savings, and how
// amounts are formatted as money. The table-driven tests pair a data method with a test method:
// each row sets inputs and expected results, which the test fetches by column name. Plans go
// through PlanConfig::fromJson and then PremiumPlan::webPriced, so parsing and derivation are
// tested together. The default locale is shared process state and must be set before any amount is
// formatted, which is why it happens once, ahead of the tables.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(PremiumPlan)
Q_DECLARE_METATYPE(std::optional<PremiumPlan>)

namespace {

// Builds the smallest record that webPriced needs, with amounts in minor units: plan("year", 5999)
// is a plan with code p-year costing $59.99. The currency is written out here even when defaulted,
// so the fallback for a missing currency is exercised in labels_data instead.
PremiumPlan plan(const char *interval, std::int64_t amountMinor, const char *currency = "USD")
{
    Json record = {{"code", std::string("p-") + interval},
                   {"interval", interval},
                   {"price", {{"amountMinor", amountMinor}, {"currency", currency}}}};
    return PremiumPlan::webPriced(PlanConfig::fromJson(record));
}

} // namespace

class TestPremiumPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Money follows the process's locale; the C locale stands for en_US.
        QLocale::setDefault(QLocale::c());
    }

    void money_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("currency");
        // An empty locale means the process default set in initTestCase; a named one overrides it
        // for that row.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dollar") << 59.99 << u"USD"_s << QString() << u"$59.99"_s;
        QTest::newRow("euro symbol") << 9.99 << u"EUR"_s << QString() << u"€9.99"_s;
        QTest::newRow("grouping") << 1234.5 << u"USD"_s << QString() << u"$1,234.50"_s;
        QTest::newRow("no decimals for yen") << 1000.0 << u"JPY"_s << QString() << u"¥1,000"_s;
        QTest::newRow("lower-case code") << 5.0 << u"usd"_s << QString() << u"$5.00"_s;
        // A code without a known symbol is printed itself, joined to the number by a no-break
        // space (U+00A0). The expected strings spell such spaces as escapes because they look like
        // ordinary blanks.
        QTest::newRow("unknown code shows itself") << 9.99 << u"XYZ"_s << QString() << u"XYZ\u00a09.99"_s;
        QTest::newRow("three decimals for dinar") << 1.5 << u"KWD"_s << QString() << u"KWD\u00a01.500"_s;
        QTest::newRow("german marks") << 1234.5 << u"EUR"_s << u"de_DE"_s << u"1.234,50\u00a0€"_s;
        QTest::newRow("not a code") << 9.99 << QString() << QString() << u"9.99"_s;
        // Rounded as written, halves to even: the double nearest 4.995 lies just below it.
        QTest::newRow("half up to even") << 4.995 << u"USD"_s << QString() << u"$5.00"_s;
        // 0.125 is exact in binary, so this is a true tie: 0.12 wins over 0.13 because its last
        // digit is even.
        QTest::newRow("half down to even") << 0.125 << u"USD"_s << QString() << u"$0.12"_s;
        // The double for 2.675 lies slightly below it, so rounding the binary value would give
        // 2.67. Rounding the decimal as written sees a tie and picks the even 2.68.
        QTest::newRow("past a half") << 2.675 << u"EUR"_s << QString() << u"€2.68"_s;
        QTest::newRow("yen rounds to whole") << 1234.5 << u"JPY"_s << QString() << u"¥1,234"_s;
        // The short symbol belongs to the locale's own currency: AUD is plain $ in en_AU but A$
        // under the default locale.
        QTest::newRow("a locale's own dollar") << 9.99 << u"AUD"_s << u"en_AU"_s << u"$9.99"_s;
        QTest::newRow("australian dollars elsewhere") << 9.99 << u"AUD"_s << QString() << u"A$9.99"_s;
        QTest::newRow("negative with a sign") << -5.0 << u"USD"_s << QString() << u"-$5.00"_s;
        QTest::newRow("negative, symbol after") << -1234.5 << u"EUR"_s << u"de_DE"_s << u"-1.234,50\u00a0€"_s;
        QTest::newRow("us dollars abroad") << 9.99 << u"USD"_s << u"en_CA"_s << u"US$9.99"_s;
        // French groups digits with a narrow no-break space (U+202F), while an ordinary no-break
        // space precedes the symbol.
        QTest::newRow("symbol after, french spacing")
            << 1234.5 << u"EUR"_s << u"fr_FR"_s << u"1\u202f234,50\u00a0€"_s;
    }
    void money()
    {
        QFETCH(double, amount);
        QFETCH(QString, currency);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(Helpers::formatMoney(amount, currency, locale), expected);
    }

    void labels_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("priceLabel");
        QTest::addColumn<QString>("periodLabel");
        QTest::addColumn<QString>("cta");
        QTest::addColumn<std::optional<QString>>("perMonth");
        const std::optional<QString> none;
        // A missing interval counts as a month and a missing currency as USD. A monthly plan has
        // no per-month label, since it would repeat the price.
        QTest::newRow("no interval, no currency: monthly in USD")
            << R"({"code":"m","price":{"amountMinor":999}})"_ba << u"MONTH"_s << u"$9.99"_s << u"/month"_s
            << u"Continue"_s << none;
        // 5999 over 12 months is 499.9 minor units, shown as $5.00; the ≈ sign marks the rounding.
        QTest::newRow("yearly")
            << R"({"code":"y","interval":"year","price":{"amountMinor":5999,"currency":"USD"}})"_ba
            << u"YEAR"_s << u"$59.99"_s << u"/year"_s << u"Continue"_s
            << std::optional<QString>(u"≈ $5.00/month"_s);
        QTest::newRow("quarterly in euro")
            << R"({"code":"q","interval":"quarter","price":{"amountMinor":2997,"currency":"EUR"}})"_ba
            << u"QUARTER"_s << u"€29.97"_s << u"/3 months"_s << u"Continue"_s
            << std::optional<QString>(u"≈ €9.99/month"_s);
        QTest::newRow("half-yearly")
            << R"({"code":"h","interval":"half_year","price":{"amountMinor":3000}})"_ba << u"HALF_YEAR"_s
            << u"$30.00"_s << u"/6 months"_s << u"Continue"_s << std::optional<QString>(u"≈ $5.00/month"_s);
        QTest::newRow("weekly") << R"({"code":"w","interval":"week","price":{"amountMinor":299}})"_ba
                                << u"WEEK"_s << u"$2.99"_s << u"/week"_s << u"Continue"_s << none;
        // The interval is matched whatever its case and stored in upper case.
        QTest::newRow("lifetime") << R"({"code":"l","interval":"Lifetime","price":{"amountMinor":9900}})"_ba
                                  << u"LIFETIME"_s << u"$99.00"_s << u"once, forever"_s
                                  << u"Get lifetime access"_s << none;
        // An unrecognised interval is kept in upper case, but it yields neither a period label nor
        // a per-month price.
        QTest::newRow("unknown interval")
            << R"({"code":"d","interval":"decade","price":{"amountMinor":100}})"_ba << u"DECADE"_s
            << u"$1.00"_s << QString() << u"Continue"_s << none;
    }
    void labels()
    {
        QFETCH(QByteArray, record);
        const PremiumPlan p = PremiumPlan::webPriced(PlanConfig::fromJson(Json::parse(record.toStdString())));
        QTEST(p.interval, "interval");
        QTEST(p.priceLabel, "priceLabel");
        QTEST(p.periodLabel(), "periodLabel");
        QTEST(p.ctaLabel(), "cta");
        QTEST(p.perMonthLabel(), "perMonth");
        QCOMPARE(p.productId, p.code);
        QCOMPARE(p.currencyCode, p.currency);
        // The divisor of 100 fits the rows above because USD and EUR both have two decimals.
        QCOMPARE(p.price, double(p.amountMinor) / 100.0);
    }

    void savings_data()
    {
        QTest::addColumn<PremiumPlan>("plan");
        QTest::addColumn<std::optional<PremiumPlan>>("monthly");
        QTest::addColumn<std::optional<int>>("expected");
        const std::optional<int> none;
        const PremiumPlan monthly = plan("month", 999);
        // Twelve months at 999 cost 11988; paying 5999 saves 49.96%, which rounds to 50.
        QTest::newRow("9.99 against 59.99 a year")
            << plan("year", 5999) << std::optional(monthly) << std::optional(50);
        // 10500 against 12000 saves exactly 12.5%. Rounding halves to even, as the money format
        // does, would give 12 here.
        QTest::newRow("half rounds away from zero")
            << plan("year", 10500) << std::optional(plan("month", 1000)) << std::optional(13);
        QTest::newRow("no monthly plan") << plan("year", 5999) << std::optional<PremiumPlan>() << none;
        QTest::newRow("other plan is not monthly")
            << plan("year", 5999) << std::optional(plan("week", 999)) << none;
        QTest::newRow("plan of one month") << plan("month", 500) << std::optional(monthly) << none;
        QTest::newRow("lifetime plan") << plan("lifetime", 500) << std::optional(monthly) << none;
        QTest::newRow("other currency") << plan("year", 5999, "EUR") << std::optional(monthly) << none;
        QTest::newRow("free monthly plan") << plan("year", 5999) << std::optional(plan("month", 0)) << none;
        // 11988 is exactly twelve times 999. A saving that rounds to 0 or to 100 gives no value
        // rather than a meaningless badge.
        QTest::newRow("saving rounds to 0") << plan("year", 11988) << std::optional(monthly) << none;
        QTest::newRow("saving rounds to 100") << plan("year", 1) << std::optional(monthly) << none;
        QTest::newRow("dearer than monthly") << plan("year", 20000) << std::optional(monthly) << none;
    }
    void savings()
    {
        // This local hides the plan() helper inside the method.
        QFETCH(PremiumPlan, plan);
        QFETCH(std::optional<PremiumPlan>, monthly);
        QTEST(plan.savingsAgainst(monthly), "expected");
    }

    void equalityIgnoresTheName()
    {
        PremiumPlan a = plan("year", 5999);
        PremiumPlan b = a;
        b.name = u"Another name"_s;
        QCOMPARE(a, b);
        // Changing a derived label does break equality, so the name is ignored without the
        // comparison shrinking to the code alone.
        b.priceLabel = u"$1"_s;
        QVERIFY(!(a == b));
    }
};

QTEST_GUILESS_MAIN(TestPremiumPlan)
#include "tst_premium_plan.moc"
