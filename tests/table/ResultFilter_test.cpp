/*
 * Checks the helpers around a shown result set: filter conditions made from a cell, the search for
 * marker text, and the choice of keys and partners when result sets are compared. Conditions are
 * tested both as text and by parsing them again and evaluating them against the row they came
 * from. The fixture builds that row under German format settings, which are process-wide and
 * therefore put back after each test. The cross-window comparison is a single shared object, so
 * its test ends with nothing armed by its successful calls.
 */
#include "core/FormatSettings.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "table/CompareKeys.h"
#include "table/ParsedExpression.h"
#include "table/ResultFilter.h"
#include "table/Runtime.h"

#include <QLocale>
#include <QObject>

#include <memory>

#include <gtest/gtest.h>

namespace {

// One row of every kind of column a condition is built from; the row's
// text follows the German conventions so that numbers show a comma.
class ResultFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the switch, since TearDown has only this copy to restore from.
        m_OldFormat = DefaultFormatSettings();
        // With a decimal comma as the default, a condition written through the display format
        // would read "Y = 1,5" instead of "Y = 1.5".
        SetDefaultFormatSettings(TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
        m_DataSet.AddFieldDef(QStringLiteral("X"), ftInteger);
        m_DataSet.AddFieldDef(QStringLiteral("Y"), ftFloat);
        // Eight characters wide: "it's" is stored with four trailing spaces, which the expected
        // condition drops while the comparison still holds.
        m_DataSet.AddFieldDef(QStringLiteral("S"), ftFixedChar, 8);
        m_DataSet.AddFieldDef(QStringLiteral("B"), ftVarBytes, 10);
        // This name and the next two cannot stand bare in an expression: one has parentheses, one
        // is a keyword, and one contains the bracket that would end a bracketed name, so it is put
        // in double quotes.
        m_DataSet.AddFieldDef(QStringLiteral("count(*)"), ftInteger);
        m_DataSet.AddFieldDef(QStringLiteral("and"), ftString, 5);
        m_DataSet.AddFieldDef(QStringLiteral("a]b"), ftInteger);
        m_DataSet.AddFieldDef(QStringLiteral("M"), ftMemo);
        m_DataSet.CreateDataSet();
        m_DataSet.AppendRecord({ QVariant(), 1.5, QStringLiteral("it's    "), QByteArray("\x01\x02", 2), 7,
            QStringLiteral("x"), 3, QStringLiteral("a\r\nb") });
        m_DataSet.First();
    }

    void TearDown() override { SetDefaultFormatSettings(m_OldFormat); }

    QString Condition(const char *pField, TBinaryExpressionMode Mode = bemHex)
    {
        // The field pointer is used unchecked, so the name passed in must be one of those added in
        // SetUp.
        return FilterConditionOfField(*m_DataSet.FieldByName(QString::fromUtf8(pField)), Mode, nullptr);
    }

    // The condition parses and holds for the row it came from.
    bool HoldsForTheRow(const QString &sCondition)
    {
        const auto expression = TParsedExpression::Parse(sCondition);
        // There is no parent runtime, so a name in the condition can only be resolved by the data
        // set.
        TDBRuntime runtime(nullptr, &m_DataSet);
        // Has to agree with the mode the condition was written in; only as hex does '0102' equal
        // the bytes 01 02.
        runtime.SetBinaryExpressionMode(bemHex);
        return expression->Evaluate(runtime).IsTrue();
    }

    TMemDataSet m_DataSet;
    TFormatSettings m_OldFormat;
};

TEST_F(ResultFilterTest, ConditionOfACellParsesAndSelectsItsRow)
{
    struct TCase
    {
        const char *pField;
        const char *pCondition;
    };
    const TCase cases[] = {
        { "X", "X is null" },
        { "Y", "Y = 1.5" },
        { "S", "S = 'it''s'" },
        { "B", "B = '0102'" },
        { "count(*)", "[count(*)] = 7" },
        { "and", "[and] = 'x'" },
        { "a]b", "\"a]b\" = 3" },
        { "M", "M = 'a\r\nb'" },
    };
    // The exact text and its effect are checked separately, as a condition could look right and
    // still not select the row.
    for (const TCase &c : cases) {
        const QString sCondition = Condition(c.pField);
        EXPECT_EQ(sCondition, QString::fromUtf8(c.pCondition));
        EXPECT_TRUE(HoldsForTheRow(sCondition)) << c.pField;
    }
}

TEST_F(ResultFilterTest, SetAndAddConditions)
{
    // With false the new condition replaces the old filter, so "old = 1" is gone; with true it is
    // joined on by "and".
    QString sFilter = FilterWithCondition(QStringLiteral("old = 1"), Condition("X"), false);
    EXPECT_EQ(sFilter, QStringLiteral("X is null"));
    sFilter = FilterWithCondition(sFilter, Condition("Y"), true);
    EXPECT_EQ(sFilter, QStringLiteral("X is null and Y = 1.5"));
    EXPECT_TRUE(HoldsForTheRow(sFilter));
    // Adding to an empty filter must not leave a leading "and".
    EXPECT_EQ(FilterWithCondition(QString(), Condition("X"), true), QStringLiteral("X is null"));
}

TEST(ResultMarker, PatternsAndSubstrings)
{
    // A marker enclosed in slashes is a regular expression, and anything else is plain text. So
    // "/[/" fails for its unclosed class, while "[" and a lone "/" are valid.
    EXPECT_TRUE(IsMarkerValid(QString()));
    EXPECT_TRUE(IsMarkerValid(QStringLiteral("/")));
    EXPECT_TRUE(IsMarkerValid(QStringLiteral("/join/")));
    EXPECT_FALSE(IsMarkerValid(QStringLiteral("/[/")));
    EXPECT_FALSE(IsMarkerValid(QStringLiteral("/(/")));
    EXPECT_TRUE(IsMarkerValid(QStringLiteral("[")));

    using TFound = std::pair<qsizetype, qsizetype>;
    // The result is start and length: "Join" begins at index 5 and is 4 long. Case is ignored for
    // patterns as well as for plain text.
    EXPECT_EQ(MarkerFind(QStringLiteral("Hash Join  (cost=1)"), QStringLiteral("/join/")), TFound(5, 4));
    EXPECT_EQ(MarkerFind(QStringLiteral("Hash Join"), QStringLiteral("/j.*n/")), TFound(5, 4));
    EXPECT_EQ(MarkerFind(QStringLiteral("Seq Scan on a"), QStringLiteral("SCAN")), TFound(4, 4));
    // An invalid pattern finds nothing and does not fall back to a text search, though the text
    // does contain a parenthesis.
    EXPECT_EQ(MarkerFind(QStringLiteral("Seq Scan (a)"), QStringLiteral("/(/")), TFound(-1, 0));
    EXPECT_EQ(MarkerFind(QStringLiteral("Seq Scan"), QString()), TFound(-1, 0));
    EXPECT_EQ(MarkerFind(QStringLiteral("a/b"), QStringLiteral("/")), TFound(1, 1));
}

TEST_F(ResultFilterTest, KeyLinesAndCaptions)
{
    // Names are trimmed and matched without regard to case, unknown ones are dropped, and the rest
    // come out in the data set's field order and spelling.
    EXPECT_EQ(KeyNormalization(QStringLiteral("y, nope,x"), m_DataSet), QStringLiteral("X,Y"));
    EXPECT_EQ(KeyNormalization(QStringLiteral("nope"), m_DataSet), QString());
    EXPECT_EQ(KeyNormalization(QString(), m_DataSet), QString());

    // The index counts from zero and the caption from one; without a name the caption takes
    // another form.
    EXPECT_EQ(CompareKeyCaption(0, QString()), QStringLiteral("1番目"));
    EXPECT_EQ(CompareKeyCaption(1, QString(30, u'a')), QStringLiteral("No.2 (") + QString(30, u'a') + u')');
    // 31 characters are one too many: 27 are kept and three dots bring the name back to 30.
    EXPECT_EQ(CompareKeyCaption(2, QString(27, u'b') + QStringLiteral("cdef")),
        QStringLiteral("No.3 (") + QString(27, u'b') + QStringLiteral("...)"));
}

} // namespace

namespace {

TEST_F(ResultFilterTest, CompareKeyLoopAsksAdvisesAndChecksCounts)
{
    // Has neither X nor Y, so keys for it can only be ID.
    TMemDataSet other;
    other.AddFieldDef(QStringLiteral("ID"), ftInteger);
    other.CreateDataSet();
    const QList<TCompareEntry> first { { &m_DataSet, QStringLiteral("select 1"), QString() },
        { &other, QStringLiteral("select 2"), QString() }, { &other, QStringLiteral("select 3"), QString() } };
    // The names shown in the captions are given on this side; the second one is 31 characters long
    // and will be cut.
    const QList<TCompareEntry> second { { &m_DataSet, QString(), QStringLiteral("t1") },
        { &other, QString(), QString(31, u'x') }, { &other, QString(), QString() } };
    int nAdvice = 0;
    QStringList ssCaptions;
    // Stands in for the user: keys that are offered are accepted, and ID is chosen when none are.
    // The captions it records show which sets were asked, and in what order.
    const auto select = [&](TDataSet &, const QString &sKeys, const QString &sCaption, const QString &) {
        ssCaptions << sCaption;
        return sKeys.isEmpty() ? QStringLiteral("ID") : sKeys;
    };
    // Read as proposals and overwritten with the result. "y,x" becomes "X,Y" and needs no
    // question, while the empty entry and "nope" both leave no usable key and are asked.
    QStringList ssKeys { QStringLiteral("y,x"), QString(), QStringLiteral("nope") };
    CompareKeyLoop(first, second, ssKeys, true, [&] { ++nAdvice; }, select);
    EXPECT_EQ(ssKeys, QStringList({ "X,Y", "ID", "ID" }));
    // Two sets had to be asked, but the advice is given once for the whole loop.
    EXPECT_EQ(nAdvice, 1);
    EXPECT_EQ(ssCaptions, QStringList({ QStringLiteral("No.2 (") + QString(27, u'x') + QStringLiteral("...)"),
                              QStringLiteral("3番目") }));

    // Without omitting, every set is asked.
    ssCaptions.clear();
    CompareKeyLoop(first, second, ssKeys, false, [&] { ++nAdvice; }, select);
    EXPECT_EQ(ssCaptions.size(), 3);
    EXPECT_EQ(ssCaptions.front(), QStringLiteral("No.1 (t1)"));

    // Fewer sets on the second side: an error naming both, nothing asked.
    ssCaptions.clear();
    try {
        // Three sets against two: the counts must be compared before the first question, or the
        // user would answer for nothing.
        CompareKeyLoop(first, second.mid(0, 2), ssKeys, false, [] {}, select);
        ADD_FAILURE() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_TRUE(e.Message().contains(u'3') && e.Message().contains(u'2')) << e.Message().toStdString();
    }
    EXPECT_TRUE(ssCaptions.isEmpty());
}

// Two result sets compare across windows only with the same field names in
// the same order, names compared exactly.
TEST(CrossCompareShape, SameNamesInTheSameOrder)
{
    // Every field is an integer, so the shapes differ only in names, order and number.
    const auto dataSet = [](const QStringList &ssNames) {
        auto pDataSet = std::make_unique<TMemDataSet>();
        for (const QString &sName : ssNames)
            pDataSet->AddFieldDef(sName, ftInteger);
        pDataSet->CreateDataSet();
        return pDataSet;
    };
    const auto pBase = dataSet({ QStringLiteral("id"), QStringLiteral("v") });
    struct TCase
    {
        QStringList ssNames;
        bool bSame;
    };
    const TCase cases[] = {
        { { QStringLiteral("id"), QStringLiteral("v") }, true },
        { { QStringLiteral("v"), QStringLiteral("id") }, false },
        { { QStringLiteral("ID"), QStringLiteral("v") }, false },
        { { QStringLiteral("id") }, false },
        { { QStringLiteral("id"), QStringLiteral("v"), QStringLiteral("w") }, false },
    };
    // The temporary data set lives until the end of the full expression, long enough for the
    // comparison to use it by reference.
    for (const TCase &c : cases)
        EXPECT_EQ(SameFieldLayout(*pBase, *dataSet(c.ssNames)), c.bSame) << c.ssNames.join(u',').toStdString();
}

// The armed first side names the caption of every window's button and goes
// away with its window or result set.
TEST(CrossCompareState, CaptionsAndRelease)
{
    TMemDataSet first;
    TMemDataSet other;
    QObject window;
    QObject otherWindow;
    TCrossCompare &cross = TCrossCompare::Instance();
    int nChanged = 0;
    // The lambda writes to a local variable, so the connection is kept and cut at the end; the
    // shared object outlives this test.
    const QMetaObject::Connection connection = QObject::connect(&cross, &TCrossCompare::Changed, [&] { ++nChanged; });
    EXPECT_EQ(cross.ButtonCaption(&first), QString());
    cross.Arm(&window, &first);
    // The armed data set itself offers to cancel; another one, or none at all, offers to compare.
    EXPECT_EQ(cross.ButtonCaption(&first), CompareText::CancelCaption);
    EXPECT_EQ(cross.ButtonCaption(&other), CompareText::CompareCaption);
    EXPECT_EQ(cross.ButtonCaption(nullptr), CompareText::CompareCaption);
    // Releasing something that is not the armed side changes nothing and raises no signal.
    cross.ReleaseDataSet(&other);
    cross.ReleaseWindow(&otherWindow);
    EXPECT_TRUE(cross.Armed());
    cross.ReleaseDataSet(&first);
    EXPECT_FALSE(cross.Armed());
    cross.Arm(&window, &first);
    cross.ReleaseWindow(&window);
    EXPECT_FALSE(cross.Armed());
    // Two calls of Arm and two effective releases make four; the two releases of strangers are not
    // counted.
    EXPECT_EQ(nChanged, 4);
    EXPECT_THROW(cross.Arm(&window, nullptr), EVelqError);
    QObject::disconnect(connection);
}

} // namespace
