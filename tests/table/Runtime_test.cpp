/*
 * Checks the evaluation of parsed expressions: which value each operator gives, how names are
 * looked up, and how LIKE patterns are matched. A text is parsed into a tree, and the tree asks a
 * runtime for its names; a data set runtime looks in the current row first and then in its parent,
 * which ends at the default runtime. The later tests work on plain runtimes with variables or on
 * the value functions directly. One of them changes process-wide locale settings and has to put
 * them back.
 */
#include "ExprTestSupport.h"
#include "core/FormatSettings.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "support/QtPrinters.h"
#include "table/ParsedExpression.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>

namespace {

using velqtest::ShownValue;

// One row: a NULL integer, a true Boolean, CHAR(5) "A    ", the bytes 01 02,
// a date, a field called now, x = 2, two texts and a decimal.
class RowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_ds.AddFieldDef(QStringLiteral("n"), ftInteger);
        m_ds.AddFieldDef(QStringLiteral("flag"), ftBoolean);
        // Stored padded to five characters, yet c = 'A' is expected to hold.
        m_ds.AddFieldDef(QStringLiteral("c"), ftFixedChar, 5);
        m_ds.AddFieldDef(QStringLiteral("b"), ftVarBytes, 2);
        m_ds.AddFieldDef(QStringLiteral("d"), ftDate);
        // Hides the now of the default runtime for this row, which makes "now - d" a fixed result:
        // 10 January less 5 January gives 5.
        m_ds.AddFieldDef(QStringLiteral("NOW"), ftDateTime);
        m_ds.AddFieldDef(QStringLiteral("x"), ftInteger);
        m_ds.AddFieldDef(QStringLiteral("name"), ftString, 20);
        m_ds.AddFieldDef(QStringLiteral("t"), ftMemo);
        // The decimal value is handed over as the text "2.50" and has to compare with numbers as
        // well as with the text '2.5'.
        m_ds.AddFieldDef(QStringLiteral("price"), ftFMTBcd, 2);
        m_ds.CreateDataSet();
        m_ds.AppendRecord({ QVariant(), true, QStringLiteral("A    "), QByteArray("\x01\x02", 2), QDate(2024, 1, 5),
            QDateTime(QDate(2024, 1, 10), QTime(0, 0)), 2, QStringLiteral("Apple"), QStringLiteral("a\nx"),
            QStringLiteral("2.50") });
        m_ds.First();
    }

    TExprValue Eval(const QString &text, TRuntimeUndefinedAction action = ruaException)
    {
        // The row is asked before the default runtime, so a field wins over a built-in name.
        TDBRuntime runtime(&DefaultRuntime(), &m_ds);
        runtime.SetUndefinedAction(action);
        // The parsed tree is a temporary that lasts until Evaluate has returned, so the value
        // handed back must not depend on it.
        return TParsedExpression::Parse(text)->Evaluate(runtime);
    }

    TMemDataSet m_ds;
};

TEST_F(RowFixture, EvaluatesByTheValueRules)
{
    // NULL counts as unknown: "true AND n" stays NULL, but "n AND false" is False because the
    // other side already decides. IN departs from this, as x IN (1, NULL) gives False and not
    // NULL.
    const struct
    {
        // A true Boolean equals -1 and not 1. Between integers AND and NOT work on bits: 2 AND 3
        // is 2, and NOT 2 is -3.
        const char16_t *text;
        // Written as ShownValue prints it, with texts in quotes: 1 || 2 gives the text '12', while
        // '1' + 2 gives the number 3.
        const char16_t *result;
    } cases[] = {
        { u"n = n", u"NULL" },
        { u"NOT n", u"NULL" },
        { u"-n", u"NULL" },
        { u"n AND false", u"False" },
        { u"true AND n", u"NULL" },
        { u"n OR true", u"True" },
        { u"false OR n", u"NULL" },
        { u"n IS NULL AND c IS NOT NULL", u"True" },
        { u"n IS NOT DISTINCT FROM NULL", u"True" },
        { u"n IS DISTINCT FROM x", u"True" },
        { u"n IS TRUE", u"False" },
        { u"n IS NOT FALSE", u"True" },
        { u"flag = true", u"True" },
        { u"flag IS TRUE", u"True" },
        { u"flag = 1", u"False" },
        { u"flag = -1", u"True" },
        { u"flag = 'TRUE'", u"True" },
        { u"NOT flag", u"False" },
        { u"'10' = 10", u"True" },
        { u"'10' = '10.0'", u"False" },
        { u"'b' > 'B'", u"True" },
        { u"1 || 2", u"'12'" },
        { u"'a' + 'b'", u"'ab'" },
        { u"'1' + 2", u"3" },
        { u"name || n", u"NULL" },
        { u"x || name", u"'2Apple'" },
        { u"x IN (1, NULL)", u"False" },
        { u"x NOT IN (1, NULL)", u"True" },
        { u"x IN (1, 2, nosuch)", u"True" },
        { u"x BETWEEN NULL AND 5", u"NULL" },
        { u"x BETWEEN 2 AND 3", u"True" },
        { u"x NOT BETWEEN 3 AND 4", u"True" },
        { u"c = 'A'", u"True" },
        { u"b = '0102'", u"True" },
        { u"d > now - 7", u"True" },
        { u"now - d", u"5" },
        { u"d + 1 - d", u"1" },
        { u"d = '2024/01/05'", u"True" },
        { u"name LIKE 'a%'", u"False" },
        { u"name ILIKE 'a%'", u"True" },
        { u"name LIKE 'A_p%'", u"True" },
        { u"name LIKE c || '%'", u"True" },
        { u"t LIKE '%x%'", u"False" },
        { u"t ~ 'x'", u"True" },
        { u"name !~* '^A'", u"False" },
        { u"x * 3 = 6", u"True" },
        { u"x / 4", u"0.5" },
        { u"x % 3", u"2" },
        { u"-7 MOD x", u"-1" },
        { u"x ^ 3", u"8" },
        { u"price > 2.4 AND price < 2.6", u"True" },
        { u"price = '2.5'", u"True" },
        { u"x AND 3", u"2" },
        { u"NOT x", u"-3" },
        { u"(NOT 2.0) = -3", u"True" },
    };
    // The order of evaluation shows in x IN (1, 2, nosuch): the match on 2 ends the search, so the
    // unknown name raises no error. In t LIKE '%x%' the line break in "a\nx" stops the wildcard,
    // while the ~ operator still finds the x.
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        // An exception is turned into a failure of its own case, so the remaining cases still run.
        try {
            EXPECT_EQ(ShownValue(Eval(text)), QString::fromUtf16(c.result));
        } catch (const EVelqError &e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(RowFixture, RaisesForImpossibleValuesAndLeavesTreeAndRowAlone)
{
    // In turn: a text that is no number, two divisions by zero, a broken regular expression, and a
    // text that cannot be added to a date.
    for (const char16_t *text : { u"'abc' = x", u"x / 0", u"x % 0", u"name ~ '('", u"x + d + 'soon'" }) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        TDBRuntime runtime(&DefaultRuntime(), &m_ds);
        const auto tree = TParsedExpression::Parse(QString::fromUtf16(text));
        EXPECT_THROW(tree->Evaluate(runtime), EVelqError);
        // A second run of the same tree must raise again; a failed evaluation may not leave a
        // half-finished state or a remembered result in it.
        EXPECT_THROW(tree->Evaluate(runtime), EVelqError);
        EXPECT_EQ(m_ds.RecNo(), 1);
        EXPECT_EQ(m_ds.FieldByName(QStringLiteral("x"))->AsInteger(), 2);
    }
}

TEST_F(RowFixture, UnknownNamesFollowTheUndefinedAction)
{
    // An unassigned operand makes the whole result False here, even with "OR true", where NULL
    // would have given True.
    EXPECT_EQ(ShownValue(Eval(QStringLiteral("nosuchfield OR true"), ruaEmpty)), QStringLiteral("False"));
    EXPECT_EQ(ShownValue(Eval(QStringLiteral("NOT nosuchfield"), ruaEmpty)), QStringLiteral("False"));
    EXPECT_EQ(ShownValue(Eval(QStringLiteral("nosuchfield"), ruaEmpty)), QStringLiteral("<unassigned>"));
    EXPECT_EQ(ShownValue(Eval(QStringLiteral("nosuchfield IS NULL"), ruaNull)), QStringLiteral("True"));
    // The left side is already True, yet the unknown name on the right is still reported. The
    // double space checks that the position points at the name and not at the gap before it.
    for (const QString &text :
        { QStringLiteral("x = 2 OR  nosuchfield"), QStringLiteral("x = 2 OR  NOT nosuchfield") }) {
        try {
            Eval(text);
            ADD_FAILURE() << "evaluated";
        } catch (const EParsedExpressionException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("nosuchfield は定義されていない識別子です"));
            // Position counts from one and mid from zero. In the first text ten characters come
            // before the name, so Position is 11 and mid starts at 10.
            EXPECT_EQ(text.mid(e.Position() - 1, e.Length()), QStringLiteral("nosuchfield"));
        }
    }
}

TEST(Runtime, ChainsNamesDownToTheDefaultRuntime)
{
    TRuntime runtime(&DefaultRuntime());
    // Three days back lies between the two limits tested, 7 and 2 days. The name is set as D and
    // read as d, so case does not matter.
    runtime.SetVariableValue(QStringLiteral("D"), TExprValue::FromDateTime(Now() - 3));
    EXPECT_TRUE(TParsedExpression::Parse(QStringLiteral("d > now - 7"))->Evaluate(runtime).IsTrue());
    EXPECT_FALSE(TParsedExpression::Parse(QStringLiteral("d > NOW - 2"))->Evaluate(runtime).IsTrue());
    EXPECT_TRUE(TParsedExpression::Parse(QStringLiteral("True = TRUE AND Null IS NULL"))->Evaluate(runtime).IsTrue());
    // The names found in the default runtime were only looked up there, not copied into this one.
    EXPECT_EQ(runtime.Variables().size(), 1);
    EXPECT_TRUE(DefaultRuntime().VariableValue(QStringLiteral("nothing")).IsUnassigned());
}

TEST(Runtime, LikePatternsBecomeAnchoredRegularExpressions)
{
    // Percent becomes ".*" and underscore becomes "."; the anchors make the pattern cover the
    // whole text.
    EXPECT_EQ(LikePatternToRegex(QStringLiteral("a%b_c")), QStringLiteral("^a.*b.c$"));
    // Each character with a meaning in regular expressions has to be escaped, or a pattern
    // containing a literal "+" or "(" would change its sense or fail to compile.
    EXPECT_EQ(LikePatternToRegex(QStringLiteral("$()*+.?[\\]^{|}")),
        QStringLiteral("^\\$\\(\\)\\*\\+\\.\\?\\[\\\\\\]\\^\\{\\|\\}$"));
}

TEST(Runtime, WildcardPatternsGiveTheEnginesVerdicts)
{
    // Both kinds are covered: expressions produced from LIKE patterns, and two written by hand in
    // the same simple shape.
    const QStringList regexes = { LikePatternToRegex(QStringLiteral("A%")), LikePatternToRegex(QStringLiteral("%")),
        LikePatternToRegex(QStringLiteral("_")), LikePatternToRegex(QString()),
        LikePatternToRegex(QStringLiteral("a_c")), LikePatternToRegex(QStringLiteral("%b%")),
        LikePatternToRegex(QStringLiteral("%a%a%b")), LikePatternToRegex(QStringLiteral("%_%_")),
        LikePatternToRegex(QStringLiteral("é%")), LikePatternToRegex(QStringLiteral("$()*+.?[\\]^{|}")),
        QStringLiteral("^a.*$"), QStringLiteral("^\\\\..$") };
    const QStringList texts = { QString(), QStringLiteral("A"), QStringLiteral("Abc"), QStringLiteral("abc"),
        QStringLiteral("xAbc"), QStringLiteral("aac"), QStringLiteral("abcb"), QStringLiteral("aaab"),
        QStringLiteral("AAAAAAAAAAAAAAAAAAAAb"), QStringLiteral("éa"), QStringLiteral("\\ab"),
        QStringLiteral("$()*+.?[\\]^{|}"), QStringLiteral("A\n"), QStringLiteral("a\nb"), QStringLiteral("\r"),
        QStringLiteral("A\u2028"), QStringLiteral("a\U0001F600") };
    for (const QString &regex : regexes) {
        const std::optional<TWildcardPattern> pattern = TWildcardPattern::FromRegex(regex);
        ASSERT_TRUE(pattern) << regex.toStdString();
        // The real engine is the reference; the wildcard matcher is a shortcut that must agree
        // with it wherever it gives an answer.
        const QRegularExpression engine(regex);
        for (const QString &text : texts) {
            SCOPED_TRACE((regex + u' ' + text).toStdString());
            const std::optional<bool> matched = pattern->Match(text);
            // In these texts a wildcard is not simply one QChar: the dot stops at a line break and
            // takes a surrogate pair as one character.
            const bool bUnusual = std::any_of(text.cbegin(), text.cend(),
                [](QChar c) { return c == u'\n' || c == u'\r' || c == u'\x2028' || c.isSurrogate(); });
            // For such texts the matcher must give no verdict, so that the caller can ask the
            // engine; for the others it must decide by itself.
            EXPECT_EQ(matched.has_value(), !bUnusual);
            if (matched) {
                EXPECT_EQ(*matched, engine.match(text).hasMatch());
            }
        }
    }
    // Shapes the matcher must refuse: quantifiers, classes, groups, alternatives, a missing
    // anchor, a lazy wildcard, a raw line break. In "^a\$" the final dollar is escaped and so is
    // no anchor.
    for (const char *regex :
        { "^a+$", "^[ab]$", "^a|b$", "a.*$", "^a.*", "^\\d$", "^a\\$", "^(a)$", "^a{2}$", "^a?$", "^.*?$", "^a\n$" })
        EXPECT_FALSE(TWildcardPattern::FromRegex(QString::fromLatin1(regex))) << regex;
}

TEST(Runtime, ConstantPatternsJudgeAsPatternsReadFromNames)
{
    // A constant pattern takes the wildcard way, the same pattern in a name
    // the engine's: NULL, numbers, Booleans, texts with line breaks alike.
    TRuntime runtime(&DefaultRuntime());
    const TExprValue values[] = { TExprValue::Null(), TExprValue::FromString(QStringLiteral("Abc")),
        TExprValue::FromString(QStringLiteral("abc")), TExprValue::FromString(QStringLiteral("A\nb")),
        TExprValue::FromDouble(12.5), TExprValue::FromInteger(120), TExprValue::FromBoolean(true) };
    const char16_t *patterns[] = { u"A%", u"12%", u"1_0", u"%.5", u"T%e", u"A_b" };
    for (const char16_t *pattern : patterns) {
        const QString sPattern = QString::fromUtf16(pattern);
        runtime.SetVariableValue(QStringLiteral("p"), TExprValue::FromString(sPattern));
        // Parsed once for each pattern and then used for every value, so nothing remembered from
        // one value may affect the next.
        const auto constant = TParsedExpression::Parse(QStringLiteral("v LIKE '%1'").arg(sPattern));
        const auto named = TParsedExpression::Parse(QStringLiteral("v LIKE p"));
        const auto negated = TParsedExpression::Parse(QStringLiteral("v NOT LIKE '%1'").arg(sPattern));
        for (const TExprValue &value : values) {
            runtime.SetVariableValue(QStringLiteral("v"), value);
            SCOPED_TRACE((sPattern + u' ' + ShownValue(value)).toStdString());
            const TExprValue expected = named->Evaluate(runtime);
            EXPECT_TRUE(constant->Evaluate(runtime).SameAs(expected));
            // NOT LIKE turns True and False around but leaves NULL as it is.
            EXPECT_TRUE(negated->Evaluate(runtime).SameAs(expected.IsNull() ? expected : ExprNot(expected)));
        }
    }
}

TEST(Runtime, NumbersUseThePointInEveryLocale)
{
    const QLocale oldLocale;
    const TFormatSettings oldSettings = DefaultFormatSettings();
    // Copied into a string, because a later setlocale call may overwrite the buffer the pointer
    // refers to.
    const std::string oldC = std::setlocale(LC_ALL, nullptr);
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);
    SetDefaultFormatSettings(TFormatSettings::FromLocale(german));
    std::setlocale(LC_ALL, "de_DE.UTF-8");

    TRuntime runtime(&DefaultRuntime());
    // Parsed after the switch, so the reading of "1.5" is tested under the German settings too.
    // The values 1.6 and 1.4 enclose it: read as 15 the first check would fail, read as 1 the
    // second.
    const auto tree = TParsedExpression::Parse(QStringLiteral("price > 1.5"));
    runtime.SetVariableValue(QStringLiteral("price"), TExprValue::FromDouble(1.6));
    const bool above = tree->Evaluate(runtime).IsTrue();
    runtime.SetVariableValue(QStringLiteral("price"), TExprValue::FromDouble(1.4));
    const bool below = tree->Evaluate(runtime).IsTrue();
    // Covers both directions: '1.25' is read as a number for the addition, and the sum is written
    // as text again by the concatenation.
    const QString text = TParsedExpression::Parse(QStringLiteral("'1.25' + 0 || ''"))->Evaluate(runtime).ToText();

    // The results wait in local variables until the old settings are back, so the checks
    // themselves run under those.
    std::setlocale(LC_ALL, oldC.c_str());
    SetDefaultFormatSettings(oldSettings);
    QLocale::setDefault(oldLocale);
    EXPECT_TRUE(above);
    EXPECT_FALSE(below);
    EXPECT_EQ(text, QStringLiteral("1.25"));
}

TEST(ExprValue, IntegerArithmeticWrapsAndCurrencyStaysExact)
{
    const qint64 max = std::numeric_limits<qint64>::max();
    const TExprValue big = TExprValue::FromInteger(max);
    // One more than the largest value wraps to the smallest; plain signed addition in C++ would be
    // undefined here.
    EXPECT_EQ(ExprAdd(big, TExprValue::FromInteger(1)).IntegerValue(), std::numeric_limits<qint64>::min());
    // The quotient of this pair does not fit into 64 bits, and the bare % operator is undefined
    // for it, so the case needs its own handling to give 0.
    EXPECT_EQ(ExprModulo(TExprValue::FromInteger(std::numeric_limits<qint64>::min()), TExprValue::FromInteger(-1))
                  .IntegerValue(),
        0);
    // The fraction is cut off and not rounded: -7 leaves -1, whereas -8 would leave -2.
    EXPECT_EQ(ExprModulo(TExprValue::FromDouble(-7.9), TExprValue::FromInteger(3)).IntegerValue(), -1);
    // Currency counts in units of a ten-thousandth, so 1000 units are 0.1. Three of them add up to
    // exactly 0.3, which binary doubles would miss.
    const TExprValue tenth = TExprValue::FromCurrencyUnits(1000);
    EXPECT_EQ(ExprAdd(ExprAdd(tenth, tenth), tenth).ToText(), QStringLiteral("0.3"));
    EXPECT_TRUE(ExprEquals(ExprAdd(ExprAdd(tenth, tenth), tenth), TExprValue::FromDouble(0.3)));
    // One divided by three keeps four decimals: 3333 units, and the value is still a currency.
    EXPECT_EQ(ExprDivide(TExprValue::FromCurrencyUnits(10000), TExprValue::FromInteger(3)).CurrencyUnits(), 3333);
    EXPECT_THROW(ExprDivide(tenth, TExprValue::FromInteger(0)), EConvertError);
}

} // namespace
