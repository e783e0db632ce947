/*
 * Tests the building of runnable SQL around one common table expression, and the history of
 * conditions typed for it. One function cuts a statement down to its WITH part, and others append
 * a SELECT on the chosen expression plus the user's condition, for a test run or for code
 * completion. The history tests go through a settings fixture and depend on the order of the Add
 * calls, since each check reads what the earlier ones left.
 */
#include "SqlSettingsFixture.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "sql/RunCteQuery.h"

#include <gtest/gtest.h>

namespace {

const TSqlQuoteRules kPlain;
// Contains SELECT inside brackets and 'select' inside a string, neither of which may be taken for
// the main query. The line break at the end belongs to the WITH part and is kept in results.
const QString kWith = QStringLiteral("WITH a AS (SELECT 1 AS k), b AS (SELECT k, 'select' AS s FROM a)\r\n");

TEST(RunCteQuery, WithPartEndsBeforeTheMainQuery)
{
    EXPECT_EQ(CteSqlWithoutStatement(kWith + QStringLiteral("SELECT * FROM b"), kPlain), kWith);
    // A keyword inside a string or a bracket is no main query.
    const QString sNone = QStringLiteral("WITH a AS (SELECT 1) VALUES ('select')");
    EXPECT_EQ(CteSqlWithoutStatement(sNone, kPlain), sNone);
    // With backslash escapes the quote after the backslash does not end the string.
    const QString sMy = QStringLiteral("WITH a AS (SELECT 1) /* */ DELETE FROM t WHERE s = 'x\\' select'");
    EXPECT_EQ(CteSqlWithoutStatement(sMy, TSqlQuoteRules(true)), QStringLiteral("WITH a AS (SELECT 1) /* */ "));
}

TEST(RunCteQuery, TestSqlGoldens)
{
    struct TCase
    {
        const char *pCondition;
        TRunCteDataType DataType;
        // Text expected after kWith. It begins with its own line break, so an empty line separates
        // the WITH part from the SELECT.
        const char *pTail;
    };
    // The condition decides the select list first: top-level GROUP BY keys are selected with
    // count(*), whichever kind was asked for. Otherwise rcdResultSet gives * and rcdCount gives
    // count(*). Outer blanks of the condition are trimmed, its inner line breaks and comments
    // stay, and a lone WHERE is dropped because it would leave the statement incomplete.
    const TCase cases[] = {
        { "WHERE k > 0", rcdResultSet, "\r\nSELECT * FROM b\r\nWHERE k > 0" },
        { "  where k > 0\r\n  ", rcdCount, "\r\nSELECT count(*) FROM b\r\nwhere k > 0" },
        // Group keys win over the kind, up to ORDER.
        { "GROUP BY k1, k2 ORDER BY k1", rcdCount, "\r\nSELECT k1, k2, count(*) FROM b\r\nGROUP BY k1, k2 ORDER BY k1" },
        { "WHERE s = 'x' group /* c */\r\n by k", rcdResultSet,
            "\r\nSELECT k, count(*) FROM b\r\nWHERE s = 'x' group /* c */\r\n by k" },
        // HAVING and LIMIT end the keys too.
        { "GROUP BY k HAVING count(*) > 1", rcdResultSet,
            "\r\nSELECT k, count(*) FROM b\r\nGROUP BY k HAVING count(*) > 1" },
        { "GROUP BY k LIMIT 3", rcdResultSet, "\r\nSELECT k, count(*) FROM b\r\nGROUP BY k LIMIT 3" },
        // GROUP inside a bracket or a string is no grouping.
        { "WHERE k IN (SELECT k FROM a GROUP BY k)", rcdResultSet,
            "\r\nSELECT * FROM b\r\nWHERE k IN (SELECT k FROM a GROUP BY k)" },
        { "WHERE s = 'group by x'", rcdCount, "\r\nSELECT count(*) FROM b\r\nWHERE s = 'group by x'" },
        // Left as the editor starts it: nothing is added.
        { "WHERE ", rcdResultSet, "\r\nSELECT * FROM b" },
        { "", rcdCount, "\r\nSELECT count(*) FROM b" },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(CteTestSql(kWith, QStringLiteral("b"), QString::fromUtf8(c.pCondition), c.DataType, kPlain),
            kWith + QString::fromUtf8(c.pTail))
            << c.pCondition;
    // rcdNone names no kind of query, so it raises an error even though the condition is valid.
    EXPECT_THROW(CteTestSql(kWith, QStringLiteral("b"), QStringLiteral("WHERE k = 1"), rcdNone, kPlain), EVelqError);
}

TEST(RunCteQuery, CompletionContextPutsTheCaretInTheCondition)
{
    // The caret goes in as an offset of 8, behind the last character of "WHERE b.", and comes back
    // counted from 1 in the whole text: head length + 8 + 1. Each directive line gets the prefix
    // "--* " and ends in CR LF, whatever break it had.
    const TCteCompletionContext context = CteCompletionContext(QStringLiteral("REPLACE x y\r\nMAXROWS 5\n"), kWith,
        QStringLiteral("b"), QStringLiteral("WHERE b."), 8);
    const QString sHead = QStringLiteral("--* REPLACE x y\r\n--* MAXROWS 5\r\n") + kWith + QStringLiteral("\r\nSELECT * FROM b\r\n");
    EXPECT_EQ(context.sText, sHead + QStringLiteral("WHERE b."));
    EXPECT_EQ(context.nCaretPos, sHead.size() + 9);
}

class RunCteHistoryTest : public SqlSettingsTest
{
};

TEST_F(RunCteHistoryTest, NewestFirstOnceAtMostThirtyAndMultiLine)
{
    const TRunCteHistory history(Root() + QStringLiteral("DataSources\\db1.params"));
    history.Add(QStringLiteral("WHERE "));
    // A bare WHERE carries no condition and is not stored.
    EXPECT_TRUE(history.Read().isEmpty());
    for (int i = 1; i <= 31; ++i)
        history.Add(QStringLiteral("WHERE k = %1").arg(i));
    QStringList ssRead = history.Read();
    // 31 conditions were added, so the oldest, k = 1, has dropped out and k = 2 is last. The
    // assertion also protects front() and back() from an empty list.
    ASSERT_EQ(ssRead.size(), 30);
    EXPECT_EQ(ssRead.front(), QStringLiteral("WHERE k = 31"));
    EXPECT_EQ(ssRead.back(), QStringLiteral("WHERE k = 2"));
    // Adding a condition already in the list moves it to the front, so the size stays 30 and no
    // other entry is lost.
    history.Add(QStringLiteral("WHERE k = 10"));
    ssRead = history.Read();
    EXPECT_EQ(ssRead.size(), 30);
    EXPECT_EQ(ssRead.front(), QStringLiteral("WHERE k = 10"));
    EXPECT_EQ(ssRead.count(QStringLiteral("WHERE k = 10")), 1);

    // Mixes a comma, both kinds of quotes, a line break and a backslash, characters that a
    // one-line storage format could confuse. Read returns line breaks in escaped form, so the
    // caller has to unescape an entry before showing it.
    const QString sMulti = QStringLiteral("WHERE s = 'a, \"b\"'\r\n  AND k \\ 2 = 0");
    history.Add(sMulti);
    EXPECT_EQ(UnescapeLineBreaks(history.Read().front()), sMulti);
    // Another database keeps its own list.
    EXPECT_TRUE(TRunCteHistory(Root() + QStringLiteral("DataSources\\db2.params")).Read().isEmpty());
}

} // namespace
