/*
 * Checks what the Oracle vendor operation asks the catalog and how it turns the rows into column
 * lists, table lists and primary keys. Oracle() gives a fake connection for a server version; the
 * tests register answers by a piece of statement text, call m_VendorOp, and then read the recorded
 * statements with CatalogStatements() or CatalogSqls() and their bind values with Binds(). The
 * version decides the views and columns used, the session's length semantics decide the unit shown
 * in character types, and a name that yields no columns is followed through synonyms before the
 * primary key is read.
 */
#include "support/OracleFake.h"
#include "core/DataSet.h"
#include "db/connection/ColumnList.h"
#include "db/connection/TableList.h"
#include "db/vendor/OracleSupport.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The columns of a column statement's row, in its order.
TCannedResult ColumnRows(std::initializer_list<QVariantList> Rows)
{
    // Later checks index a row by position, 7 for NULLABLE and 11 for COMMENTS, so a column added
    // or moved here shifts them too.
    return TextRows({ "COLUMN_NAME", "DATA_TYPE", "LENGTH", "CHAR_USED", "DATA_LENGTH", "DATA_PRECISION", "DATA_SCALE",
                        "NULLABLE", "DATA_DEFAULT", "DEFAULT_ON_NULL", "VIRTUAL_COLUMN", "COMMENTS" },
        Rows);
}

// A piece of the column statement that does not change with the version, used to attach answers to
// it.
const QString kColumns = QStringLiteral("ATC.COLUMN_NAME, ATC.DATA_TYPE");

} // namespace

TEST_F(OracleFakeTest, ColumnRowsGiveTypeTextSizeDefaultAndVirtualColumns)
{
    // LENGTH gives the size of character and RAW types, DATA_PRECISION that of numbers. NUMBER
    // with precision 10 and scale 2 therefore has size 10 and not its 22 bytes, and without a
    // precision it has size 0 and scale -1. VARCHAR2 with 20 characters in 80 bytes has size 20.
    // FLOAT keeps its precision 126 as the size but does not show it in the type, and DATE has
    // size 0 although its length is 7.
    const struct
    {
        QVariantList Row;
        // The session's default unit. A unit is written only where CHAR_USED differs from it: C
        // under BYTE gives VARCHAR2(20 CHAR), C under CHAR gives plain VARCHAR2(20), and B under
        // CHAR gives CHAR(1 BYTE). NVARCHAR2 shows none, since its length is in characters anyway.
        const char *sSemantics;
        const char *sType;
        int nSize;
        int nScale;
        // Trailing blanks are cut, so 'sysdate ' becomes sysdate. With DEFAULT_ON_NULL the text
        // gets a prefix, giving ON NULL 0, and for a virtual column it is the expression.
        const char *sDefault;
        // XMLTYPE is the exception: flagged as virtual in the catalog, it still counts as an
        // ordinary column and keeps its type name.
        bool bVirtual;
    } cases[] = {
        { { "A", "NUMBER", 22, QVariant(), 22, 10, 2, "N", QVariant(), "NO", "NO", "c" }, "BYTE", "NUMBER(10, 2)", 10,
            2, "", false },
        { { "A", "NUMBER", 22, QVariant(), 22, QVariant(), QVariant(), "Y", QVariant(), "NO", "NO", QVariant() },
            "BYTE", "NUMBER", 0, -1, "", false },
        { { "A", "VARCHAR2", 20, "C", 80, QVariant(), QVariant(), "Y", QVariant(), "NO", "NO", QVariant() }, "BYTE",
            "VARCHAR2(20 CHAR)", 20, -1, "", false },
        { { "A", "VARCHAR2", 20, "B", 20, QVariant(), QVariant(), "Y", QVariant(), "NO", "NO", QVariant() }, "BYTE",
            "VARCHAR2(20)", 20, -1, "", false },
        { { "A", "VARCHAR2", 20, "C", 80, QVariant(), QVariant(), "Y", QVariant(), "NO", "NO", QVariant() }, "CHAR",
            "VARCHAR2(20)", 20, -1, "", false },
        { { "A", "CHAR", 1, "B", 1, QVariant(), QVariant(), "Y", QVariant(), "NO", "NO", QVariant() }, "CHAR",
            "CHAR(1 BYTE)", 1, -1, "", false },
        { { "A", "NVARCHAR2", 10, "C", 20, QVariant(), QVariant(), "Y", QVariant(), "NO", "NO", QVariant() }, "BYTE",
            "NVARCHAR2(10)", 10, -1, "", false },
        { { "A", "RAW", 16, QVariant(), 16, QVariant(), QVariant(), "Y", QVariant(), "NO", "NO", QVariant() }, "BYTE",
            "RAW(16)", 16, -1, "", false },
        { { "A", "FLOAT", 22, QVariant(), 22, 126, QVariant(), "Y", QVariant(), "NO", "NO", QVariant() }, "BYTE",
            "FLOAT", 126, -1, "", false },
        { { "A", "DATE", 7, QVariant(), 7, QVariant(), QVariant(), "Y", "sysdate ", "NO", "NO", QVariant() }, "BYTE",
            "DATE", 0, -1, "sysdate", false },
        { { "A", "NUMBER", 22, QVariant(), 22, QVariant(), QVariant(), "Y", "0 ", "YES", "NO", QVariant() }, "BYTE",
            "NUMBER", 0, -1, "ON NULL 0", false },
        { { "A", "NUMBER", 22, QVariant(), 22, QVariant(), QVariant(), "Y", "A+B", "NO", "YES", QVariant() }, "BYTE",
            "<Virtual column>", 0, -1, "A+B", true },
        { { "A", "XMLTYPE", 2000, QVariant(), 2000, QVariant(), QVariant(), "Y", "x", "NO", "YES", QVariant() }, "BYTE",
            "XMLTYPE", 0, -1, "x", false },
    };
    TFakeVendorConnection &fake = Oracle();
    for (const auto &c : cases) {
        const std::unique_ptr<TDataSet> row = ColumnRows({ c.Row }).Open();
        TColumnList list;
        AddOracleColumnRow(fake.Connection(), list, *row, QLatin1String(c.sSemantics));
        const auto column = list.GetColumnInfo(0);
        EXPECT_EQ(column->DataType(), QLatin1String(c.sType));
        EXPECT_EQ(column->nSize(), c.nSize) << c.sType;
        EXPECT_EQ(column->Size(), QString::number(c.nSize)) << c.sType;
        EXPECT_EQ(column->nScale(), c.nScale) << c.sType;
        EXPECT_EQ(column->DefalutValue(), QLatin1String(c.sDefault)) << c.sType;
        EXPECT_EQ(column->IsVirtualColumn(), c.bVirtual) << c.sType;
        // The expression is given a second time through VirtualColumnDef, which stays empty for
        // ordinary columns even when they have a default.
        EXPECT_EQ(column->VirtualColumnDef(), c.bVirtual ? QLatin1String(c.sDefault) : QLatin1String("")) << c.sType;
        EXPECT_EQ(column->IsNotNull(), c.Row[7] == QLatin1String("N")) << c.sType;
        EXPECT_EQ(column->DBComment(), c.Row[11].toString()) << c.sType;
    }
}

TEST_F(OracleFakeTest, ColumnStatementFollowsTheServerVersion)
{
    const QString sJoin = QStringLiteral(
        "DBA_COL_COMMENTS ACC on ACC.OWNER = ATC.OWNER AND ACC.TABLE_NAME = ATC.TABLE_NAME AND ACC.COLUMN_NAME = "
        "ATC.COLUMN_NAME where ATC.OWNER = :pSchemaName and ATC.TABLE_NAME = :pTableName");
    // The expected text is compared character by character, runs of blanks included. Version 19
    // reads DEFAULT_ON_NULL from the view, 11.2 replaces it by the constant 'NO', and 9.2 does the
    // same for VIRTUAL_COLUMN, reading DBA_TAB_COLUMNS without the HIDDEN_COLUMN condition. The
    // constants keep the result's column names the same, so one row reader can serve all versions.
    const struct
    {
        const char *sVersion;
        QString sSql;
        // In 8.1.7 CHAR_USED is a constant NULL, so there is no unit to compare and the session is
        // not asked for its semantics.
        bool bAsksSemantics;
    } cases[] = {
        { "19.0.0.0.0",
            QStringLiteral("select ATC.COLUMN_NAME, ATC.DATA_TYPE, ATC.CHAR_LENGTH as LENGTH, ATC.CHAR_USED,     "
                           "ATC.DATA_LENGTH as DATA_LENGTH, ATC.DATA_PRECISION, ATC.DATA_SCALE, ATC.NULLABLE, "
                           "ATC.DATA_DEFAULT, ATC.DEFAULT_ON_NULL,             ATC.VIRTUAL_COLUMN, ACC.COMMENTS from "
                           "DBA_TAB_COLS ATC    left join ")
                + sJoin + QStringLiteral(" and ATC.HIDDEN_COLUMN = 'NO' order by ATC.COLUMN_ID"),
            true },
        { "11.2.0.4.0",
            QStringLiteral("select ATC.COLUMN_NAME, ATC.DATA_TYPE, ATC.CHAR_LENGTH as LENGTH, ATC.CHAR_USED,     "
                           "ATC.DATA_LENGTH as DATA_LENGTH, ATC.DATA_PRECISION, ATC.DATA_SCALE, ATC.NULLABLE, "
                           "ATC.DATA_DEFAULT, 'NO' as DEFAULT_ON_NULL,       ATC.VIRTUAL_COLUMN, ACC.COMMENTS from "
                           "DBA_TAB_COLS ATC    left join ")
                + sJoin + QStringLiteral(" and ATC.HIDDEN_COLUMN = 'NO' order by ATC.COLUMN_ID"),
            true },
        { "9.2.0.1.0",
            QStringLiteral("select ATC.COLUMN_NAME, ATC.DATA_TYPE, ATC.CHAR_LENGTH as LENGTH, ATC.CHAR_USED,     "
                           "ATC.DATA_LENGTH as DATA_LENGTH, ATC.DATA_PRECISION, ATC.DATA_SCALE, ATC.NULLABLE, "
                           "ATC.DATA_DEFAULT, 'NO' as DEFAULT_ON_NULL, 'NO' as VIRTUAL_COLUMN, ACC.COMMENTS from "
                           "DBA_TAB_COLUMNS ATC left join ")
                + sJoin + QStringLiteral(" order by ATC.COLUMN_ID"),
            true },
        { "8.1.7.0.0",
            QStringLiteral("select ATC.COLUMN_NAME, ATC.DATA_TYPE, ATC.DATA_LENGTH as LENGTH, NULL as CHAR_USED, "
                           "ATC.DATA_LENGTH as DATA_LENGTH, ATC.DATA_PRECISION, ATC.DATA_SCALE, ATC.NULLABLE, "
                           "ATC.DATA_DEFAULT, 'NO' as DEFAULT_ON_NULL, 'NO' as VIRTUAL_COLUMN, ACC.COMMENTS from "
                           "DBA_TAB_COLUMNS ATC left join ")
                + sJoin + QStringLiteral(" order by ATC.COLUMN_ID"),
            false },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection &fake = Oracle(c.sVersion);
        m_VendorOp.CreateTableColumnDetailList(fake.Connection(), QStringLiteral("scott.emp"));
        const std::vector<TFakeStatement> statements = CatalogStatements();
        ASSERT_FALSE(statements.empty());
        EXPECT_EQ(statements.front().sSql, c.sSql);
        EXPECT_EQ(Binds(statements.front()),
            QStringList({ QStringLiteral("pSchemaName=SCOTT"), QStringLiteral("pTableName=EMP") }));
        EXPECT_EQ(!fake.Server().Sqls().filter(QStringLiteral("NLS_LENGTH_SEMANTICS")).isEmpty(), c.bAsksSemantics)
            << c.sVersion;
    }
    // An unreadable version takes the oldest servers' statement.
    TFakeVendorConnection &fake = Oracle("x");
    m_VendorOp.CreateTableColumnDetailList(fake.Connection(), QStringLiteral("EMP"));
    EXPECT_EQ(CatalogStatements().front().sSql, cases[3].sSql);
}

TEST_F(OracleFakeTest, ColumnsOfASynonymsTableAndTheTypedNamesKey)
{
    const QStringList ssTyped = { QStringLiteral("pSchemaName=SCOTT"), QStringLiteral("pTableName=SYN") };
    const QStringList ssTarget = { QStringLiteral("pSchemaName=HR"), QStringLiteral("pTableName=EMPLOYEES") };
    // The text for the private lookup also occurs in the public one, so an answer to it alone
    // serves both. The public answer is registered afterwards and has to win where both fit.
    const QString sPrivate = QStringLiteral("SYNONYM_NAME = :pTableName");
    const QString sPublic = QStringLiteral("where OWNER = 'PUBLIC' and SYNONYM_NAME = :pTableName");
    const struct
    {
        bool bPrivate;
        bool bPublic;
        // The binds show the path: the column statement for the typed name, the private synonym,
        // the public one by name only, the column statement for the target if one was found, and
        // last the primary key. A private synonym ends the search, so the first case has no public
        // lookup.
        std::vector<QStringList> ssBinds;
    } cases[] = {
        { true, false, { ssTyped, ssTyped, ssTarget, ssTyped } },
        { false, true, { ssTyped, ssTyped, { QStringLiteral("pTableName=SYN") }, ssTarget, ssTyped } },
        { false, false, { ssTyped, ssTyped, { QStringLiteral("pTableName=SYN") }, ssTyped } },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection &fake = Oracle();
        fake.Server().AnswerQuery(kColumns,
            ColumnRows({ { "ID", "NUMBER", 22, QVariant(), 22, 6, 0, "N", QVariant(), "NO", "NO", QVariant() } }));
        // Registered second and with true, the empty answer has to serve the first column
        // statement only. The typed name then has no columns, which starts the synonym lookup, and
        // the target gets the one-row answer.
        fake.Server().AnswerQuery(kColumns, ColumnRows({}), true);
        const TCannedResult target = TextRows({ "TABLE_OWNER", "TABLE_NAME" }, { { "HR", "EMPLOYEES" } });
        fake.Server().AnswerQuery(sPrivate, c.bPrivate ? target : TextRows({ "TABLE_OWNER", "TABLE_NAME" }, {}));
        if (c.bPublic)
            fake.Server().AnswerQuery(sPublic, target);
        fake.Server().AnswerQuery(QStringLiteral("C.CONSTRAINT_TYPE='P'"), TextRows({ "COLUMN_NAME" }, { { "K" } }));

        const auto list = m_VendorOp.CreateTableColumnDetailList(fake.Connection(), QStringLiteral("syn"));
        const std::vector<TFakeStatement> statements = CatalogStatements();
        ASSERT_EQ(statements.size(), c.ssBinds.size());
        for (size_t i = 0; i < statements.size(); ++i)
            EXPECT_EQ(Binds(statements[i]), c.ssBinds[i]) << statements[i].sSql.toStdString();
        // The private lookup has to come first, as a private synonym hides a public one of the
        // same name.
        EXPECT_EQ(statements[1].sSql.contains(sPrivate) && !statements[1].sSql.contains(sPublic), true);
        EXPECT_EQ(list->Count(), c.bPrivate || c.bPublic ? 1 : 0);
        EXPECT_TRUE(list->WithComment());
        // The key is the typed name's, not the target's.
        EXPECT_EQ(list->PrimaryKeys(), QStringLiteral("K"));
    }
}

TEST_F(OracleFakeTest, LengthUnitsFollowTheSessionsSemantics)
{
    // Both columns have length 20 and differ only in their unit, so each semantics value must show
    // a unit on exactly one. The value is compared without regard to case, as char shows. In the
    // last case the server would answer CHAR but the query fails, and BYTE is assumed.
    const struct
    {
        bool bFails;
        const char *sSemantics;
        const char *sChar;
        const char *sByte;
    } cases[] = {
        { false, "char", "VARCHAR2(20)", "VARCHAR2(20 BYTE)" },
        { false, "BYTE", "VARCHAR2(20 CHAR)", "VARCHAR2(20)" },
        { true, "CHAR", "VARCHAR2(20 CHAR)", "VARCHAR2(20)" },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection &fake = Oracle();
        fake.Server().AnswerQuery(kColumns,
            ColumnRows({ { "C", "VARCHAR2", 20, "C", 80, QVariant(), QVariant(), "Y", QVariant(), "NO", "NO",
                             QVariant() },
                { "B", "VARCHAR2", 20, "B", 20, QVariant(), QVariant(), "Y", QVariant(), "NO", "NO", QVariant() } }));
        fake.Server().AnswerQuery(QStringLiteral("v$nls_parameters"), OneValue(QLatin1String(c.sSemantics)));
        if (c.bFails)
            fake.Server().FailOn(QStringLiteral("v$nls_parameters"), QStringLiteral("ORA-00942"));
        const auto list = m_VendorOp.CreateTableColumnDetailList(fake.Connection(), QStringLiteral("T"));
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ(list->GetColumnInfo(0)->DataType(), QLatin1String(c.sChar));
        EXPECT_EQ(list->GetColumnInfo(1)->DataType(), QLatin1String(c.sByte));
    }
}

TEST_F(OracleFakeTest, NamesAreUpperCasedUnlessQuoted)
{
    // Unquoted parts are folded to upper case; quoted ones lose their quotes and keep their case.
    // A name without a schema gets SCOTT from the connection.
    const struct
    {
        const char *sTyped;
        const char *sSchema;
        const char *sTable;
    } cases[] = {
        { "scott.emp", "SCOTT", "EMP" },
        { "emp", "SCOTT", "EMP" },
        { "\"Mixed\".\"Tab\"", "Mixed", "Tab" },
    };
    for (const auto &c : cases) {
        Oracle();
        m_VendorOp.CreateTableColumnDetailList(Conn(), QString::fromUtf8(c.sTyped));
        const QStringList ssExpected = { QLatin1String("pSchemaName=") + QLatin1String(c.sSchema),
            QLatin1String("pTableName=") + QLatin1String(c.sTable) };
        // The column statement and the primary key's.
        EXPECT_EQ(Binds(CatalogStatements().front()), ssExpected) << c.sTyped;
        // The last statement is the key's even though synonym lookups run in between, since no
        // column rows are answered here.
        EXPECT_EQ(Binds(CatalogStatements().back()), ssExpected) << c.sTyped;
    }
}

TEST_F(OracleFakeTest, PrimaryKeyColumnsInKeyOrder)
{
    TFakeVendorConnection &fake = Oracle();
    fake.Server().AnswerQuery(
        QStringLiteral("C.CONSTRAINT_TYPE='P'"), TextRows({ "COLUMN_NAME" }, { { "A" }, { "B" } }));
    // The key columns are joined by a comma in the order the rows arrive; the statement leaves the
    // sorting to the server with CC.POSITION.
    EXPECT_EQ(m_VendorOp.GetTablePrimaryKey(fake.Connection(), QStringLiteral("T")), QStringLiteral("A,B"));
    const TFakeStatement statement = CatalogStatements().back();
    EXPECT_EQ(statement.sSql,
        QStringLiteral(
            "select\r\n  CC.COLUMN_NAME \r\nfrom\r\n  DBA_CONSTRAINTS C \r\n  , DBA_CONS_COLUMNS CC \r\nwhere\r\n"
            "  CC.OWNER = C.OWNER \r\n  and CC.TABLE_NAME=C.TABLE_NAME \r\n"
            "  and CC.CONSTRAINT_NAME = C.CONSTRAINT_NAME \r\n  and C.OWNER = :pSchemaName \r\n"
            "  and C.TABLE_NAME = :pTableName \r\n  and C.CONSTRAINT_TYPE='P' \r\norder by\r\n"
            "  CC.POSITION\r\n"));
    EXPECT_EQ(Binds(statement), QStringList({ QStringLiteral("pSchemaName=SCOTT"), QStringLiteral("pTableName=T") }));
}

TEST_F(OracleFakeTest, TableListStatementsByVersionAndFilters)
{
    // Versions 19 and 10.2 use one statement per kind of object, and two of them drop out when
    // views are not wanted. Version 9.2 and an unreadable version use the single DBA_OBJECTS
    // statement.
    const struct
    {
        const char *sVersion;
        const char *sSchema;
        bool bEnumSysTable;
        bool bEnumView;
        // The text after 'from DBA' in each statement. The word where tells the statement on
        // DBA_MVIEWS from the table statement, which names that view in a subquery, and 0=0 is the
        // condition that stands when no schema is given.
        QStringList ssViews;
        // One entry per statement. DBA_OBJECTS gets no bind even with a schema, because the owner
        // is written into the text as a literal: O'K becomes 'O''K'.
        std::vector<QStringList> ssBinds;
    } cases[] = {
        { "19.0.0.0.0", "SCOTT", false, true,
            { QStringLiteral("_TABLES"), QStringLiteral("_VIEWS"), QStringLiteral("_MVIEWS where"),
                QStringLiteral("_SYNONYMS") },
            { { QStringLiteral("pSchemaName=SCOTT") }, { QStringLiteral("pSchemaName=SCOTT") },
                { QStringLiteral("pSchemaName=SCOTT") }, { QStringLiteral("pSchemaName=SCOTT") } } },
        { "19.0.0.0.0", "", true, true,
            { QStringLiteral("_TABLES"), QStringLiteral("_VIEWS where 0=0"), QStringLiteral("_MVIEWS where 0=0"),
                QStringLiteral("_SYNONYMS") },
            { {}, {}, {}, {} } },
        { "10.2.0.1.0", "SCOTT", true, false, { QStringLiteral("_TABLES"), QStringLiteral("_SYNONYMS") },
            { { QStringLiteral("pSchemaName=SCOTT") }, { QStringLiteral("pSchemaName=SCOTT") } } },
        { "9.2.0.1.0", "O'K", false, true, { QStringLiteral("_OBJECTS") }, { {} } },
        { "x", "", false, false, { QStringLiteral("_OBJECTS") }, { {} } },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection &fake = Oracle(c.sVersion);
        m_VendorOp.CreateTableList(fake.Connection(), QString::fromUtf8(c.sSchema), c.bEnumSysTable, c.bEnumView);
        const std::vector<TFakeStatement> statements = CatalogStatements();
        ASSERT_EQ(statements.size(), size_t(c.ssViews.size())) << c.sVersion;
        for (size_t i = 0; i < statements.size(); ++i) {
            EXPECT_TRUE(statements[i].sSql.contains(QLatin1String("from DBA") + c.ssViews[qsizetype(i)]))
                << statements[i].sSql.toStdString();
            EXPECT_EQ(Binds(statements[i]), c.ssBinds[i]) << statements[i].sSql.toStdString();
            // System owners are filtered only when system tables are not wanted, and DBA_OBJECTS
            // has no such condition in either case.
            EXPECT_EQ(statements[i].sSql.contains(QLatin1String("not in ('SYS', 'SYSTEM')")),
                !c.bEnumSysTable && !statements[i].sSql.contains(QLatin1String("_OBJECTS")))
                << statements[i].sSql.toStdString();
        }
    }

    TFakeVendorConnection &fake = Oracle("19.0.0.0.0");
    m_VendorOp.CreateTableList(fake.Connection(), QStringLiteral("SCOTT"), false, false);
    // A table is left out as a dropped one only if its name both begins with BIN$ and ends with
    // ==$0, the form of recycle bin names. Tables that hold a materialized view are left out too,
    // or the same name would be listed twice once views are wanted.
    EXPECT_EQ(CatalogSqls(),
        QStringList({ QStringLiteral(
                          "select TABLE_NAME as OBJECT_NAME, OWNER, 'TABLE' as OBJECT_TYPE, 'VALID' as \"STATUS\", "
                          "TABLESPACE_NAME from DBA_TABLES where (SUBSTR(TABLE_NAME, 1, 4) <> 'BIN$' or "
                          "(SUBSTR(TABLE_NAME, LENGTH(TABLE_NAME) - 3, 4) <> '==$0')) and (OWNER, TABLE_NAME) not in "
                          "(select OWNER, MVIEW_NAME from DBA_MVIEWS) and OWNER = :pSchemaName and (OWNER not in "
                          "('SYS', 'SYSTEM') or (OWNER <> 'SYSTEM' and OWNER <> 'SYSAUX' and TABLESPACE_NAME is not "
                          "null) )"),
            QStringLiteral(
                "select SYNONYM_NAME, OWNER, 'SYNONYM', 'VALID', 'x' as TABLESPACE_NAME from DBA_SYNONYMS "
                "where (SYNONYM_NAME not like '%/%')  and (OWNER <> 'PUBLIC' or SYNONYM_NAME <> 'CROSS') and "
                "OWNER = :pSchemaName and OWNER not in ('SYS', 'SYSTEM')") }));

    TFakeVendorConnection &old = Oracle("9.2.0.1.0");
    m_VendorOp.CreateTableList(old.Connection(), QStringLiteral("O'K"), true, false);
    EXPECT_EQ(CatalogSqls(),
        QStringList { QStringLiteral(
            "select OBJECT_NAME, OWNER, OBJECT_TYPE, \"STATUS\", 'x' as TABLESPACE_NAME from DBA_OBJECTS where "
            "OBJECT_TYPE in ('TABLE', 'SYNONYM') and (OWNER <> 'PUBLIC' or OBJECT_NAME <> 'CROSS') and "
            "((OBJECT_TYPE <> 'SYNONYM') or (OBJECT_NAME not like '%/%' and OBJECT_NAME <> 'CROSS')) and "
            "(SUBSTR(OBJECT_NAME, 1, 4) <> 'BIN$' or (SUBSTR(OBJECT_NAME, LENGTH(OBJECT_NAME) - 3, 4) <> '==$0')) and "
            "OWNER = 'O''K'") });
}

TEST_F(OracleFakeTest, TableRowsGiveKindsAndSystemFlags)
{
    TFakeVendorConnection &fake = Oracle();
    // A table is a system one only if its owner is SYS or SYSTEM and its tablespace is SYSTEM,
    // SYSAUX or null. SCOTT's table in SYSTEM and SYSTEM's table in USERS are therefore not
    // flagged, while T1 is, with its tablespace in lower case. The blanks around TABLE and VALID
    // must not matter.
    fake.Server().AnswerQuery(QStringLiteral("from DBA_TABLES"),
        TextRows({ "OBJECT_NAME", "OWNER", "OBJECT_TYPE", "STATUS", "TABLESPACE_NAME" },
            { { "EMP", "SCOTT", "TABLE", "VALID", "USERS" }, { "Mixed", "SCOTT", "TABLE ", " VALID", "SYSTEM" },
                { "T1", "SYS", "TABLE", "VALID", "system" }, { "T2", "SYSTEM", "TABLE", "VALID", "SYSAUX" },
                { "T3", "SYS", "TABLE", "VALID", QVariant() }, { "T4", "SYSTEM", "TABLE", "VALID", "USERS" } }));
    // The column names differ from statement to statement, so the rows have to be read by
    // position. The x in place of a tablespace keeps SYS.V from being flagged as a system object,
    // which a null would not.
    fake.Server().AnswerQuery(QStringLiteral("from DBA_VIEWS"),
        TextRows({ "VIEW_NAME", "OWNER", "'VIEW'", "'VALID'", "TABLESPACE_NAME" },
            { { "V", "SYS", "VIEW", "VALID", "x" } }));
    fake.Server().AnswerQuery(QStringLiteral("from DBA_MVIEWS where"),
        TextRows({ "MVIEW_NAME", "OWNER", "T", "S", "TABLESPACE_NAME" },
            { { "MV", "SCOTT", "MATERIALIZED VIEW", "VALID", "x" } }));
    fake.Server().AnswerQuery(QStringLiteral("from DBA_SYNONYMS"),
        TextRows(
            { "SYNONYM_NAME", "OWNER", "T", "S", "TABLESPACE_NAME" }, { { "S", "SCOTT", "SYNONYM", "INVALID", "x" } }));
    const auto list = m_VendorOp.CreateTableList(fake.Connection(), QString(), true, true);
    // In the order of the statements: tables, views, materialized views, synonyms. A materialized
    // view does not count as a view.
    const struct
    {
        const char *sFullName;
        bool bView, bMaterialized, bSynonym, bSystem, bValid;
    } expected[] = {
        { "SCOTT.EMP", false, false, false, false, true },
        { "SCOTT.\"Mixed\"", false, false, false, false, true },
        { "SYS.T1", false, false, false, true, true },
        { "SYSTEM.T2", false, false, false, true, true },
        { "SYS.T3", false, false, false, true, true },
        { "SYSTEM.T4", false, false, false, false, true },
        { "SYS.V", true, false, false, false, true },
        { "SCOTT.MV", false, true, false, false, true },
        { "SCOTT.S", false, false, true, false, false },
    };
    ASSERT_EQ(list->Count(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < list->Count(); ++i) {
        const auto &e = expected[i];
        const auto info = list->GetTableInfo(i);
        EXPECT_EQ(list->TableList().Strings(i), QString::fromUtf8(e.sFullName));
        EXPECT_EQ(info->IsView(), e.bView) << e.sFullName;
        EXPECT_EQ(info->IsMaterializedView(), e.bMaterialized) << e.sFullName;
        EXPECT_EQ(info->IsSynonym(), e.bSynonym) << e.sFullName;
        EXPECT_EQ(info->IsSystem(), e.bSystem) << e.sFullName;
        EXPECT_EQ(info->IsValid(), e.bValid) << e.sFullName;
    }
    // The parts are held without the quotes that the full name needs.
    EXPECT_EQ(list->GetTableInfo(1)->TableName, QStringLiteral("Mixed"));
    EXPECT_EQ(list->GetTableInfo(1)->SchemaName, QStringLiteral("SCOTT"));
}

TEST_F(OracleFakeTest, WholeSchemaColumnsInTwoStatements)
{
    TFakeVendorConnection &fake = Oracle();
    // The key rows for all tables come in one result, sorted by table and key position, and are
    // shared out by table name: DEPT gets ID, EMP gets A,B.
    fake.Server().AnswerQuery(QStringLiteral("C.CONSTRAINT_TYPE='P'"),
        TextRows({ "TABLE_NAME", "COLUMN_NAME" }, { { "DEPT", "ID" }, { "EMP", "A" }, { "EMP", "B" } }));
    fake.Server().AnswerQuery(QStringLiteral("select ATC.TABLE_NAME, ATC.COLUMN_NAME"),
        TextRows({ "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "LENGTH", "CHAR_USED", "DATA_LENGTH", "DATA_PRECISION",
                     "DATA_SCALE", "NULLABLE", "DATA_DEFAULT", "DEFAULT_ON_NULL", "VIRTUAL_COLUMN", "COMMENTS" },
            { { "DEPT", "ID", "NUMBER", 22, QVariant(), 22, 4, 0, "N", QVariant(), "NO", "NO", QVariant() },
                { "EMP", "A", "NUMBER", 22, QVariant(), 22, QVariant(), QVariant(), "N", QVariant(), "NO", "NO",
                    QVariant() },
                { "EMP", "B", "VARCHAR2", 10, "B", 10, QVariant(), QVariant(), "N", QVariant(), "NO", "NO", "b" },
                { "Log", "MSG", "CLOB", 4000, QVariant(), 4000, QVariant(), QVariant(), "Y", QVariant(), "NO", "NO",
                    QVariant() } }));
    const TColumnListDictionary lists
        = m_VendorOp.CreateSchemaColumnListDictionary(Conn(), QStringLiteral("SCOTT"), false, false);
    const std::vector<TFakeStatement> statements = CatalogStatements();
    // Two statements cover the whole schema, keys first and then columns, instead of two or more
    // per table.
    ASSERT_EQ(statements.size(), 2U);
    EXPECT_TRUE(statements[0].sSql.startsWith(QLatin1String("select\r\n  C.TABLE_NAME \r\n  , CC.COLUMN_NAME \r\n")));
    EXPECT_TRUE(statements[0].sSql.endsWith(QLatin1String("order by\r\n  C.TABLE_NAME\r\n  , CC.POSITION\r\n")));
    EXPECT_TRUE(statements[1].sSql.endsWith(QLatin1String(
        "where ATC.OWNER = :pSchemaName and ATC.HIDDEN_COLUMN = 'NO' order by ATC.TABLE_NAME, ATC.COLUMN_ID")));
    for (const TFakeStatement &statement : statements)
        EXPECT_EQ(Binds(statement), QStringList { QStringLiteral("pSchemaName=SCOTT") });

    // One list per table, stored under the full name, in which Log needs quotes for its mixed
    // case.
    ASSERT_EQ(lists.size(), 3);
    EXPECT_EQ(lists.value(QStringLiteral("SCOTT.DEPT"))->PrimaryKeys(), QStringLiteral("ID"));
    const auto emp = lists.value(QStringLiteral("SCOTT.EMP"));
    EXPECT_EQ(emp->PrimaryKeys(), QStringLiteral("A,B"));
    ASSERT_EQ(emp->Count(), 2);
    EXPECT_EQ(emp->GetColumnInfo(1)->DataType(), QStringLiteral("VARCHAR2(10)"));
    EXPECT_TRUE(emp->WithComment());
    const auto log = lists.value(QStringLiteral("SCOTT.\"Log\""));
    // A missing entry gives a null pointer, so stop before it is used. Log has no row among the
    // keys and so has an empty key text.
    ASSERT_TRUE(log);
    EXPECT_EQ(log->PrimaryKeys(), QString());

    TFakeVendorConnection &old = Oracle("10.2.0.1.0");
    // A failure of the column statement must reach the caller and not end as an empty dictionary.
    // The statement is recorded even though it fails, so its text for 10.2 can be checked:
    // DBA_TAB_COLUMNS and no HIDDEN_COLUMN condition.
    old.Server().FailOn(QStringLiteral("select ATC.TABLE_NAME"), QStringLiteral("ORA-00942"));
    EXPECT_THROW(m_VendorOp.CreateSchemaColumnListDictionary(old.Connection(), QStringLiteral("SCOTT"), true, true),
        std::exception);
    EXPECT_TRUE(CatalogSqls().last().contains(QLatin1String(
        "DBA_TAB_COLUMNS ATC left join DBA_COL_COMMENTS ACC on ACC.OWNER = ATC.OWNER AND ACC.TABLE_NAME = "
        "ATC.TABLE_NAME AND ACC.COLUMN_NAME = ATC.COLUMN_NAME where ATC.OWNER = :pSchemaName order by "
        "ATC.TABLE_NAME, ATC.COLUMN_ID")));
}
