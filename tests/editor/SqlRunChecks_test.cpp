/*
 * Checks the decisions made around running SQL: which statements change data, which are refused on
 * a read-only connection, what the console reports and what enters the history. Split turns text
 * into the statement list that the checks take, and ReadOnlyRefusal chains it with both checks.
 * The functions are called directly, without a window or a connection.
 */
#include "editor/SqlRunChecks.h"

#include "core/VelqError.h"
#include "db/connection/SavePointName.h"
#include "sql/SqlSplitter.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TSqlDataList Split(const QString &sText)
{
    TSqlDataList list;
    SplitSqlStatements(sText, list, TSqlDialect(), 1, int(sText.size()), 1, rmNormalRun, roAll, mssSemicolon, false);
    return list;
}

// Turns the refusal exception into its message, so an empty result means the statements were let
// through.
QString ReadOnlyRefusal(const QString &sText)
{
    const TSqlDataList list = Split(sText);
    try {
        CheckReadOnlyStatements(list, CheckRunStatements(list, false, {}), {});
    } catch (const EVelqError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(SqlRunChecks, FindsChangesAndUpdatesWithoutWhere)
{
    const TSqlDataList list = Split(QStringLiteral("update a set x = 1; update b set x = 1 where y = 2; delete from a; select 1"));
    const TSqlRunCheck check = CheckRunStatements(list, true, {});
    // Table a is changed twice but listed once, and b is listed although its update has a WHERE.
    EXPECT_FALSE(check.bAllQuery);
    EXPECT_TRUE(check.bNoWhere);
    EXPECT_FALSE(check.bSchemaChange);
    EXPECT_EQ(check.ssTables, (QStringList { "a", "b" }));
    EXPECT_EQ(NoWhereQuestion(check.ssTables),
        QStringLiteral("WHERE 句のない UPDATE または DELETE 文があります。実行してよろしいですか？\r\rテーブル名: a,b"));
    // With the second argument false the same statements no longer raise the WHERE flag.
    EXPECT_FALSE(CheckRunStatements(list, false, {}).bNoWhere);
    EXPECT_TRUE(CheckRunStatements(Split(QStringLiteral("drop table t")), false, {}).bSchemaChange);
    EXPECT_TRUE(CheckRunStatements(Split(QStringLiteral("select 1; select 2")), true, {}).bAllQuery);
}

TEST(SqlRunChecks, ReadOnlyRefusals)
{
    EXPECT_EQ(ReadOnlyRefusal(QStringLiteral("select 1; insert into t values (1)")), SqlRunText::ReadOnlyQueryOnly);
    EXPECT_EQ(ReadOnlyRefusal(QStringLiteral("select * from t for update")), SqlRunText::ReadOnlyQueryOnly);
    EXPECT_EQ(ReadOnlyRefusal(QStringLiteral("select 1; select 2")), QString());
    // The word drop inside a string literal must not count as a statement.
    EXPECT_EQ(ReadOnlyRefusal(QStringLiteral("select (select 1 from dual where 'drop' = 'x')")), QString());
}

TEST(SqlRunChecks, ConsoleLinesAndHistoryRule)
{
    EXPECT_EQ(AffectedRowsConsoleLine(QStringLiteral("INSERT"), 2, false), QStringLiteral("SQL   : 2 件のレコードを挿入しました。"));
    EXPECT_EQ(AffectedRowsConsoleLine(QStringLiteral("DELETE"), 0, true), QStringLiteral("SQL   : 0 件のレコードを削除しました。"));
    EXPECT_EQ(AffectedRowsConsoleLine(QStringLiteral("CREATE"), 0, false), QStringLiteral("SQL   : 0 件のレコードを操作しました。"));
    // A zero count is silent here for CREATE, while DELETE with the same flag still reports its
    // zero.
    EXPECT_EQ(AffectedRowsConsoleLine(QStringLiteral("CREATE"), 0, true), QString());
    EXPECT_EQ(SelectedRowsConsoleLine(10, 0), QStringLiteral("SQL   : 10 件選択しました。"));
    // Reaching the second argument, 10 of 10, switches to the "or more" wording; 0 there gives the
    // plain count.
    EXPECT_EQ(SelectedRowsConsoleLine(10, 10), QStringLiteral("SQL   : 10 件以上結果セットが存在します。"));
    EXPECT_TRUE(IsSqlHistoryTarget(QStringLiteral("CREATE"), shmAll));
    EXPECT_FALSE(IsSqlHistoryTarget(QStringLiteral("CREATE"), shmDMLOnly));
    // An opening parenthesis passes the DML filter that CREATE fails.
    EXPECT_TRUE(IsSqlHistoryTarget(QStringLiteral("("), shmDMLOnly));
    EXPECT_FALSE(IsSqlHistoryTarget(QStringLiteral("SELECT"), shmNone));
}

TEST(SqlRunChecks, ErrorTokenJoinsDottedNames)
{
    const QString sSql = QStringLiteral("select * from scott . emp2 where x");
    // Positions count from 1: 15 is the s of scott, and the blanks around the dot stay in the
    // token.
    EXPECT_EQ(GetErrorTokenText(sSql, 15, {}), QStringLiteral("scott . emp2"));
    EXPECT_EQ(GetErrorTokenText(sSql, 8, {}), QStringLiteral("*"));
    // The dot is kept even though no name follows it.
    EXPECT_EQ(GetErrorTokenText(QStringLiteral("select a. + 1"), 8, {}), QStringLiteral("a."));
}

TEST(SqlRunChecks, SavePointNames)
{
    const QString sName = NewSavePointName();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Velq_SP_[0-9A-F]{16,}$")).match(sName).hasMatch()) << sName.toStdString();
    EXPECT_NE(sName, NewSavePointName());
}
