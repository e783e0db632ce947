/*
 * Parses expression texts and checks the resulting trees, the errors with their places, and the
 * behaviour on very deep or random input. Dump turns a tree into one line of text, so a whole
 * structure is compared as a string. Operator codes appear in it as numbers, which ties the
 * expected texts to the values of the operator enum. Parsing already computes operations on
 * constants, so some texts yield a single value and some calculation errors come from Parse
 * itself.
 */
#include "ExprTestSupport.h"
#include "core/VelqError.h"
#include "support/QtPrinters.h"
#include "table/ParsedExpression.h"

#include <gtest/gtest.h>

namespace {

QString Dump(const TParsedExpression *e);

// The tree as an S-expression: (code operands...), constants as values,
// names bare, IN lists in brackets.
QString Dump(const TParsedExpression *e)
{
    // Node types are told apart by dynamic_cast, and a node that fits none of them, or a null
    // pointer, ends as "?" below. The mismatch then shows in the comparison.
    if (const auto *c = dynamic_cast<const TConstParsedExpression *>(e))
        return velqtest::ShownValue(c->Value());
    if (const auto *v = dynamic_cast<const TVariableParsedExpression *>(e))
        return v->Name();
    if (const auto *u = dynamic_cast<const TUniBinOperatorParsedExpression *>(e)) {
        QString s = QStringLiteral("(%1 %2").arg(int(u->Ope())).arg(Dump(u->Oerand1()));
        // A unary operator has no second operand, so it prints as (40 b) where a binary one prints
        // as (100 a b).
        if (u->Oerand2())
            s += u' ' + Dump(u->Oerand2());
        return s + u')';
    }
    if (const auto *list = dynamic_cast<const TListParsedExpression *>(e)) {
        QStringList items;
        for (const auto &item : list->ExpressionList())
            items << Dump(item.get());
        return u'[' + items.join(u' ') + u']';
    }
    if (const auto *in = dynamic_cast<const TInOperatorParsedExpression *>(e))
        return QStringLiteral("(%1 %2 %3)").arg(int(in->Ope())).arg(Dump(in->Oerand1()), Dump(in->Oerand2()));
    if (const auto *b = dynamic_cast<const TBetweenOperatorParsedExpression *>(e))
        return QStringLiteral("(%1 %2 %3 %4)")
            .arg(int(b->Ope()))
            .arg(Dump(b->OerandValue()), Dump(b->OerandMin()), Dump(b->OerandMax()));
    return QStringLiteral("?");
}

TEST(ParsedExpression, BuildsTheTreeOfEachForm)
{
    // The trees pin down precedence. Unary minus binds tighter than ^, so -2 ^ 2 is 4; IS NULL
    // takes only the b of a + b; NOT covers a whole BETWEEN; equal operators group from the left.
    // A LIKE with a constant text pattern becomes a regular expression, A_% giving ^A..*$, while a
    // column or NULL as pattern keeps the plain operator 146. The word true stays a name, and 3/2
    // is 1.5, not 1.
    const struct
    {
        const char16_t *text;
        const char16_t *tree;
    } cases[] = {
        { u"-2 ^ 2", u"4" },
        { u"-5", u"-5" },
        { u"a + b * c ^ 2", u"(100 a (80 b (60 c 2)))" },
        { u"a - b - c", u"(101 (101 a b) c)" },
        { u"a = b = c", u"(140 (140 a b) c)" },
        { u"a + b IS NULL", u"(100 a (40 b))" },
        { u"NOT a IS NULL", u"(160 (40 a))" },
        { u"NOT b BETWEEN 2 AND 3", u"(160 (152 b 2 3))" },
        { u"a = 1 AND b BETWEEN 2 AND 3", u"(180 (140 a 1) (152 b 2 3))" },
        { u"a BETWEEN 1 AND 2 AND b NOT BETWEEN 3 AND (4)", u"(180 (152 a 1 2) (153 b 3 4))" },
        { u"a = (NOT b) or c", u"(200 (140 a (160 b)) c)" },
        { u"(a)", u"a" },
        { u"((a))", u"a" },
        { u"(a) - 1", u"(101 a 1)" },
        { u"price > 3/2", u"(144 price 1.5)" },
        { u"price > 1.5", u"(144 price 1.5)" },
        { u"1e3 < 2.5E-1", u"False" },
        { u"1 || 2", u"'12'" },
        { u"'it''s'", u"'it's'" },
        { u"a--b", u"a" },
        { u"a /* x = */ <> b", u"(141 a b)" },
        { u"[my col] = 1", u"(140 my col 1)" },
        { u"\"my col\" = 1", u"(140 my col 1)" },
        { u"`my col` = 1", u"(140 my col 1)" },
        { u"NOT true", u"(160 true)" },
        { u"! a", u"(160 a)" },
        { u"name LIKE 'A_%'", u"(120 name '^A..*$')" },
        { u"name not ilike 'a.b'", u"(123 name '^a\\.b$')" },
        { u"name LIKE other", u"(146 name other)" },
        { u"name LIKE NULL", u"(146 name NULL)" },
        { u"a !~* 'x' OR a NOT ~ 'y' OR a ~* 'z'", u"(200 (200 (123 a 'x') (121 a 'y')) (122 a 'z'))" },
        { u"a != b AND a <= b AND a >= b", u"(180 (180 (141 a b) (143 a b)) (145 a b))" },
        { u"a MOD 2 % 3 || b", u"(102 (82 (82 a 2) 3) b)" },
        { u"x IN (1, (2), 'a,b')", u"(150 x [1 2 'a,b'])" },
        { u"x NOT IN (y)", u"(151 x [y])" },
        { u"a IS NOT DISTINCT FROM b", u"(155 a b)" },
        { u"a is distinct from b", u"(154 a b)" },
        { u"a IS NOT TRUE", u"(44 a)" },
        { u"名前 = 'x'", u"(140 名前 'x')" },
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        // Catching the error inside the loop fails this case only, and the remaining texts are
        // still checked.
        try {
            EXPECT_EQ(Dump(TParsedExpression::Parse(text).get()), QString::fromUtf16(c.tree));
        } catch (const EVelqError &e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(ParsedExpression, ReportsEachErrorWithItsPlace)
{
    // Positions count from 1 and may take in a blank: in x IN 1 the place 5 with length 2 covers
    // the blank and the 1. An empty text still reports 1, 1. For x = 1 / 0 the place 5, 5 marks
    // just the division. A prefix operator may not follow an operand without parentheses, so a =
    // NOT b fails here although a = (NOT b) parses above.
    const struct
    {
        const char16_t *text;
        const char16_t *message;
        int position;
        int length;
    } cases[] = {
        { u"", u"式がありません", 1, 1 },
        { u"+5", u"式がありません", 1, 1 },
        { u"and = 1", u"式がありません", 1, 1 },
        { u"x IN (1,,2)", u"式がありません", 9, 1 },
        { u"x IN ()", u"式がありません", 7, 1 },
        { u"a = NOT b", u"前置単項演算子の前に式があります", 1, 4 },
        { u"NOT NOT a", u"前置単項演算子の前に式があります", 1, 4 },
        { u"- -a", u"前置単項演算子の前に式があります", 1, 2 },
        { u"x IS NULL - 1", u"後置単項演算子の後に式があります", 10, 4 },
        { u"x IN 1", u"演算子の記述に誤りがあります", 5, 2 },
        { u"x IN (1, 2) y", u"演算子の記述に誤りがあります", 13, 1 },
        { u"a IS UNKNOWN", u"演算子の記述に誤りがあります: UNKNOWN", 6, 7 },
        { u"a IS DISTINCT b", u"演算子の記述に誤りがあります: b", 15, 1 },
        { u"a | b", u"演算子の記述に誤りがあります: |", 3, 1 },
        { u"1.2.3", u"リテラルの定義に誤りがあります: 1.2.3", 1, 5 },
        { u"x = 1e999", u"リテラルの定義に誤りがあります: 1e999", 5, 5 },
        { u"t.col = 1", u"識別子の名前に誤りがあります: .", 2, 1 },
        { u"a b", u"識別子の名前に誤りがあります: a b", 1, 3 },
        { u"'abc' * 2", u"計算エラー", 1, 9 },
        { u"x = 'abc' * 2", u"計算エラー", 5, 9 },
        { u"x = 1 / 0", u"計算エラー", 5, 5 },
        { u"x = 'a' ~ '('", u"計算エラー", 5, 9 },
        { u"(a", u"括弧の対応が不正です", 1, 1 },
        { u"a) = 1", u"括弧の対応が不正です", 2, 1 },
        { u"x BETWEEN 1", u"and が必要ですが見つかりませんでした", 10, 2 },
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        try {
            // Reaching the next line means that nothing was thrown, which is itself a failure.
            TParsedExpression::Parse(text);
            ADD_FAILURE() << "parsed";
        } catch (const EParsedExpressionException &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf16(c.message));
            EXPECT_EQ(e.Position(), c.position);
            EXPECT_EQ(e.Length(), c.length);
        }
    }
}

TEST(ParsedExpression, RaisesPlainErrorsWithoutPlace)
{
    const struct
    {
        const char16_t *text;
        const char *message;
    } cases[] = {
        { u"'a' 'b'", "String unescape error" },
        { u"x BETWEEN (1 AND 2", "No matching closing parenthesis found" },
    };
    // Handlers are tried in order, so the one for positioned errors stands first; after the
    // general one it would not be reached, and an error that had gained a place would pass
    // unnoticed.
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        try {
            TParsedExpression::Parse(text);
            ADD_FAILURE() << "parsed";
        } catch (const EParsedExpressionException &e) {
            ADD_FAILURE() << "positioned: " << e.what();
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), QLatin1String(c.message));
        }
    }
}

TEST(ParsedExpression, ParsesASubRangeWithAbsolutePositions)
{
    // Start and length count from 1 as well: 10 and 5 cover the blank before x up to the final
    // blank, characters 10 to 14. The missing operand is reported at 10 + 5 = 15, counted in the
    // whole text and not in the range.
    const QString text = QStringLiteral("ignored [ x = ");
    try {
        TParsedExpression::Parse(text, 10, 5);
        FAIL() << "parsed";
    } catch (const EParsedExpressionException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("式がありません"));
        EXPECT_EQ(e.Position(), 15); // past the blank that ends the range
    }
    // Characters 4 to 8 are a = 1, so the zz on both sides must not be read.
    EXPECT_EQ(Dump(TParsedExpression::Parse(QStringLiteral("zz a = 1 zz"), 4, 5).get()), QStringLiteral("(140 a 1)"));
    EXPECT_EQ(Dump(TParsedExpression::ParseExpressionList(QStringLiteral("x IN (1, b)"), 5, 7).get()),
        QStringLiteral("[1 b]"));
}

TEST(ParsedExpression, DeepNestingIsAnErrorNotACrash)
{
    // Parentheses nest the text itself, while the chain of + has none and grows a tree 3000 levels
    // deep to the left. Both must end in an exception before recursion uses up the stack.
    const QString text = QString(5000, u'(') + u'a' + QString(5000, u')');
    EXPECT_THROW(TParsedExpression::Parse(text), EParsedExpressionException);
    QString chain = QStringLiteral("a");
    for (int i = 0; i < 3000; ++i)
        chain += QStringLiteral(" + a");
    EXPECT_THROW(TParsedExpression::Parse(chain), EParsedExpressionException);
}

TEST(ParsedExpression, SurvivesRandomText)
{
    // Pieces are joined without separators, so they also fuse into new words, and quotes, brackets
    // and comments are often left open.
    const QStringList pieces = { QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("2.5"),
        QStringLiteral("'s'"), QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("["), QStringLiteral("]"),
        QStringLiteral("("), QStringLiteral(")"), QStringLiteral(","), QStringLiteral(" "), QStringLiteral("-"),
        QStringLiteral("--"), QStringLiteral("/*"), QStringLiteral("*/"), QStringLiteral("+"), QStringLiteral("*"),
        QStringLiteral("/"), QStringLiteral("%"), QStringLiteral("^"), QStringLiteral("|"), QStringLiteral("||"),
        QStringLiteral("~"), QStringLiteral("!"), QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"),
        QStringLiteral("."), QStringLiteral("IS"), QStringLiteral("NOT"), QStringLiteral("NULL"), QStringLiteral("AND"),
        QStringLiteral("OR"), QStringLiteral("IN"), QStringLiteral("BETWEEN"), QStringLiteral("LIKE"),
        QStringLiteral("DISTINCT"), QStringLiteral("FROM"), QStringLiteral("true"), QStringLiteral("MOD"),
        QStringLiteral("\n"), QStringLiteral("é") };
    TRuntime runtime(&DefaultRuntime());
    // The names a and x are given no value in this test, so the action for undefined names is set
    // before trees are evaluated.
    runtime.SetUndefinedAction(ruaNull);
    // A fixed seed repeats the same texts on every run, so a failure can be reproduced.
    quint32 seed = 12345;
    const auto next = [&seed] {
        // The unsigned product wraps at 32 bits by definition. The low 8 bits are dropped because
        // they repeat after short periods in such a generator.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int parsed = 0;
    for (int i = 0; i < 100000; ++i) {
        QString text;
        // Between 0 and 11 pieces, so the empty text occurs too.
        const int n = int(next() % 12);
        for (int k = 0; k < n; ++k)
            text += pieces[int(next() % pieces.size())];
        // An EVelqError from parsing or evaluating is an accepted outcome; another kind of
        // exception or a crash fails the test.
        try {
            const auto tree = TParsedExpression::Parse(text);
            ++parsed;
            tree->Evaluate(runtime);
        } catch (const EVelqError &) {
        }
    }
    // Guards against a run in which nearly all texts are rejected and Evaluate is hardly reached.
    // The count rises before evaluation, so trees whose evaluation throws are included.
    EXPECT_GT(parsed, 1000);
}

} // namespace
