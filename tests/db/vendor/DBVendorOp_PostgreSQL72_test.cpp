/*
 * Tests the PostgreSQL 7.2 operations without a server, feeding canned results and failures
 * through a fake connection. The fixture ties one operations object to one fake, and a test
 * prepares the answers before making the call that consumes them. Covered are driver recognition,
 * turning plan text into a tree, merging catalog details into probed columns, and two helpers that
 * work on text alone.
 */
#include "FakeVendorConnection.h"
#include "db/connection/ColumnList.h"
#include "db/connection/ExplainTree.h"
#include "db/vendor/DBVendorOp_PostgreSQL72.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class PostgreSQL72FakeTest : public ::testing::Test
{
protected:
    // Declared before m_Fake, which is given its address: members are built in this order and
    // destroyed in reverse, so the operations outlive the connection using them.
    TDBVendorOp_PostgreSQL72 m_VendorOp;
    TFakeVendorConnection m_Fake { &m_VendorOp, QStringLiteral("__ConnectionType=ODBC;DataSource=x") };
    TKqExConnection &Conn() { return m_Fake.Connection(); }
    TFakeVendorServer &Server() { return m_Fake.Server(); }
};

} // namespace

TEST_F(PostgreSQL72FakeTest, RecognitionProbesPgTablesOnPostgreSQLDriversOnly)
{
    Server().Properties.insert(QStringLiteral("DBMS Name"), QStringLiteral("MySQL"));
    EXPECT_FALSE(m_VendorOp.ValidateDriver(Conn()));
    // Another product's name ends recognition before the pg_tables probe is sent.
    EXPECT_TRUE(Server().Sqls().isEmpty());

    Server().Properties.insert(QStringLiteral("DBMS Name"), QStringLiteral("PostgreSQL"));
    // The failure applies to one statement only, so the first validation is refused and the
    // second, on the same connection, succeeds.
    Server().FailOn(QStringLiteral("from pg_tables"), QStringLiteral("no such table"), true);
    EXPECT_FALSE(m_VendorOp.ValidateDriver(Conn()));
    EXPECT_TRUE(m_VendorOp.ValidateDriver(Conn()));
    EXPECT_EQ(Server().Sqls().last(), QStringLiteral("select tablename from pg_tables where 0=1"));
    EXPECT_TRUE(m_Fake.LogLines().contains(QStringLiteral("DB : PostgreSQL 7.2")));
}

TEST_F(PostgreSQL72FakeTest, PlanLinesBecomeATree)
{
    Server().AnswerQuery(QStringLiteral("explain "),
        TCannedResult()
            .Column(QStringLiteral("QUERY PLAN"))
            .Row({ QStringLiteral("Sort  (cost=1.0..2.0 rows=1 width=4)") })
            .Row({ QStringLiteral("  Sort Key: a") })
            .Row({ QStringLiteral("  ->  Seq Scan on t  (cost=0.0..1.0 rows=1 width=4)") })
            .Row({ QStringLiteral("        Filter: (a > 1)") })
            .Row({ QStringLiteral("        ->  Index Scan on u") })
            .Row({ QStringLiteral("  ->  Hash") }));
    TExplainTree tree;
    TExplainInfo info;
    ASSERT_TRUE(m_VendorOp.GetExplain(Conn(), QStringLiteral("select a from t order by a"), tree, info));
    EXPECT_EQ(Server().Sqls().last(), QStringLiteral("explain select a from t order by a"));
    ASSERT_EQ(tree.Roots().size(), 1u);
    const TExplainNode &root = *tree.TopItem();
    // A line without "->" adds detail to the node above it and is appended after two spaces.
    EXPECT_EQ(root.Text(), QStringLiteral("Sort  (cost=1.0..2.0 rows=1 width=4)  Sort Key: a"));
    // The indentation of the arrow sets the depth: the two arrows at column 2 are children of the
    // root, and the one at column 8 belongs to the Seq Scan. The later "Hash" line therefore steps
    // back up one level.
    ASSERT_EQ(root.Children().size(), 2u);
    const TExplainNode &scan = *root.Children().at(0);
    EXPECT_EQ(scan.Text(), QStringLiteral("Seq Scan on t  (cost=0.0..1.0 rows=1 width=4)  Filter: (a > 1)"));
    ASSERT_EQ(scan.Children().size(), 1u);
    EXPECT_EQ(scan.Children().at(0)->Text(), QStringLiteral("Index Scan on u"));
    EXPECT_EQ(root.Children().at(1)->Text(), QStringLiteral("Hash"));
    // The full table scan is singled out for marking; the index scan is not.
    EXPECT_EQ(info.MarkTokens(), QStringList({ "Seq Scan" }));
}

TEST_F(PostgreSQL72FakeTest, ColumnCatalogFailureKeepsTheProbeColumns)
{
    Server().AnswerQuery(QStringLiteral("select * from t where 0=1"),
        TCannedResult().Column(QStringLiteral("a"), ftInteger).Column(QStringLiteral("b")));
    // More catalog rows than probe columns stop the update without an error.
    Server().AnswerQuery(QStringLiteral("from\r\n  pg_attribute a"),
        TCannedResult()
            .Column(QStringLiteral("typname"))
            .Column(QStringLiteral("atttypmod"))
            .Column(QStringLiteral("attnotnull"))
            .Row({ QStringLiteral("varchar"), -1, QStringLiteral("t") })
            .Row({ QStringLiteral("bpchar"), 7, QStringLiteral("f") })
            .Row({ QStringLiteral("int4"), -1, QStringLiteral("f") }));
    const auto columns = m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("\"t\""));
    // The probe defines which columns exist, so the third catalog row adds nothing, while the
    // first two have already updated their columns.
    ASSERT_EQ(columns->Count(), 2);
    EXPECT_EQ(columns->GetColumnInfo(0)->DataType(), QStringLiteral("varchar"));
    EXPECT_TRUE(columns->GetColumnInfo(0)->IsNotNull());
    // The catalog's modifier for bpchar includes a header of 4, so 7 means a length of 3. A
    // modifier of -1 means that no length was declared, which leaves varchar bare.
    EXPECT_EQ(columns->GetColumnInfo(1)->DataType(), QStringLiteral("bpchar(3)"));
    // The argument was the quoted "t"; in the catalog query its double quotes are gone and it has
    // become a string literal.
    EXPECT_TRUE(Server().Sqls().join(u'\n').contains(QLatin1String("c.relname = 't'")));
}

TEST(PostgreSQL72TextTest, LiteralsAndRowLimits)
{
    TDBVendorOp_PostgreSQL72 op;
    // Both the apostrophe and the backslash are doubled, as this server treats a backslash in a
    // literal as an escape.
    EXPECT_EQ(op.QuoteSqlString(QStringLiteral("O'Brien\\x")), QStringLiteral("'O''Brien\\\\x'"));
    struct TCase
    {
        const char *sSql;
        bool bLimited;
    };
    // Only a limit on the outermost query counts, not the word inside a string or the limit of a
    // subquery.
    for (const TCase &c : { TCase { "select * from t limit 10", true }, TCase { "select 'limit 1' from t", false },
             TCase { "select * from (select * from t limit 1) x", false } })
        EXPECT_EQ(op.IsRowLimitQuery(QLatin1String(c.sSql)), c.bLimited) << c.sSql;
}
