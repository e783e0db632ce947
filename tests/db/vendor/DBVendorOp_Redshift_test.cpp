/*
 * Pins how the Redshift vendor operations tell their server from plain PostgreSQL, write literals
 * and read catalogs. A fake connection supplies the provider type, properties, canned failures and
 * a record of the SQL sent, so no real server is involved. Properties and failures are set before
 * the call under test, and the recorded SQL and log lines are compared afterwards. The last test
 * makes the views statements fail and expects the inherited PostgreSQL ones to follow.
 */
#include "FakeVendorConnection.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_Redshift.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

TEST(RedshiftRecognitionTest, ClaimsOnlyWhatAnswersAsRedshift)
{
    TDBVendorOp_Redshift op;
    struct TCase
    {
        const char *sDefinition;
        const char *sProvider;
        const char *sDBMSName;
        bool bSearchPath;
        bool bClaimed;
        QStringList ssSqls;
    };
    // A claimed ODBC connection sends both statements in this order. When the first fails, the
    // encoding statement must not follow, as the fourth case shows.
    const QStringList ssProbe { "show search_path", "set CLIENT_ENCODING to 'UTF8'" };
    for (const TCase &c :
        {
            TCase { "__ConnectionType=Internal;ProviderName=Fake", "Redshift", "", false, true, {} },
            TCase { "__ConnectionType=Internal;ProviderName=Fake", "PostgreSQL", "PostgreSQL", true, false, {} },
            TCase { "__ConnectionType=ODBC;DataSource=x", "", "Amazon redshift", true, true, ssProbe },
            TCase { "__ConnectionType=ODBC;DataSource=x", "", "Amazon Redshift", false, false, { "show search_path" } },
            TCase { "__ConnectionType=ODBC;DataSource=x", "", "PostgreSQL", true, false, {} },
        }) {
        // The connection is left unopened here so that the properties and the failure are in place
        // when Connect() runs.
        TFakeVendorConnection fake(&op, QLatin1String(c.sDefinition), false);
        fake.Server().ProviderType = iptPostgreSQL;
        fake.Server().Properties.insert(QStringLiteral("Provider"), QLatin1String(c.sProvider));
        fake.Server().Properties.insert(QStringLiteral("DBMS Name"), QLatin1String(c.sDBMSName));
        if (!c.bSearchPath)
            fake.Server().FailOn(QStringLiteral("show search_path"), QStringLiteral("unknown"));
        fake.Connection().Connect();
        const std::string sCase = std::string(c.sDefinition) + " / " + c.sDBMSName;
        EXPECT_EQ(op.ValidateDriver(fake.Connection()), c.bClaimed) << sCase;
        EXPECT_EQ(fake.Server().Sqls(), c.ssSqls) << sCase;
        EXPECT_EQ(fake.LogLines().contains(QStringLiteral("DB : PostgreSQL (Redshift)")), c.bClaimed) << sCase;
    }
}

TEST(RedshiftTextTest, LiteralsAndVersion)
{
    TDBVendorOp_Redshift op;
    EXPECT_FALSE(op.BackSlashEscape());
    // The input is a\b'c. Both the backslash and the quote come out doubled, although
    // BackSlashEscape() answers false.
    EXPECT_EQ(op.QuoteSqlString(QStringLiteral("a\\b'c")), QStringLiteral("'a\\\\b''c'"));
    EXPECT_EQ(op.BinaryToExpression(QByteArray::fromHex("01ab")), QStringLiteral("from_hex('01AB')"));
    TFakeVendorConnection fake(&op);
    EXPECT_EQ(op.GetRDBMSMajorVersionNo(fake.Connection()), 8);
}

TEST(RedshiftFallbackTest, FailedViewsStatementsFallBackToThePostgreSQLCatalog)
{
    TDBVendorOp_Redshift op;
    // The first member is both the text that triggers the failure and the mark of the views
    // statement, so its spaces and tab must match the generated SQL exactly.
    const std::pair<const char *, std::function<void(TKqExConnection &)>> cases[] = {
        { "information_schema.tables",
            [&op](TKqExConnection &c) {
                op.CreateTableList(c, QStringLiteral("public"), true, true);
            } },
        { "information_schema.referential_constraints",
            [&op](TKqExConnection &c) {
                op.CreateFkList(c, QString(), QStringLiteral("public.t"));
            } },
        { "where  \tTC.TABLE_SCHEMA=",
            [&op](TKqExConnection &c) {
                op.CreateConstraintList(c, QStringLiteral("public.t"));
            } },
    };
    for (const auto &[sViews, call] : cases) {
        TFakeVendorConnection fake(&op);
        fake.Server().ProviderType = iptPostgreSQL;
        fake.Server().FailOn(QLatin1String(sViews), QStringLiteral("permission denied"));
        EXPECT_NO_THROW(call(fake.Connection())) << sViews;
        const QStringList sqls = fake.Server().Sqls();
        // Guards first() and last() below, which need a non-empty list; two statements mean that a
        // second one followed the failure.
        ASSERT_GE(sqls.size(), 2) << sViews;
        EXPECT_TRUE(sqls.first().contains(QLatin1String(sViews)));
        // The PostgreSQL operations asked their own statements.
        EXPECT_FALSE(sqls.last().contains(QLatin1String(sViews))) << sViews;
    }
}
