/*
 * Checks how export names are derived from window titles and SQL text, and how a file name selects
 * the separator. The tests call free functions on literal input, with no window or connection.
 */
#include "editor/SqlQueryExport.h"

#include <gtest/gtest.h>

using namespace SqlQueryExport;

TEST(SqlQueryExportNames, ProposedFileNamesAreSafe)
{
    const struct
    {
        const char *pTitle;
        const char *pExpected;
    } cases[] = {
        { "a/b:c", "a_b_c.csv" },
        { "", "Query.csv" },
        { "../../etc/passwd", "_.._etc_passwd.csv" },
        { "...", "Query.csv" },
        { ".hidden", "hidden.csv" },
        { "x*y?\"<>|\\z", "x_y______z.csv" },
        { "売上.2024", "売上.2024.csv" },
    };
    // For "../../etc/passwd" the slashes become underscores and the leading dots go, which leaves
    // "_.._etc_passwd". A title with nothing left, such as "...", falls back to "Query".
    for (const auto &c : cases)
        EXPECT_EQ(ExportFileName(QString::fromUtf8(c.pTitle), QStringLiteral(".csv")), QString::fromUtf8(c.pExpected))
            << c.pTitle;
    // The last extension decides, in either case of letters; a file merely called "tsv" has none
    // and gets the comma.
    EXPECT_EQ(SeparatorOfFileName(QStringLiteral("/tmp/a.TSV")), fsTab);
    EXPECT_EQ(SeparatorOfFileName(QStringLiteral("/tmp/a.tsv.csv")), fsComma);
    EXPECT_EQ(SeparatorOfFileName(QStringLiteral("/tmp/tsv")), fsComma);
}

TEST(SqlQueryExportNames, FirstTableOfTheTopLevelFrom)
{
    const struct
    {
        const char *pSql;
        const char *pExpected;
    } cases[] = {
        { "SELECT a FROM s.t WHERE x = 1", "s.t" },
        { "select * from t", "t" },
        { "SELECT * FROM (SELECT * FROM u) q", "" },
        { "SELECT (SELECT max(b) FROM u) AS m FROM t2", "t2" },
        { "SELECT 1", "" },
        { "select /* from c */ x -- from d\n from \"My T\" . \"x\"", "\"My T\".\"x\"" },
        { "select 'from q' as s from r", "r" },
    };
    // A FROM inside parentheses, a comment or a string is passed over. A derived table yields an
    // empty name, not the table inside it.
    for (const auto &c : cases)
        EXPECT_EQ(GetFirstTable(QString::fromUtf8(c.pSql), TSqlQuoteRules()), QString::fromUtf8(c.pExpected)) << c.pSql;
    // A backslash escapes a quote only where the product says so.
    EXPECT_EQ(GetFirstTable(QStringLiteral("select 'a\\' from x' from y"), TSqlQuoteRules(true)), QStringLiteral("y"));
}

TEST(SqlQueryExportNames, DataSetNamesOfCopiesAndFiles)
{
    // Without a data set the copy name comes from the SQL, then from a fixed fallback; the file
    // variant ignores the table.
    EXPECT_EQ(CopyDataSetName(nullptr, QStringLiteral("select 1")), QStringLiteral("dataset_name"));
    EXPECT_EQ(CopyDataSetName(nullptr, QStringLiteral("select * from s.t")), QStringLiteral("s.t"));
    EXPECT_EQ(DbUnitFileDataSetName(nullptr, QStringLiteral("select * from s.t")), QStringLiteral("DataSet"));
}
