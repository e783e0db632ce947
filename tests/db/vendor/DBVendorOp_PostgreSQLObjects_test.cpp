/*
 * Checks how the PostgreSQL vendor operations turn server text into objects: type names into field
 * types, a routine's CREATE statement into a parameter list, and EXPLAIN output into a tree. The
 * tests that need a server register canned answers under a fragment of the SQL, call the vendor
 * operation, then compare both the result and the statements the fake server recorded. The plan
 * tests also change a global parameter option, so they run on a fixture that restores it.
 */
#include "PostgreSQLFake.h"
#include "core/VelqError.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/SPParamList.h"
#include "settings/KqOption.h"
#include "sql/ParamManager.h"

namespace {

// Flattens the tree in item order with two spaces per level, so one list comparison checks order,
// nesting and text together. A level 2 node starts with four spaces.
QStringList ExplainLines(const TExplainTree &Tree)
{
    QStringList ss;
    for (qsizetype i = 0; i < Tree.Count(); ++i) {
        const TExplainNode *node = Tree.GetItem(i);
        ss << QString(node->Level() * 2, u' ') + node->Text();
    }
    return ss;
}

// "name type direction" per parameter.
QStringList ParamTexts(const TSPParamList &List)
{
    // Indexed by the numeric value of the direction, so the order must match the enum: 1 is "in",
    // 4 is "return". A new direction needs its own entry here.
    static const char *const kDirections[] = { "unknown", "in", "out", "inout", "return" };
    QStringList ss;
    for (qsizetype i = 0; i < List.Count(); ++i) {
        const auto param = List.GetParamInfo(i);
        ss << param->FieldName() + u' ' + param->FieldTypeName() + u' '
                + QLatin1String(kDirections[param->Direction()]);
    }
    return ss;
}

// Plans on the fake server; the parameter option is put back afterwards.
class PgPlanTest : public PostgreSQLFakeTest
{
protected:
    ~PgPlanTest() override { GlobalOption().SqlParameterMode = m_OldMode; }

    // Initialised while the fixture is constructed, before the test body changes the option, so it
    // holds the value the destructor has to put back.
    TSqlParameterMode m_OldMode = GlobalOption().SqlParameterMode;
};

} // namespace

TEST(PostgreSQLTypeNames, MapToFieldTypes)
{
    // Case, array brackets and a space before the brackets do not matter, and an array maps to its
    // element type. The short name timestamptz is known, but the spelled-out form is not.
    const struct
    {
        const char *sName;
        TFieldType Type;
    } kCases[] = {
        { "Character Varying", ftString },
        { "integer[]", ftInteger },
        { "int8 [ ]", ftLargeint },
        { "jsonb", ftString },
        { "bytea", ftBytes },
        { "numeric", ftBCD },
        { "smallserial", ftSmallint },
        { "timestamptz", ftDateTime },
        { "timetz", ftTime },
        { "double precision", ftFloat },
        { "setof", ftUnknown },
        { "timestamp with time zone", ftUnknown },
    };
    for (const auto &c : kCases)
        EXPECT_EQ(TDBVendorOp_PostgreSQL::PgTypeNameToFieldType(QLatin1String(c.sName)), c.Type) << c.sName;
    // PostgreSQL's catalog codes are lower case, so an upper-case C names no rule and gives an
    // empty string.
    EXPECT_EQ(TDBVendorOp_PostgreSQL::PgFkRuleName(QStringLiteral("a")), QString());
    EXPECT_EQ(TDBVendorOp_PostgreSQL::PgFkRuleName(QStringLiteral("n")), QStringLiteral("SET NULL"));
    EXPECT_EQ(TDBVendorOp_PostgreSQL::PgFkRuleName(QStringLiteral("C")), QString());
}

TEST_F(PostgreSQLFakeTest, ParametersComeFromTheRoutineDefinition)
{
    // The result comes first, and unnamed parameters are numbered p1, p2. Type texts are
    // shortened: "SETOF integer" gives setof and "character varying" gives character, but "double
    // precision" stays whole. Commas inside quoted names or default literals do not split
    // parameters, returns_at is not taken for the RETURNS clause, and the parentheses in "f(x)" do
    // not open the parameter list.
    const struct
    {
        const char *sDefinition;
        QStringList Expected;
    } kCases[] = {
        { "CREATE OR REPLACE FUNCTION s.f(integer, text)\n RETURNS SETOF integer\n LANGUAGE sql\nAS $$ select 1 $$",
            { "Result setof return", "p1 integer in", "p2 text in" } },
        { "CREATE OR REPLACE FUNCTION s.f(VARIADIC v integer[], INOUT c character varying, OUT \"Odd, name\" "
          "double precision)\n RETURNS record",
            { "Result record return", "v integer in", "c character inout", "\"Odd, name\" double precision out" } },
        { "CREATE OR REPLACE FUNCTION s.f(returns_at timestamp with time zone DEFAULT '1, 2'::text, b numeric)\n"
          " RETURNS TABLE(x integer)",
            { "Result table return", "returns_at timestamp in", "b numeric in" } },
        { "CREATE OR REPLACE FUNCTION s.\"f(x)\"(x integer)\n RETURNS bigint",
            { "Result bigint return", "x integer in" } },
        // A procedure has no result.
        { "CREATE OR REPLACE PROCEDURE s.p()\n LANGUAGE plpgsql\nAS $procedure$ begin end $procedure$", {} },
        { "CREATE OR REPLACE PROCEDURE s.p(INOUT b integer)\n LANGUAGE plpgsql\nAS $$ begin end $$",
            { "b integer inout" } },
    };
    for (const auto &c : kCases) {
        Server().AnswerQuery(QStringLiteral("pg_get_functiondef"),
            TCannedResult()
                .Column(QStringLiteral("prosrc"))
                .Column(QStringLiteral("isagg"))
                .Row({ QString::fromUtf8(c.sDefinition), QStringLiteral("f") }),
            true);
        // The name passed is s.f in every case, even for procedures, so the differences in the
        // list come from the definition text alone.
        const auto list = m_VendorOp.CreateProcedureParameterList(Conn(), QStringLiteral("s.f"), QStringLiteral("7"));
        EXPECT_EQ(ParamTexts(*list), c.Expected) << c.sDefinition;
        EXPECT_EQ(list->OverloadId(), QStringLiteral("7"));
    }
    // The qualified name is split at the dot, and schema, name and overload id are bound in that
    // order. The size assertion guards the indexing.
    const TFakeStatement statement = Server().Statements().back();
    ASSERT_EQ(statement.Params.size(), 3U);
    EXPECT_EQ(statement.Params[0].Value, QStringLiteral("s"));
    EXPECT_EQ(statement.Params[1].Value, QStringLiteral("f"));
    EXPECT_EQ(statement.Params[2].Value, QStringLiteral("7"));
}

TEST_F(PgPlanTest, ExplainBuildsTheTreeFromTheIndentation)
{
    // Must precede GetExplain: under spmCollon an undefined :n would be refused before the canned
    // plan was reached, as the next test shows.
    GlobalOption().SqlParameterMode = spmNone;
    // An arrow starts a node, and a line without one is joined to the node above it. Depth is not
    // a fixed division of the indentation: the arrows at 2 spaces become level 1 and the one at 8
    // spaces becomes level 2.
    Server().AnswerQuery(QStringLiteral("explain "),
        TCannedResult()
            .Column(QStringLiteral("QUERY PLAN"))
            .Row({ QStringLiteral("Hash Join  (cost=1.09..2.19 rows=4 width=8)") })
            .Row({ QStringLiteral("  Hash Cond: (a.x = b.x)") })
            .Row({ QStringLiteral("  ->  Seq Scan on a  (cost=0.00..1.04 rows=4 width=4)") })
            .Row({ QStringLiteral("  ->  Hash  (cost=1.04..1.04 rows=4 width=4)") })
            .Row({ QStringLiteral("        ->  Seq Scan on b  (cost=0.00..1.04 rows=4 width=4)") })
            .Row({ QStringLiteral("              Filter: (y > :n)") }));
    TExplainTree tree;
    TExplainInfo info;
    EXPECT_TRUE(
        m_VendorOp.GetExplain(Conn(), QStringLiteral("select * from a join b using (x) where y > :n"), tree, info));
    EXPECT_EQ(ExplainLines(tree),
        QStringList({ QStringLiteral("Hash Join  (cost=1.09..2.19 rows=4 width=8)  Hash Cond: (a.x = b.x)"),
            QStringLiteral("  Seq Scan on a  (cost=0.00..1.04 rows=4 width=4)"),
            QStringLiteral("  Hash  (cost=1.04..1.04 rows=4 width=4)"),
            QStringLiteral("    Seq Scan on b  (cost=0.00..1.04 rows=4 width=4)  Filter: (y > :n)") }));
    // Two nodes are sequential scans, but the token is listed once.
    EXPECT_EQ(info.MarkTokens(), QStringList({ QStringLiteral("Seq Scan") }));
    // With parameters off the markers go to the server as written.
    EXPECT_EQ(Server().Sqls().back(), QStringLiteral("explain select * from a join b using (x) where y > :n"));
    EXPECT_TRUE(Server().Statements().back().Params.empty());
}

TEST_F(PgPlanTest, ExplainRejectsAnUndefinedParameterBeforeSending)
{
    GlobalOption().SqlParameterMode = spmCollon;
    // Both calls isolate the test: no parameter left from elsewhere can define "missing", and only
    // statements sent from here on count below.
    GetParamManager().Clear();
    Server().ClearStatements();
    TExplainTree tree;
    TExplainInfo info;
    try {
        m_VendorOp.GetExplain(Conn(), QStringLiteral("select * from t where id = :missing"), tree, info);
        // FAIL returns from the test, so it is reached only if GetExplain did not throw.
        FAIL() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("パラメータ missing が定義されていません。"));
    }
    EXPECT_TRUE(Server().Sqls().isEmpty());
    EXPECT_EQ(tree.Count(), 0);
}
