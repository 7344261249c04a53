// Reading JSON the program did not write itself: nesting is bounded before anything is parsed, and
// the reader says which way a text failed.

#include "core/utils/json.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString nested(int depth, const QString &inner = {})
{
    return QString(depth, u'[') + inner + QString(depth, u']');
}

} // namespace

class TestJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nestingIsBoundedBeforeParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("problem");
        const QString tooDeep = u"JSON nested deeper than 64 levels"_s;
        QTest::newRow("flat") << uR"({"a":[1,2,{"b":null}]})"_s << true << QString();
        QTest::newRow("at the limit") << nested(MaxJsonDepth, u"1"_s) << true << QString();
        QTest::newRow("one past the limit") << nested(MaxJsonDepth + 1, u"1"_s) << false << tooDeep;
        QTest::newRow("objects past the limit")
            << QString(MaxJsonDepth + 1, u'{').replace(u"{"_s, u"{\"a\":"_s) + u"1"_s
                   + QString(MaxJsonDepth + 1, u'}')
            << false << tooDeep;
        QTest::newRow("a hundred thousand deep") << nested(100000) << false << tooDeep;
        // Brackets inside strings are text, escaped quotes included, and do not count.
        QTest::newRow("brackets in a string")
            << u"[\""_s + QString(500, u'[') + u"\\\"["_s + u"\"]"_s << true << QString();
        // Depth is how deep, not how many brackets: closed ones do not add up.
        QTest::newRow("many shallow in a row")
            << u"["_s + QString(100, u'[').replace(u"["_s, u"[],"_s) + u"1]"_s << true << QString();
        QTest::newRow("malformed") << u"{\"a\":"_s << false << u"not valid JSON"_s;
    }
    void nestingIsBoundedBeforeParsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, parsed);
        QFETCH(QString, problem);
        QString said = u"unset"_s;
        const Json value = parseJson(text, &said);
        QCOMPARE(!value.is_discarded(), parsed);
        QCOMPARE(said, problem);
        QCOMPARE(parseJson(text).is_discarded(), !parsed);
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
