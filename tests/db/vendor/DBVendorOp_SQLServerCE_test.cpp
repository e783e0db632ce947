/*
 * Exercises the vendor operations of SQL Server Compact, Sybase ASE and Informix, and then the
 * default list that chooses among products. Each test prepares a fake server with properties,
 * canned answers or failures, calls the operation, and compares the result with the SQL and log
 * lines that were recorded. The Compact tests share two helpers that build rows of the
 * __sysObjects table, from which tables, columns and indexes are derived. The final test lets
 * Connect() do the choosing, so it depends on the order in which the installed list tries its
 * candidates.
 */
#include "FakeVendorConnection.h"
#include "MySqlVendorFixture.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOpList.h"
#include "db/vendor/DBVendorOp_DB2_AS400.h"
#include "db/vendor/DBVendorOp_Informix.h"
#include "db/vendor/DBVendorOp_Netezza.h"
#include "db/vendor/DBVendorOp_SQLServerCE.h"
#include "db/vendor/DBVendorOp_Sybase.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// A __sysObjects row: kind, owner, name, then for columns the type code,
// length, precision, scale and whether it is nullable.
QVariantList ObjectRow(int nKind, const char *sOwner, const char *sName, int nCode = 0, int nLength = 0,
    int nPrecision = 0, int nScale = 0, bool bNullable = true)
{
    // Positions 0 to 18 mirror the column order of the object table. Slots not assigned below stay
    // null QVariants, so a reader of another position gets no value.
    QVariantList row(19);
    row[0] = nKind;
    row[1] = QString::fromUtf8(sOwner);
    row[2] = QString::fromUtf8(sName);
    row[13] = nCode;
    row[14] = nLength;
    row[15] = nPrecision;
    row[16] = nScale;
    row[18] = bNullable;
    return row;
}

// Builds a result whose columns are named c0, c1 and so on, so readers have to go by position and
// not by name. A smaller nColumns imitates an object table that lacks the type columns.
TCannedResult Objects(std::initializer_list<QVariantList> Rows, int nColumns = 19)
{
    TCannedResult result;
    for (int i = 0; i < nColumns; ++i)
        result.Column(QStringLiteral("c%1").arg(i), i == 0 || (i >= 13 && i <= 16) ? ftInteger
                : i == 18                                                      ? ftBoolean
                                                                               : ftString);
    // The row is copied because elements of an initializer_list are const. The resize cuts or pads
    // it to the column count, which lets callers pass short rows such as { 4, "Orders", "Name" }.
    for (QVariantList row : Rows) {
        row.resize(nColumns);
        result.Row(row);
    }
    return result;
}

} // namespace

TEST(SqlServerCompactTest, RecognitionAndFixedAnswers)
{
    TDBVendorOp_SQLServerCE op;
    // The provider type alone is enough, even with an empty DBMS name. Without it the name
    // decides: plain "Microsoft SQL Server" is refused, and so is "SQL Server Compact" without the
    // leading "Microsoft".
    const struct
    {
        TInternalDBProviderType Type;
        const char *sDbmsName;
        bool bClaimed;
    } cases[] = {
        { iptSQLServerCompact, "", true },
        { iptUnknown, "Microsoft SQL Server Compact Edition", true },
        { iptUnknown, "Microsoft SQL Server", false },
        { iptUnknown, "SQL Server Compact", false },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection fake;
        fake.Server().ProviderType = c.Type;
        fake.Server().Properties.insert(QStringLiteral("DBMS Name"), QLatin1String(c.sDbmsName));
        // Drops whatever was recorded so far, so that the emptiness check below speaks for
        // ValidateDriver alone.
        fake.Server().ClearStatements();
        EXPECT_EQ(op.ValidateDriver(fake.Connection()), c.bClaimed) << c.sDbmsName;
        EXPECT_TRUE(fake.Server().Sqls().isEmpty());
        EXPECT_EQ(fake.LogLines().contains(QStringLiteral("DB : Microsoft SQL Server Compact Edition")), c.bClaimed);
    }

    TFakeVendorConnection fake(&op);
    // Walks the function ids by their numeric order. An id added after
    // dbfSchemaColumnListDictionary would fall outside this loop.
    for (int i = dbfSchema; i <= dbfSchemaColumnListDictionary; ++i)
        EXPECT_FALSE(op.IsSupport(fake.Connection(), TDBOpFunctionId(i))) << i;
    EXPECT_TRUE(op.CreateSchemaList(fake.Connection()).isEmpty());
    EXPECT_EQ(op.GetSource(fake.Connection(), QStringLiteral("Orders"), QStringLiteral("TABLE"), QString()), QString());
    EXPECT_EQ(op.GetTablePrimaryKey(fake.Connection(), QStringLiteral("Orders")), QString());
    // The schema list, the source and the primary key are all answered without asking the server.
    EXPECT_TRUE(fake.Server().Sqls().isEmpty());
    EXPECT_EQ(fake.Connection().SafedFullObjectName(QString(), QStringLiteral("Order Details")),
        QStringLiteral("[Order Details]"));
}

TEST(SqlServerCompactTest, TablesColumnsAndIndexesFromTheObjectTable)
{
    // Lengths arrive in bytes. The Unicode types show half of that, so 20 gives nchar(10) and 200
    // gives nvarchar(100), while varbinary keeps its 16. Numeric ignores the length and uses
    // precision and scale. Codes without a mapping, here 2 and 99, give "(unknown)" instead of
    // failing.
    const struct
    {
        int nCode, nLength, nPrecision, nScale;
        const char *sType;
    } types[] = {
        { 0, 1, 0, 0, "tinyint" },
        { 3, 4, 0, 0, "integer" },
        { 7, 20, 0, 0, "nchar(10)" },
        { 8, 200, 0, 0, "nvarchar(100)" },
        { 11, 16, 0, 0, "varbinary(16)" },
        { 19, 0, 18, 2, "numeric(18, 2)" },
        { 20, 8, 0, 0, "rowversion" },
        { 2, 0, 0, 0, "(unknown)" },
        { 99, 0, 0, 0, "(unknown)" },
    };
    for (const auto &c : types)
        EXPECT_EQ(TDBVendorOp_SQLServerCE::TypeText(c.nCode, c.nLength, c.nPrecision, c.nScale), QLatin1String(c.sType));

    TDBVendorOp_SQLServerCE op;
    TFakeVendorConnection fake(&op);
    // One answer serves the three list calls, so each call must pick its own rows by kind: 1 for
    // tables, 4 for columns, 2 for indexes and 8 for primary keys. The mix includes names starting
    // with __sys in two spellings, owners that differ in case or entirely, and a key row,
    // PK_Other, that has no index row of its own.
    fake.Server().AnswerQuery(QStringLiteral("__sysObjects"),
        Objects({
            ObjectRow(1, "", "Orders"),
            ObjectRow(1, "", "__sysObjects"),
            ObjectRow(1, "", "__SYSTables"),
            ObjectRow(1, "", "Order Details"),
            ObjectRow(4, "Orders", "Name", 8, 200, 0, 0, true),
            ObjectRow(4, "orders", "Other", 3),
            ObjectRow(4, "Orders", "Amount", 19, 0, 18, 2, false),
            ObjectRow(4, "Order Details", "Qty", 1, 2, 0, 0, false),
            ObjectRow(2, "Orders", "IX_Name"),
            ObjectRow(8, "Orders", "PK_Other"),
            ObjectRow(2, "Orders", "PK_Orders"),
            ObjectRow(2, "Other", "IX_Elsewhere"),
            ObjectRow(8, "Orders", "PK_Orders"),
            ObjectRow(2, "Orders", "__sysIX"),
        }));

    // The schema argument leaves no trace in the statement, which has no where clause; the
    // selection happens on the rows after they are read.
    const auto tables = op.CreateTableList(fake.Connection(), QStringLiteral("ignored"), false, false);
    EXPECT_EQ(fake.Server().Sqls().last(), QStringLiteral("select * from __sysObjects"));
    ASSERT_EQ(tables->Count(), 2);
    // The order is that of the rows, as sorting by name would put "Order Details" first. The two
    // system tables are gone, whichever case their prefix has.
    EXPECT_EQ(tables->TableList().Keys(), (QStringList { "Orders", "Order Details" }));
    EXPECT_EQ(tables->GetTableInfo(1)->SchemaName, QString());

    const auto columns = op.CreateTableColumnDetailList(fake.Connection(), QStringLiteral("Orders"));
    ASSERT_EQ(columns->Count(), 2);
    EXPECT_EQ(columns->GetColumnInfo(0)->DataType(), QStringLiteral("nvarchar(100)"));
    // The last value of the row says nullable, so the flag is inverted here: true for Name gives
    // IsNotNull() false, and false for Amount gives true.
    EXPECT_FALSE(columns->GetColumnInfo(0)->IsNotNull());
    EXPECT_EQ(columns->GetColumnInfo(1)->DataType(), QStringLiteral("numeric(18, 2)"));
    EXPECT_TRUE(columns->GetColumnInfo(1)->IsNotNull());
    // Stays empty even though the object table holds a kind 8 row for Orders.
    EXPECT_EQ(columns->PrimaryKeys(), QString());
    // The owner is compared case-sensitively; a quoted name is unquoted first.
    EXPECT_EQ(op.CreateTableColumnDetailList(fake.Connection(), QStringLiteral("ORDERS"))->Count(), 0);
    EXPECT_EQ(op.CreateTableColumnDetailList(fake.Connection(), QStringLiteral("[Order Details]"))->Count(), 1);

    const auto indexes = op.CreateIndexList(fake.Connection(), QStringLiteral("Orders"));
    // Of the rows owned by Orders, IX_Name and PK_Orders remain. PK_Other has only a kind 8 row,
    // which creates no index by itself, and __sysIX is dropped as a system name.
    ASSERT_EQ(indexes->Count(), 2);
    EXPECT_EQ(indexes->GetIndexInfo(0)->IndexName(), QStringLiteral("IX_Name"));
    EXPECT_FALSE(indexes->GetIndexInfo(0)->IsPrimaryKey());
    EXPECT_EQ(indexes->GetIndexInfo(1)->IndexName(), QStringLiteral("PK_Orders"));
    // The kind 8 row for PK_Orders comes after its kind 2 row, so the primary key mark must not
    // depend on having met the key row first.
    EXPECT_TRUE(indexes->GetIndexInfo(1)->IsPrimaryKey());
}

TEST(SqlServerCompactTest, ShortOrFailingObjectTableRaises)
{
    TDBVendorOp_SQLServerCE op;
    TFakeVendorConnection fake(&op);
    // Three columns end before the type code at position 13. The single row is of kind 4, which is
    // why the table list below succeeds but is empty.
    fake.Server().AnswerQuery(QStringLiteral("__sysObjects"), Objects({ { 4, "Orders", "Name" } }, 3));
    // Tables need only the first three columns; columns need the type ones.
    EXPECT_EQ(op.CreateTableList(fake.Connection(), QString(), false, false)->Count(), 0);
    EXPECT_THROW(op.CreateTableColumnDetailList(fake.Connection(), QStringLiteral("Orders")), EVelqError);
    // The failure has to win over the canned answer for the same text; otherwise the table list
    // would return empty again, as it did above, and not raise.
    fake.Server().FailOn(QStringLiteral("__sysObjects"), QStringLiteral("file locked"));
    EXPECT_THROW(op.CreateIndexList(fake.Connection(), QStringLiteral("Orders")), EVelqError);
    EXPECT_THROW(op.CreateTableList(fake.Connection(), QString(), false, false), EVelqError);
}

TEST(SybaseVendorTest, RecognitionSchemaAndRowLimits)
{
    TDBVendorOp_Sybase op;
    // For ADO the provider name decides, and it is compared with its case: "ASEOLEDB.1" passes,
    // "aseoledb" does not. For ODBC the DBMS name decides, where "SQL Server" and "sqlserver" pass
    // but the Microsoft and Anywhere names must be left to others.
    const struct
    {
        const char *sDefinition;
        const char *sDbmsName;
        bool bClaimed;
    } cases[] = {
        { "__ConnectionType=ADO;Provider=ASEOLEDB.1", "", true },
        { "__ConnectionType=ADO;Provider=aseoledb", "", false },
        { "__ConnectionType=ODBC;DSN=x", "SQL Server", true },
        { "__ConnectionType=ODBC;DSN=x", "sqlserver", true },
        { "__ConnectionType=ODBC;DSN=x", "Microsoft SQL Server", false },
        { "__ConnectionType=ODBC;DSN=x", "Adaptive Server Anywhere", false },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection fake(nullptr, QLatin1String(c.sDefinition));
        fake.Server().Properties.insert(QStringLiteral("DBMS Name"), QLatin1String(c.sDbmsName));
        EXPECT_EQ(op.ValidateDriver(fake.Connection()), c.bClaimed) << c.sDefinition << c.sDbmsName;
        EXPECT_EQ(fake.LogLines().contains(QStringLiteral("DB : Sybase ASE")), c.bClaimed);
    }

    // The schema is asked for over ODBC on version 15.7. Version 8.0 and the internal connection
    // answer "dbo" with no statement at all, whereas a failed query also gives "dbo" but leaves
    // one statement behind. The count tells those two paths apart.
    const struct
    {
        const char *sDefinition;
        const char *sVersion;
        bool bFails;
        const char *sSchema;
        int nStatements;
    } schemas[] = {
        { "__ConnectionType=ODBC;DSN=x", "15.7", false, "app", 1 },
        { "__ConnectionType=ODBC;DSN=x", "15.7", true, "dbo", 1 },
        { "__ConnectionType=ODBC;DSN=x", "8.0", false, "dbo", 0 },
        { "__ConnectionType=Internal;ProviderName=Fake", "15.7", false, "dbo", 0 },
    };
    for (const auto &c : schemas) {
        TFakeVendorConnection fake(&op, QLatin1String(c.sDefinition));
        fake.Server().sRDBMSVersion = QLatin1String(c.sVersion);
        // The answer "app" is offered in each case, so a result of "dbo" shows that it was not
        // used.
        fake.Server().AnswerQuery(QStringLiteral("SCHEMA_NAME()"), TextRows({ "SchemaName" }, { { "app" } }));
        if (c.bFails)
            fake.Server().FailOn(QStringLiteral("SCHEMA_NAME()"), QStringLiteral("no function"));
        // Discards statements recorded while the connection was set up, which would otherwise
        // distort the count.
        fake.Server().ClearStatements();
        EXPECT_EQ(op.GetCurrentSchema(fake.Connection()), QLatin1String(c.sSchema)) << c.sDefinition << c.sVersion;
        EXPECT_EQ(fake.Server().Sqls().size(), c.nStatements) << c.sDefinition << c.sVersion;
    }

    TFakeVendorConnection fake(&op);
    for (int i = dbfSchema; i <= dbfSchemaColumnListDictionary; ++i)
        EXPECT_EQ(op.IsSupport(fake.Connection(), TDBOpFunctionId(i)), i == dbfSchema) << i;
    // Only a TOP that belongs to the outermost select counts as a limit. The word inside a
    // subquery, a string literal or a bracketed name must not, or an unlimited query would be
    // taken for a limited one.
    const struct
    {
        const char *sSql;
        bool bLimited;
    } limits[] = {
        { "select top 10 * from t", true },
        { "SELECT TOP 1 a FROM t", true },
        { "select * from (select top 1 * from t) x", false },
        { "select 'top 1' from t", false },
        { "select [top] from t", false },
    };
    for (const auto &c : limits)
        EXPECT_EQ(op.IsRowLimitQuery(QLatin1String(c.sSql)), c.bLimited) << c.sSql;
    EXPECT_EQ(fake.Connection().SafedFullObjectName(QStringLiteral("dbo"), QStringLiteral("a b")),
        QStringLiteral("[dbo].[a b]"));
}

TEST(InformixVendorTest, RecognitionAndLowerCaseNames)
{
    TDBVendorOp_Informix op;
    EXPECT_EQ(op.CaseIdentifier(), ciLower);
    // Schema and object name are treated differently. "Sales" keeps its capital and is therefore
    // quoted, while "Orders" is lowered to orders and then needs no quotes.
    EXPECT_EQ(op.SafedFullObjectName(QStringLiteral("Sales"), QStringLiteral("Orders"), QStringLiteral("\""),
                  QStringLiteral("\""), true),
        QStringLiteral("\"Sales\".orders"));
    // The space forces quotes, yet the name is still lowered inside them. An empty schema adds no
    // leading dot.
    EXPECT_EQ(op.SafedFullObjectName(QString(), QStringLiteral("ORDER ITEMS"), QStringLiteral("\""), QStringLiteral("\""),
                  true),
        QStringLiteral("\"order items\""));
    // Recognition ignores case and accepts text around the product name. The third name is the
    // counterexample, which must neither be claimed nor logged.
    for (const char *sName : { "IBM Informix Dynamic Server", "informix", "Oracle" }) {
        TFakeVendorConnection fake(nullptr, QStringLiteral("__ConnectionType=ODBC;DSN=x"));
        fake.Server().Properties.insert(QStringLiteral("DBMS Name"), QLatin1String(sName));
        const bool bInformix = QLatin1String(sName) != QLatin1String("Oracle");
        EXPECT_EQ(op.ValidateDriver(fake.Connection()), bInformix) << sName;
        EXPECT_EQ(fake.LogLines().contains(QStringLiteral("DB : Informix")), bInformix);
    }
}

TEST(VendorOpListTest, DefaultListPicksTheseProducts)
{
    const auto list = TDBVendorOpList::CreateDefault();
    // Installed before any connection below is opened, because Connect() is where the operation
    // gets picked.
    list->Install();
    // Each case carries the exact SQL spent on the choice. The QSYS2 probe appears twice: when it
    // fails, the search goes on and reaches Informix, and when it succeeds on a Db2 provider, the
    // AS/400 operations are chosen. Netezza is found by the server's RDBMS name with the DBMS name
    // empty.
    const struct
    {
        const char *sDefinition;
        TInternalDBProviderType Type;
        const char *sDbmsName;
        const char *sRDBMSName;
        bool bProbeFails;
        // Held as a reference because std::type_info cannot be copied.
        const std::type_info &Chosen;
        const char *sLogLine;
        QStringList Sqls;
    } cases[] = {
        { "__ConnectionType=Internal;ProviderName=Fake", iptSQLServerCompact, "", "FakeDB", false,
            typeid(TDBVendorOp_SQLServerCE), "DB : Microsoft SQL Server Compact Edition", {} },
        { "__ConnectionType=ODBC;DSN=x", iptUnknown, "Microsoft SQL Server Compact", "FakeDB", false,
            typeid(TDBVendorOp_SQLServerCE), "DB : Microsoft SQL Server Compact Edition", {} },
        { "__ConnectionType=ODBC;DSN=x", iptUnknown, "IBM Informix Dynamic Server", "FakeDB", true,
            typeid(TDBVendorOp_Informix), "DB : Informix", { "select count(*) from QSYS2.SYSTABLES" } },
        { "__ConnectionType=ADO;Provider=ASEOLEDB", iptUnknown, "", "FakeDB", false, typeid(TDBVendorOp_Sybase),
            "DB : Sybase ASE", {} },
        { "__ConnectionType=ODBC;DSN=x", iptUnknown, "", "Netezza", false, typeid(TDBVendorOp_Netezza),
            "DB : IBM PureData System for Analytics (Netezza)", {} },
        { "__ConnectionType=Internal;ProviderName=Fake", iptDB2, "", "FakeDB", false, typeid(TDBVendorOp_DB2_AS400),
            "DB : IBM Db2/400", { "select count(*) from QSYS2.SYSTABLES" } },
    };
    for (const auto &c : cases) {
        // No operation is passed and the connection stays closed, so the installed list makes the
        // choice once the properties are set.
        TFakeVendorConnection fake(nullptr, QLatin1String(c.sDefinition), false);
        fake.Server().ProviderType = c.Type;
        fake.Server().Properties.insert(QStringLiteral("DBMS Name"), QLatin1String(c.sDbmsName));
        fake.Server().sRDBMSName = QLatin1String(c.sRDBMSName);
        if (c.bProbeFails)
            fake.Server().FailOn(QStringLiteral("QSYS2"), QStringLiteral("no such table"));
        fake.Connection().Connect();
        // The next line dereferences the pointer inside typeid to get the dynamic type, so a null
        // has to stop the test here.
        ASSERT_NE(fake.Connection().VendorOp(), nullptr);
        EXPECT_EQ(typeid(*fake.Connection().VendorOp()), c.Chosen) << c.sLogLine;
        EXPECT_EQ(fake.Server().Sqls(), c.Sqls) << c.sLogLine;
        // Comparing the filtered list as a whole also proves that no rejected candidate left a "DB
        // : " line of its own.
        EXPECT_EQ(fake.LogLines().filter(QStringLiteral("DB : ")), QStringList { QLatin1String(c.sLogLine) });
    }
}
