/*
 * Checks the parts of the SQL Server operations that need little or no answer from a server:
 * recognising the product, feature flags, quoting, literals, finding TOP, the current schema and
 * IDENTITY_INSERT. The pure text functions are called directly on m_VendorOp. The others get a
 * TFakeVendorConnection, whose recorded statements, provider calls and log lines show what was
 * asked and, as important, what was not.
 */
#include "FakeVendorConnection.h"
#include "core/DateTimeUtils.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class SqlServerTest : public ::testing::Test
{
protected:
    TDBVendorOp_SQLServer m_VendorOp;
};

// A connection of the given definition to a fake server; the fake answers
// the product name and the kind of built-in provider.
struct TSqlServerCase
{
    // The definition and ProviderType are set apart from each other so that they can disagree.
    // bAsksDbmsName tells whether ValidateDriver() has to go as far as asking for the product
    // name.
    const char *pszDefinition;
    TInternalDBProviderType ProviderType;
    const char *pszDbmsName;
    bool bAccepted;
    bool bAsksDbmsName;
};

} // namespace

TEST_F(SqlServerTest, RecognisesTheProductByProviderKindProviderNameOrProductName)
{
    // An internal connection is judged by its provider kind alone: the second case is refused
    // although its provider and product name would both fit. SQLOLEDB.1 and SQLNCLI are accepted
    // without a question, while SQLNCLI11 falls through to the product name. That name is compared
    // without regard to case or to the blank in "SQL Server", but as a whole, so neither "SQL
    // Server" nor the Compact name passes.
    const TSqlServerCase cases[] = {
        { "__ConnectionType=Internal;ProviderName=SQL Server", iptSQLServer, "", true, false },
        { "__ConnectionType=Internal;ProviderName=SQL Server;Provider=SQLOLEDB", iptSQLServerCompact,
            "Microsoft SQL Server", false, false },
        { "__ConnectionType=ADO;Provider=SQLOLEDB.1", iptUnknown, "", true, false },
        { "__ConnectionType=ADO;Provider=SQLNCLI", iptUnknown, "", true, false },
        { "__ConnectionType=ADO;Provider=SQLNCLI11", iptUnknown, "Oracle", false, true },
        { "__ConnectionType=ODBC;DSN=x", iptUnknown, "Microsoft SQL Server", true, true },
        { "__ConnectionType=ODBC;DSN=x", iptUnknown, "microsoft sqlserver", true, true },
        { "__ConnectionType=ODBC;DSN=x", iptUnknown, "SQL Server", false, true },
        { "__ConnectionType=ODBC;DSN=x", iptUnknown, "Microsoft SQL Server Compact", false, true },
    };
    for (const TSqlServerCase &c : cases) {
        // A new fake for each case keeps the provider calls and log lines of one case out of the
        // checks of the next.
        TFakeVendorConnection fake(nullptr, QString::fromUtf8(c.pszDefinition));
        fake.Server().ProviderType = c.ProviderType;
        fake.Server().Properties.insert(QStringLiteral("DBMS Name"), QString::fromUtf8(c.pszDbmsName));
        const QString sCase = QString::fromUtf8(c.pszDefinition) + u' ' + QString::fromUtf8(c.pszDbmsName);
        EXPECT_EQ(m_VendorOp.ValidateDriver(fake.Connection()), c.bAccepted) << sCase.toStdString();
        EXPECT_EQ(!fake.Server().ProviderCalls.filter(QStringLiteral("DBMS Name")).isEmpty(), c.bAsksDbmsName)
            << sCase.toStdString();
        EXPECT_EQ(fake.LogLines().contains(QStringLiteral("DB : Microsoft SQL Server")), c.bAccepted)
            << sCase.toStdString();
        EXPECT_TRUE(fake.Server().Sqls().isEmpty());
    }
}

TEST_F(SqlServerTest, AnswersItsFeatureTable)
{
    TFakeVendorConnection fake(&m_VendorOp);
    // The array is indexed by the enum value itself, so dbfSchema has to be 0 and
    // dbfSchemaColumnListDictionary 10. A value added between them needs its entry here, or the
    // loop reads past the end.
    const bool expected[] = { true, false, true, true, true, false, false, true, false, true, true };
    for (int i = dbfSchema; i <= dbfSchemaColumnListDictionary; ++i)
        EXPECT_EQ(m_VendorOp.IsSupport(fake.Connection(), TDBOpFunctionId(i)), expected[i]) << i;
    EXPECT_EQ(m_VendorOp.ShowControlPanel(fake.Connection(), nullptr), nullptr);
}

TEST_F(SqlServerTest, QuotesWithBracketsAndSplitsThemOff)
{
    // With false as the last argument only a name that needs it is quoted, so dbo stays bare while
    // A]B becomes [A]]B], its closing bracket doubled. True quotes both parts. An empty schema
    // leaves no dot behind.
    EXPECT_EQ(m_VendorOp.SafedFullObjectName(
                  QStringLiteral("dbo"), QStringLiteral("A]B"), QStringLiteral("["), QStringLiteral("]"), false),
        QStringLiteral("dbo.[A]]B]"));
    EXPECT_EQ(m_VendorOp.SafedFullObjectName(
                  QStringLiteral("dbo"), QStringLiteral("Orders"), QStringLiteral("["), QStringLiteral("]"), true),
        QStringLiteral("[dbo].[Orders]"));
    EXPECT_EQ(m_VendorOp.SafedFullObjectName(
                  QStringLiteral("dbo"), QStringLiteral("Orders"), QStringLiteral("["), QStringLiteral("]"), false),
        QStringLiteral("dbo.Orders"));
    EXPECT_EQ(m_VendorOp.SafedFullObjectName(
                  QString(), QStringLiteral("Order Details"), QStringLiteral("["), QStringLiteral("]"), false),
        QStringLiteral("[Order Details]"));

    TFakeVendorConnection fake(&m_VendorOp);
    QString sSchema;
    QString sTable;
    fake.Connection().SepalateFullObjectName(QStringLiteral("[dbo].[A]]B]"), sSchema, sTable);
    EXPECT_EQ(sSchema, QStringLiteral("dbo"));
    EXPECT_EQ(sTable, QStringLiteral("A]B"));
}

TEST_F(SqlServerTest, WritesConvertAndHexadecimalLiterals)
{
    const TDateTime value = EncodeDateTime(2024, 3, 15, 13, 45, 30, 123);
    EXPECT_EQ(m_VendorOp.DateToExpression(value), QStringLiteral("convert(Date,'20240315',112)"));
    // Style 14 puts a colon before the milliseconds and style 21 a dot, so the text and the style
    // number have to change together.
    EXPECT_EQ(m_VendorOp.TimeToExpression(value), QStringLiteral("convert(Time,'13:45:30:123',14)"));
    EXPECT_EQ(m_VendorOp.DateTimeToExpression(value), QStringLiteral("convert(DateTime,'2024-03-15 13:45:30.123',21)"));
    EXPECT_EQ(m_VendorOp.BinaryToExpression(QByteArray::fromHex("0aff")), QStringLiteral("0x0AFF"));
    EXPECT_EQ(m_VendorOp.BinaryToExpression(QByteArray()), QStringLiteral("0x"));
}

TEST_F(SqlServerTest, FindsOnlyATopLevelTop)
{
    // A top counts only as a keyword of the outermost query. In a subquery, a string, a bracketed
    // name, a comment or inside a longer word such as stop it must not.
    const struct
    {
        const char *pszSql;
        bool bLimited;
    } cases[] = {
        { "select top 10 * from t", true },
        { "SELECT TOP (5) a FROM t", true },
        { "select * from (select top 1 a from t) x", false },
        { "select 'top 1' from t", false },
        { "select [top] from t", false },
        { "select a -- top\nfrom t", false },
        { "select stop from t", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(m_VendorOp.IsRowLimitQuery(QString::fromUtf8(c.pszSql)), c.bLimited) << c.pszSql;
}

TEST_F(SqlServerTest, AsksTheCurrentSchemaFromVersion9On)
{
    TFakeVendorConnection fake(&m_VendorOp);
    fake.Server().sRDBMSVersion = QStringLiteral("8.00.2039");
    EXPECT_EQ(m_VendorOp.GetCurrentSchema(fake.Connection()), QStringLiteral("dbo"));
    EXPECT_TRUE(fake.Server().Sqls().isEmpty());

    // The major version has to be compared as a number: as text, "15" would sort before "9" and
    // the query would be skipped.
    fake.Server().sRDBMSVersion = QStringLiteral("15.0.2000");
    fake.Server().AnswerQuery(QStringLiteral("SCHEMA_NAME()"),
        TCannedResult().Column(QStringLiteral("SchemaName")).Row({ QStringLiteral("sales") }), true);
    EXPECT_EQ(m_VendorOp.GetCurrentSchema(fake.Connection()), QStringLiteral("sales"));
    EXPECT_EQ(fake.Server().Sqls(), QStringList({ "select SCHEMA_NAME() as SchemaName" }));

    fake.Server().FailOn(QStringLiteral("SCHEMA_NAME()"), QStringLiteral("permission denied"));
    EXPECT_EQ(m_VendorOp.GetCurrentSchema(fake.Connection()), QStringLiteral("dbo"));
    EXPECT_THROW(m_VendorOp.SetCurrentSchema(fake.Connection(), QStringLiteral("x")), std::exception);
}

TEST_F(SqlServerTest, SwitchesIdentityInsertOnlyForATableWithAnIdentityColumn)
{
    TFakeVendorConnection fake(&m_VendorOp);
    TFakeVendorServer &server = fake.Server();
    const QString sCount = QStringLiteral("select count(*) from sys.columns");
    server.AnswerQuery(sCount, TCannedResult().Column(QStringLiteral("n")).Row({ QStringLiteral("0") }), true);
    EXPECT_FALSE(m_VendorOp.SetIdentityInsert(fake.Connection(), QStringLiteral("[dbo].[Plain]"), true));
    ASSERT_EQ(server.Sqls().size(), 1);
    EXPECT_TRUE(server.Sqls()[0].endsWith(QLatin1String("s.name = 'dbo' and t.name = 'Plain'")));

    // Without clearing, the count sent for Plain would shift the indexes below. The two calls that
    // follow send two statements each, first the count and then the switch.
    server.ClearStatements();
    server.AnswerQuery(sCount, TCannedResult().Column(QStringLiteral("n")).Row({ QStringLiteral("1") }));
    EXPECT_TRUE(m_VendorOp.SetIdentityInsert(fake.Connection(), QStringLiteral("[dbo].[Orders]"), true));
    EXPECT_TRUE(m_VendorOp.SetIdentityInsert(fake.Connection(), QStringLiteral("O'Brien"), false));
    const QStringList ssSqls = server.Sqls();
    ASSERT_EQ(ssSqls.size(), 4);
    EXPECT_EQ(ssSqls[1], QStringLiteral("set IDENTITY_INSERT [dbo].[Orders] on"));
    // With no schema in the name the server's current one is used. The apostrophe is doubled in
    // this string literal, but stays single inside the brackets of the set statement.
    EXPECT_TRUE(ssSqls[2].endsWith(QLatin1String("s.name = SCHEMA_NAME() and t.name = 'O''Brien'")));
    EXPECT_EQ(ssSqls[3], QStringLiteral("set IDENTITY_INSERT [O'Brien] off"));
}
