/*
 * Checks two questions a connection answers from the text of a statement alone: does it limit its
 * own row count, and is it a plain all-column select from one table. Both tests walk a list of
 * statements and never connect.
 */
#include "ConnectionTestSupport.h"

namespace {

// A product whose own row-limit form is LIMIT.
class TLimitVendorOp : public TDBVendorOp
{
public:
    // Matches lower case with a blank on both sides, so "LIMIT 5" would not count.
    bool IsRowLimitQuery(const QString &sSql) override { return sSql.contains(QLatin1String(" limit ")); }
};

} // namespace

TEST(QueryChecksTest, RowLimitQuery)
{
    const struct
    {
        const char *sSql;
        bool bLimited;
    } cases[] = {
        { "select * from t fetch first 5 rows only", true },
        { "SELECT * FROM t FETCH NEXT 1 ROW /* c */ ONLY", true },
        { "select rows from t", false },
        { "select 'rows only' from t", false },
        { "select * from (select * from t fetch first 1 rows only) x", false },
        { "select * from t limit 5", false },
    };
    // With no vendor operations set, FETCH FIRST/NEXT at the outer level counts but "limit 5" does
    // not; the same text turns true once the vendor is set below.
    TKqExConnection conn;
    for (const auto &c : cases)
        EXPECT_EQ(conn.IsRowLimitQuery(QString::fromUtf8(c.sSql)), c.bLimited) << c.sSql;
    TLimitVendorOp vendor;
    conn.SetVendorOp(&vendor);
    EXPECT_TRUE(conn.IsRowLimitQuery(QStringLiteral("select * from t limit 5")));
}

TEST(QueryChecksTest, UpdatableQuery)
{
    // GROUP BY inside a subquery of WHERE is accepted, while the same clause at the outer level is
    // refused.
    const struct
    {
        const char *sSql;
        bool bUpdatable;
    } cases[] = {
        { "SELECT * FROM t WHERE id IN (SELECT id FROM u GROUP BY id)", true },
        { "SELECT DISTINCT * FROM t ORDER BY a", true },
        { "select t.* from s.t where name = 'a, b (c)'", true },
        { "SELECT TOP 10 * FROM t", true },
        { "/* x */ SELECT * FROM t -- trailing", true },
        { "SELECT e.* FROM e, d", false },
        { "SELECT * FROM e JOIN d ON e.id = d.id", false },
        { "SELECT * FROM (SELECT * FROM t) x", false },
        { "SELECT TOP x * FROM t", false },
        { "SELECT a FROM t", false },
        { "SELECT * FROM t UNION SELECT * FROM u", false },
        { "SELECT * FROM t WHERE a = 1 GROUP BY a", false },
        { "UPDATE t SET a = 1", false },
        { "", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKqExConnection::IsUpdatableQuery(QString::fromUtf8(c.sSql)), c.bUpdatable) << c.sSql;
}
