/*
 * Checks the pure text functions behind table export: file names, sheet titles and the statement
 * that refreshes a materialized view. They take names as the database spells them, with quotes or
 * brackets, and return text fit for the file system, for Excel or for SQL.
 */
#include "table/TableExportNames.h"

#include <gtest/gtest.h>

using namespace TableExport;

TEST(TableExportNames, FileNamesStayInTheChosenFolder)
{
    // Separators become underscores first and leading dots go afterwards: "../etc/x" turns into
    // ".._etc_x.csv" and then "_etc_x.csv". An empty schema adds no dot of its own.
    const struct
    {
        const char *pSchema;
        const char *pName;
        const char *pExt;
        const char *pExpected;
    } cases[] = {
        { "sales", "orders", ".csv", "sales.orders.csv" },
        { "", "orders", ".tsv", "orders.tsv" },
        { "", "../etc/x", ".csv", "_etc_x.csv" },
        { "", "..", ".csv", "csv" },
        { "a/b", "c:d", ".json", "a_b.c_d.json" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(DefaultFileName(QString::fromUtf8(c.pSchema), QString::fromUtf8(c.pName), QString::fromUtf8(c.pExt)),
            QString::fromUtf8(c.pExpected))
            << c.pName;
    // The statement files: the connection's quotes go, then the same rules.
    EXPECT_EQ(StatementFileName(QStringLiteral("[dbo].[T1]"), QStringLiteral("["), QStringLiteral("]")),
        QStringLiteral("dbo.T1.sql"));
    EXPECT_EQ(StatementFileName(QStringLiteral("\"s\".\"a/b\""), QStringLiteral("\""), QStringLiteral("\"")),
        QStringLiteral("s.a_b.sql"));
    // The dot stands behind the quote, so the quotes have to go before leading dots are looked
    // for.
    EXPECT_EQ(StatementFileName(QStringLiteral("\".hidden\""), QStringLiteral("\""), QStringLiteral("\"")),
        QStringLiteral("hidden.sql"));
}

TEST(TableExportNames, SheetTitleIsCleanedAndCut)
{
    EXPECT_EQ(ExcelSheetTitle(QStringLiteral("[dbo].[T1]")), QStringLiteral("dbo.T1"));
    EXPECT_EQ(ExcelSheetTitle(QStringLiteral("\"a:b\".`c/d?*`")), QStringLiteral("a_b.c_d__"));
    const QString s40 = QString(40, u'x');
    // Excel allows 31 characters in a sheet name, so a longer title keeps 28 and gets three dots.
    EXPECT_EQ(ExcelSheetTitle(s40), QString(28, u'x') + QStringLiteral("..."));
    EXPECT_EQ(ExcelSheetTitle(QString(31, u'y')), QString(31, u'y'));
    EXPECT_EQ(ExcelSheetTitle(QString(32, u'y')), QString(28, u'y') + QStringLiteral("..."));
}

TEST(TableExportNames, MaterializedViewRefreshPerProduct)
{
    const QString sName = QStringLiteral("\"S\".\"O'MV\"");
    // The same name as an SQL literal, its apostrophe doubled. Oracle passes it to a procedure,
    // while PostgreSQL and DB2 take the identifier itself.
    const QString sQuoted = QStringLiteral("'\"S\".\"O''MV\"'");
    EXPECT_EQ(MatViewRefreshSql(dvfOracle, sName, sQuoted),
        QStringLiteral("begin DBMS_MVIEW.REFRESH('\"S\".\"O''MV\"'); end;"));
    EXPECT_EQ(MatViewRefreshSql(dvfPostgreSQL, sName, sQuoted), QStringLiteral("REFRESH MATERIALIZED VIEW ") + sName);
    EXPECT_EQ(MatViewRefreshSql(dvfDB2, sName, sQuoted), QStringLiteral("REFRESH TABLE ") + sName);
    // An empty statement is the answer for families without a refresh command here.
    for (const TDBVendorFamily family : { dvfOther, dvfMySQL, dvfSQLServer })
        EXPECT_TRUE(MatViewRefreshSql(family, sName, sQuoted).isEmpty()) << family;
}
