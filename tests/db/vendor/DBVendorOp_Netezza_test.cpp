/*
 * Checks the Netezza vendor operation against a fake connection: which product names it accepts,
 * the exact catalog statements it sends, and what it makes of the rows that come back. Server()
 * builds a new fake connection and has to run before Conn(), Fake() or LastSql(); the tests then
 * register answers or failures by a piece of statement text, call m_VendorOp and compare the
 * recorded SQL. Where the catalog has nothing to give, they expect an empty list or a call to the
 * driver, which the fake records in ProviderCalls.
 */
#include "FakeVendorConnection.h"
#include "MySqlVendorFixture.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/TriggerList.h"
#include "db/vendor/DBVendorOp_Netezza.h"
#include "settings/KqOption.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every call to Server() replaces the fake connection, so references taken from the old one are
// dead and its statements, answers and failures are gone. The connection is given a pointer to
// m_VendorOp, which is declared first and so destroyed last.
class NetezzaVendorTest : public ::testing::Test
{
protected:
    // A connection whose current schema (and only schema) is sSchema.
    TFakeVendorConnection &Server(const char *sSchema = "sales")
    {
        m_Fake = std::make_unique<TFakeVendorConnection>(&m_VendorOp);
        // With an empty name no answer is registered, which leaves the connection without a
        // current schema. The text also occurs in the schema list statement, so one answer serves
        // both queries.
        if (*sSchema)
            Fake().AnswerQuery(QStringLiteral("CURRENT_SCHEMA"), TextRows({ "TABLE_SCHEMA" }, { { sSchema } }));
        return *m_Fake;
    }
    TKqExConnection &Conn() { return m_Fake->Connection(); }
    TFakeVendorServer &Fake() { return m_Fake->Server(); }
    QString LastSql() const { return m_Fake->Server().Sqls().last(); }

    TDBVendorOp_Netezza m_VendorOp;
    std::unique_ptr<TFakeVendorConnection> m_Fake;
};

// Walks the tree depth first and puts two blanks before the text for each level, so nesting and
// order can be compared as plain lines.
QStringList TreeLines(const TExplainTree &Tree)
{
    QStringList lines;
    std::function<void(const TExplainNode &)> walk = [&](const TExplainNode &Node) {
        lines << QString(Node.Level() * 2, u' ') + Node.Text();
        for (const auto &child : Node.Children())
            walk(*child);
    };
    for (const auto &root : Tree.Roots())
        walk(*root);
    return lines;
}

} // namespace

TEST_F(NetezzaVendorTest, RecognitionFeaturesAndSession)
{
    for (const char *sName : { "NETEZZA", "IBM Netezza SQL" }) {
        TFakeVendorConnection fake;
        fake.Server().sRDBMSName = QLatin1String(sName);
        // Creating the connection may send statements; clearing them first makes the empty list
        // below show that recognition itself sends none.
        fake.Server().ClearStatements();
        EXPECT_TRUE(m_VendorOp.ValidateDriver(fake.Connection())) << sName;
        EXPECT_TRUE(fake.Server().Sqls().isEmpty());
        EXPECT_TRUE(fake.LogLines().contains(QStringLiteral("DB : IBM PureData System for Analytics (Netezza)")));
    }
    {
        TFakeVendorConnection fake;
        fake.Server().sRDBMSName = QStringLiteral("PostgreSQL");
        EXPECT_FALSE(m_VendorOp.ValidateDriver(fake.Connection()));
    }

    Server();
    // Indexed by the feature id itself, so a change to the enumerators between dbfSchema and
    // dbfSchemaColumnListDictionary calls for a matching change here.
    const bool expected[] = { true, true, true, false, true, false, false, false, true, false, false };
    for (int i = dbfSchema; i <= dbfSchemaColumnListDictionary; ++i)
        EXPECT_EQ(m_VendorOp.IsSupport(Conn(), TDBOpFunctionId(i)), expected[i]) << i;
    EXPECT_EQ(m_VendorOp.CaseIdentifier(), ciLower);

    EXPECT_EQ(m_VendorOp.GetCurrentSchema(Conn()), QStringLiteral("sales"));
    EXPECT_EQ(LastSql(), QStringLiteral("select CURRENT_SCHEMA"));
    m_VendorOp.SetCurrentSchema(Conn(), QStringLiteral("s"));
    EXPECT_EQ(LastSql(), QStringLiteral("set schema  \"s\""));
    // The quote inside the name is doubled, so everything after it stays part of one identifier
    // and cannot start a second statement.
    m_VendorOp.SetCurrentSchema(Conn(), QStringLiteral("a\"; drop table t; --"));
    EXPECT_EQ(LastSql(), QStringLiteral("set schema  \"a\"\"; drop table t; --\""));

    EXPECT_EQ(m_VendorOp.CreateOmittedSchemaList(Conn()), QStringList { "sales" });
    Server("");
    // Without a current schema the list holds one empty string and is not itself empty.
    // IsOmittableSchema must still refuse an empty name, although it equals that entry.
    EXPECT_EQ(m_VendorOp.CreateOmittedSchemaList(Conn()), QStringList { QString() });
    EXPECT_FALSE(m_VendorOp.IsOmittableSchema(Conn(), QString()));

    // The lists the product has no catalog for are empty, without a statement.
    Fake().ClearStatements();
    EXPECT_EQ(m_VendorOp.GetTablePrimaryKey(Conn(), QStringLiteral("t")), QString());
    EXPECT_EQ(m_VendorOp.CreateIndexList(Conn(), QStringLiteral("t"))->Count(), 0);
    EXPECT_EQ(m_VendorOp.CreateProcedureList(Conn(), QString())->Count(), 0);
    EXPECT_EQ(m_VendorOp.CreateProcedureParameterList(Conn(), QStringLiteral("p"), QString())->Count(), 0);
    EXPECT_TRUE(m_VendorOp.CreateProcedureParameterListAll(Conn(), QStringLiteral("p"))->Items().isEmpty());
    EXPECT_EQ(m_VendorOp.CreateFkList(Conn(), QString(), QString())->Count(), 0);
    EXPECT_EQ(m_VendorOp.CreateConstraintList(Conn(), QStringLiteral("t"))->Count(), 0);
    EXPECT_EQ(m_VendorOp.CreateTriggerList(Conn(), QStringLiteral("t"))->Count(), 0);
    EXPECT_TRUE(Fake().Sqls().isEmpty());
    EXPECT_TRUE(Fake().ProviderCalls.isEmpty());
}

TEST_F(NetezzaVendorTest, CatalogStatementsAndColumns)
{
    Server();
    EXPECT_EQ(m_VendorOp.CreateSchemaList(Conn()), QStringList { "sales" });
    // The union adds the current schema even when it holds no tables, and removes the duplicate
    // when it does.
    EXPECT_EQ(LastSql(), QStringLiteral("select distinct TABLE_SCHEM as TABLE_SCHEMA from DIFINITION_SCHEMA._V_ODBC_TABLES1"
                                        " where TABLE_CAT = CURRENT_CATALOG union select CURRENT_SCHEMA"
                                        " order by TABLE_SCHEMA"));

    const QString sTables = QStringLiteral("select TABLE_SCHEM as SCHEMA_NAME, TABLE_NAME, REMARKS as TABLE_COMMENT"
                                           " from DIFINITION_SCHEMA._V_ODBC_TABLES1 where TABLE_CAT = CURRENT_CATALOG");
    Fake().AnswerQuery(QStringLiteral("REMARKS as TABLE_COMMENT"),
        TextRows({ "SCHEMA_NAME", "TABLE_NAME", "TABLE_COMMENT" }, { { "sales", "Orders", "the orders" } }));
    // The key has Orders in quotes because unquoted names are lower case here, and a mixed-case
    // name would otherwise be read as orders. The schema is written into the statement as a
    // literal, so the quote in o'k is doubled.
    EXPECT_EQ(m_VendorOp.CreateTableCommentList(Conn(), QStringLiteral("o'k"))->Get(QStringLiteral("sales.\"Orders\"")),
        QStringLiteral("the orders"));
    EXPECT_EQ(LastSql(), sTables + QLatin1String(" and TABLE_SCHEM='o''k' and REMARKS is not null"
                                                 " order by TABLE_SCHEM, TABLE_NAME"));
    m_VendorOp.CreateTableCommentList(Conn(), QString());
    EXPECT_EQ(LastSql(), sTables + QLatin1String(" and REMARKS is not null order by TABLE_SCHEM, TABLE_NAME"));

    Fake().AnswerQuery(QStringLiteral("REMARKS as COLUMN_COMMENT"),
        TextRows({ "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "COLUMN_COMMENT" }, { { "sales", "t", "id", "key" } }));
    EXPECT_EQ(m_VendorOp.CreateTableColumnComment(Conn(), QStringLiteral("sales.t"))->Get(QStringLiteral("id")),
        QStringLiteral("key"));
    EXPECT_EQ(LastSql(), QStringLiteral("select TABLE_SCHEM as TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, REMARKS as"
                                        " COLUMN_COMMENT from DIFINITION_SCHEMA._V_ODBC_COLUMNS1 where TABLE_CAT ="
                                        " CURRENT_CATALOG and TABLE_SCHEM = 'sales' and TABLE_NAME='t' and REMARKS is"
                                        " not null order by ORDINAL_POSITION"));

    // This text fits the detail statement alone: the comment statement above has blanks around the
    // equals sign and goes on with the REMARKS condition.
    Fake().AnswerQuery(QStringLiteral("TABLE_SCHEM='sales' and TABLE_NAME='t' order by"),
        TextRows({ "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "TYPE_NAME", "COLUMN_SIZE", "DECIMAL_DIGITS", "NULLABLE",
                     "COLUMN_DEF" },
            {
                { "sales", "t", "amount", "NUMERIC", 10, 2, 0, QVariant() },
                { "sales", "t", "name", "VARCHAR", 40, QVariant(), 1, "'a'::\"VARCHAR\"" },
                { "sales", "t", "id", "INTEGER", 10, 0, 1, "nextval('s'::regclass)" },
                { "sales", "t", "code", "nchar", 5, QVariant(), 1, "'x::y'::NCHAR(5)" },
            }));
    const auto columns = m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("sales.t"));
    EXPECT_EQ(LastSql(), QStringLiteral("select TABLE_SCHEM as TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, TYPE_NAME,"
                                        " COLUMN_SIZE, DECIMAL_DIGITS, NULLABLE, COLUMN_DEF from"
                                        " DIFINITION_SCHEMA._V_ODBC_COLUMNS1 where TABLE_CAT = CURRENT_CATALOG and"
                                        " TABLE_SCHEM='sales' and TABLE_NAME='t' order by ORDINAL_POSITION"));
    // A size is kept only for types that take one, so INTEGER with 10 in the catalog gives 0 and
    // scale -1. A cast at the end of a default is cut off: 'x::y'::NCHAR(5) leaves 'x::y', as the
    // inner colons belong to the literal, while the cast inside nextval('s'::regclass) stays.
    const struct
    {
        const char *sType;
        int nSize, nScale;
        bool bNotNull;
        const char *sDefault;
    } expected[] = {
        { "NUMERIC(10,2)", 10, 2, true, "" },
        { "VARCHAR(40)", 40, -1, false, "'a'" },
        { "INTEGER", 0, -1, false, "nextval('s'::regclass)" },
        { "nchar(5)", 5, -1, false, "'x::y'" },
    };
    ASSERT_EQ(columns->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto column = columns->GetColumnInfo(i);
        EXPECT_EQ(column->DataType(), QLatin1String(expected[i].sType));
        EXPECT_EQ(column->nSize(), expected[i].nSize) << i;
        EXPECT_EQ(column->nScale(), expected[i].nScale) << i;
        EXPECT_EQ(column->IsNotNull(), expected[i].bNotNull) << i;
        EXPECT_EQ(column->DefalutValue(), QLatin1String(expected[i].sDefault)) << i;
    }

    // No catalog rows, or a catalog that cannot be read: the driver's list.
    Fake().ProviderCalls.clear();
    // No answer fits this table, so the catalog gives no rows; the next call meets a failing
    // catalog. Both must reach the driver with the name as typed.
    m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("sales.unknown"));
    Fake().FailOn(QStringLiteral("_V_ODBC_COLUMNS1"), QStringLiteral("denied"));
    m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("sales.t"));
    EXPECT_EQ(Fake().ProviderCalls.filter(QStringLiteral("CreateTableColumnDetailList")),
        (QStringList { "CreateTableColumnDetailList(sales.unknown)", "CreateTableColumnDetailList(sales.t)" }));
}

TEST_F(NetezzaVendorTest, TableNamesCompletedByProbing)
{
    // Names are tried in the current schema as typed, then in lower case, then in upper case with
    // quotes, and the first probe that works gives the result. In the second case the first two
    // fail, so sales."ORDERS" is returned. If all fail, the typed text comes back unchanged; a
    // name that already has a schema is not probed.
    const struct
    {
        const char *sTyped;
        std::initializer_list<const char *> Failing;
        const char *sResult;
        QStringList Probes;
    } cases[] = {
        { "Orders", { "sales.\"Orders\"" }, "sales.orders", { "sales.\"Orders\"", "sales.orders" } },
        { "Orders", { "sales.\"Orders\"", "sales.orders " }, "sales.\"ORDERS\"",
            { "sales.\"Orders\"", "sales.orders", "sales.\"ORDERS\"" } },
        { "Orders", { "from sales" }, "Orders", { "sales.\"Orders\"", "sales.orders", "sales.\"ORDERS\"" } },
        { "orders", {}, "sales.orders", { "sales.orders" } },
        { "Sales.Orders", {}, "Sales.Orders", {} },
    };
    for (const auto &c : cases) {
        Server();
        for (const char *sPart : c.Failing)
            Fake().FailOn(QLatin1String(sPart), QStringLiteral("no such table"));
        // Fetches the schema before the statements are cleared, so that its query is not left
        // among the recorded ones.
        Conn().GetCurrentSchema();
        Fake().ClearStatements();
        EXPECT_EQ(m_VendorOp.NormalizeTableName(Conn(), QLatin1String(c.sTyped)), QLatin1String(c.sResult)) << c.sTyped;
        QStringList expected;
        // The condition 0=1 lets the server check the name without returning rows.
        for (const QString &sName : c.Probes)
            expected << QLatin1String("select * from ") + sName + QLatin1String(" where 0=1");
        EXPECT_EQ(Fake().Sqls().filter(QStringLiteral(" where 0=1")), expected) << c.sTyped;
    }
}

TEST_F(NetezzaVendorTest, RowLimitsAndVerbosePlan)
{
    EXPECT_EQ(m_VendorOp.ToRowLimitQuery(QStringLiteral("select * from t"), 100), QStringLiteral("select * from t limit 100"));
    // A closing line comment must not swallow the limit.
    EXPECT_EQ(m_VendorOp.ToRowLimitQuery(QStringLiteral("select * from t -- all"), 5),
        QStringLiteral("select * from t -- all\r\n limit 5"));
    const struct
    {
        const char *sSql;
        bool bLimited;
    } limits[] = {
        { "select * from t limit 10", true },
        { "SELECT * FROM t LIMIT 1", true },
        { "select * from (select * from t limit 1) x", false },
        { "select 'limit 1' from t", false },
        { "select * from t", false },
    };
    for (const auto &c : limits)
        EXPECT_EQ(m_VendorOp.IsRowLimitQuery(QLatin1String(c.sSql)), c.bLimited) << c.sSql;

    Server();
    // A global option, put back right after the call. The check in between is an EXPECT, because a
    // failing ASSERT would leave the function before the option is restored.
    const TSqlParameterMode nMode = GlobalOption().SqlParameterMode;
    GlobalOption().SqlParameterMode = spmNone;
    // The indentation of each row gives its depth below the added heading. B and D both have two
    // blanks and become children of A, C with four goes under B, and the empty row is dropped.
    Fake().AnswerQuery(QStringLiteral("explain verbose"),
        TextRows({ "QUERY PLAN" }, { { "A:" }, { "  B" }, { "" }, { "    C Sequential Scan" }, { "  D" } }));
    TExplainTree tree;
    TExplainInfo info;
    EXPECT_TRUE(m_VendorOp.GetExplain(Conn(), QStringLiteral("select * from t"), tree, info));
    GlobalOption().SqlParameterMode = nMode;
    EXPECT_EQ(LastSql(), QStringLiteral("explain verbose select * from t"));
    EXPECT_EQ(TreeLines(tree),
        (QStringList { "Explain verbose :", "  A:", "    B", "      C Sequential Scan", "    D" }));
    EXPECT_EQ(info.MarkTokens(), QStringList { "Sequential Scan" });
}
