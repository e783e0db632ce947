/*
 * Runs the Db2 vendor operations against a scripted connection instead of a database. A test
 * registers canned rows or failures under a piece of SQL text, calls an operation, then checks
 * both what it returns and the statements the fake server recorded. Wording matters on both sides:
 * a changed catalog query may no longer meet its canned answer. The plan test scripts a whole
 * sequence of queries and also checks which statement comes last.
 */
#include "FakeVendorConnection.h"
#include "MySqlVendorFixture.h"
#include "core/DateTimeUtils.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "db/connection/TriggerList.h"
#include "db/vendor/DBVendorOp_DB2.h"
#include "settings/KqOption.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

class Db2VendorTest : public ::testing::Test
{
protected:
    // Builds a new fake on each call and drops the previous one, so a reference from an earlier
    // call must not be used afterwards. The canned schema is padded with blanks on purpose:
    // GetCurrentSchema() is expected to give APP without them.
    TFakeVendorConnection &Server()
    {
        m_Fake = std::make_unique<TFakeVendorConnection>(&m_VendorOp);
        m_Fake->Server().AnswerQuery(QStringLiteral("current schema"), TextRows({ "S" }, { { "APP   " } }));
        return *m_Fake;
    }
    // Needs a prior Server() call, since m_Fake is null until then, and at least one recorded
    // statement, since last() may not be called on an empty list.
    QString LastSql() const { return m_Fake->Server().Sqls().last(); }

    // Declared before m_Fake, which keeps its address: members are destroyed in reverse order, so
    // the fake goes first.
    TDBVendorOp_DB2 m_VendorOp;
    std::unique_ptr<TFakeVendorConnection> m_Fake;
};

TEST_F(Db2VendorTest, RecognitionFeaturesAndLiterals)
{
    {
        // No vendor operations are handed to this connection; ValidateDriver() is called on the
        // fixture's object directly.
        TFakeVendorConnection fake(nullptr, QStringLiteral("__ConnectionType=Internal;ProviderName=DB2"));
        fake.Server().ProviderType = iptDB2;
        // The native provider type alone does not decide. A probe of a catalog table of Db2 for
        // IBM i has to fail before the connection is accepted, and the next block shows the
        // answered probe leading to a refusal.
        fake.Server().FailOn(QStringLiteral("QSYS2.SYSTABLES"), QStringLiteral("no such table"));
        EXPECT_TRUE(m_VendorOp.ValidateDriver(fake.Connection()));
        EXPECT_TRUE(fake.LogLines().contains(QStringLiteral("DB : IBM Db2")));
    }
    {
        // Db2 for IBM i answers the probe.
        TFakeVendorConnection fake(nullptr, QStringLiteral("__ConnectionType=Internal;ProviderName=DB2"));
        fake.Server().ProviderType = iptDB2;
        EXPECT_FALSE(m_VendorOp.ValidateDriver(fake.Connection()));
    }
    // For ADO the provider name is enough, in either letter case and with or without the version
    // suffix. No probe is sent and no product line is logged on this path.
    for (const char *sDefinition : { "__ConnectionType=ADO;Provider=IBMDADB2.1", "__ConnectionType=ADO;Provider=ibmdadb2" }) {
        TFakeVendorConnection fake(nullptr, QString::fromLatin1(sDefinition));
        EXPECT_TRUE(m_VendorOp.ValidateDriver(fake.Connection())) << sDefinition;
        EXPECT_TRUE(fake.Server().Sqls().isEmpty());
        EXPECT_FALSE(fake.LogLines().contains(QStringLiteral("DB : IBM Db2")));
    }
    {
        TFakeVendorConnection fake(nullptr, QStringLiteral("__ConnectionType=ODBC;DSN=x"));
        // For ODBC the decision comes from the DBMS Name property, where DB2 is followed by a
        // platform suffix.
        fake.Server().Properties.insert(QStringLiteral("DBMS Name"), QStringLiteral("IBM DB2/LINUXX8664"));
        EXPECT_TRUE(m_VendorOp.ValidateDriver(fake.Connection()));
        EXPECT_TRUE(fake.LogLines().contains(QStringLiteral("DB : IBM Db2")));
    }

    TFakeVendorConnection &fake = Server();
    // Indexed by the numeric value of the function id, so entry 0 belongs to id 0 and the loop may
    // not run past the eleven entries. A new id in that range needs its value inserted at the same
    // position.
    const bool expected[] = { true, true, true, true, true, false, false, true, false, true, false };
    for (int i = dbfSchema; i <= dbfSchemaColumnListDictionary; ++i)
        EXPECT_EQ(m_VendorOp.IsSupport(fake.Connection(), TDBOpFunctionId(i)), expected[i]) << i;
    EXPECT_EQ(m_VendorOp.GetCurrentSchema(fake.Connection()), QStringLiteral("APP"));
    // A double quote inside the name is doubled within the quoted identifier, so my"Schema is sent
    // as "my""Schema".
    m_VendorOp.SetCurrentSchema(fake.Connection(), QStringLiteral("my\"Schema"));
    EXPECT_EQ(LastSql(), QStringLiteral("set current schema \"my\"\"Schema\""));

    // Letter case and a comment between the words do not hide the clause. The form with 1 row, a
    // clause closed inside a subquery and the same words in a string literal all give false.
    const struct
    {
        const char *sSql;
        bool bLimited;
    } limits[] = {
        { "select * from t fetch first 10 rows only", true },
        { "SELECT * FROM t FETCH FIRST 10 ROWS /* c */ ONLY", true },
        { "select * from t fetch first 1 row only", false },
        { "select * from (select * from t fetch first 1 rows only) x", false },
        { "select rows from t fetch first 2 rows only", false },
        { "select 'rows only' from t", false },
    };
    for (const auto &c : limits)
        EXPECT_EQ(m_VendorOp.IsRowLimitQuery(QLatin1String(c.sSql)), c.bLimited) << c.sSql;
    // The date part is dropped and the fraction is cut, not rounded: 13:05:09.750 becomes 13:05:09
    // and not 13:05:10.
    EXPECT_EQ(m_VendorOp.TimeToExpression(EncodeDateTime(2024, 1, 1, 13, 5, 9, 750)), QStringLiteral("TIME '13:05:09'"));
    EXPECT_EQ(m_VendorOp.BinaryToExpression(QByteArray::fromHex("0AFF")), QStringLiteral("BX'0AFF'"));
    // Empty data still gives a valid literal with no digits, not NULL or an empty text.
    EXPECT_EQ(m_VendorOp.BinaryToExpression(QByteArray()), QStringLiteral("BX''"));
    // No rows are registered for this look-up, so an unknown index gives an empty table name and
    // no exception.
    EXPECT_EQ(m_VendorOp.IndexToTableName(fake.Connection(), QStringLiteral("APP.NOSUCH")), QString());
}

TEST_F(Db2VendorTest, SchemasTablesAndColumns)
{
    TFakeVendorConnection &fake = Server();
    // Three rows give two schemas: the blanks after the first APP are trimmed, which makes it
    // equal to the third row, and the duplicate is dropped.
    fake.Server().AnswerQuery(QStringLiteral("SYSCAT.PROCEDURES"),
        TextRows({ "TABSCHEMA" }, { { "APP " }, { "DB2INST1" }, { "APP" } }));
    EXPECT_EQ(m_VendorOp.CreateSchemaList(fake.Connection()), (QStringList { "APP", "DB2INST1" }));

    // With both flags false the statement is limited to types T, A and G and gets the extra SYS%
    // exclusion. The quote in o'k is doubled because the schema goes in as a string literal.
    m_VendorOp.CreateTableList(fake.Connection(), QStringLiteral("o'k"), false, false);
    EXPECT_EQ(LastSql(), QStringLiteral("select rtrim(TABNAME), rtrim(TABSCHEMA), TYPE from SYSCAT.TABLES"
                                        " where TYPE in ('T', 'A', 'G') and TABSCHEMA = 'o''k'"
                                        " and TABSCHEMA not like 'SYS%'"));
    // One row for each kind under test: type A must be reported as a synonym and type S as a
    // materialized view. The last row's schema SYSTEMX starts with SYS, and that table must count
    // as a system one.
    fake.Server().AnswerQuery(QStringLiteral("from SYSCAT.TABLES where TYPE"),
        TextRows({ "1", "2", "TYPE" }, { { "T1", "APP", "T" }, { "AL", "APP", "A" }, { "MQ", "SYSTEMX", "S" } }));
    const auto tables = m_VendorOp.CreateTableList(fake.Connection(), QString(), true, true);
    ASSERT_EQ(tables->Count(), 3);
    EXPECT_TRUE(tables->GetTableInfo(1)->IsSynonym());
    EXPECT_TRUE(tables->GetTableInfo(2)->IsMaterializedView());
    EXPECT_TRUE(tables->GetTableInfo(2)->IsSystem());

    // LENGTH and SCALE are used differently by type. DECIMAL shows both, as in DECIMAL(10, 2), and
    // VARCHAR shows the length alone. TIMESTAMP shows neither: its scale 6 is reported as -1,
    // while its length 10 is still kept as the size.
    fake.Server().AnswerQuery(QStringLiteral("SYSCAT.COLUMNS c"),
        TextRows({ "COLNAME", "TYPENAME", "LENGTH", "SCALE", "NULLS", "DEFAULT_VALUE", "COMMENTS" },
            { { "AMOUNT", "DECIMAL", 10, 2, "N", "0", "money" }, { "TS", "TIMESTAMP", 10, 6, "Y", QVariant(), QVariant() },
                { "NAME", "VARCHAR", 40, 0, "Y", QVariant(), QVariant() } }));
    // The key columns arrive as one string with a sign before each name. The signs are stripped
    // and the direction is lost here, so +A-B becomes A,B.
    fake.Server().AnswerQuery(QStringLiteral("UNIQUERULE='P'"),
        TextRows({ "INDNAME", "COLNAMES", "UNIQUERULE" }, { { "PK", "+A-B", "P" } }));
    const auto columns = m_VendorOp.CreateTableColumnDetailList(fake.Connection(), QStringLiteral("app.orders"));
    // Unquoted names are folded to upper case before they are compared with the catalog. value(0)
    // gives an empty string when no such statement was recorded, so the check fails instead of
    // reading past the list.
    EXPECT_TRUE(fake.Server().Sqls().filter(QStringLiteral("SYSCAT.COLUMNS")).value(0).contains(
        QLatin1String("c.TABSCHEMA = 'APP' and c.TABNAME = 'ORDERS'")));
    ASSERT_EQ(columns->Count(), 3);
    EXPECT_EQ(columns->GetColumnInfo(0)->DataType(), QStringLiteral("DECIMAL(10, 2)"));
    EXPECT_EQ(columns->GetColumnInfo(0)->nScale(), 2);
    EXPECT_TRUE(columns->GetColumnInfo(0)->IsNotNull());
    EXPECT_EQ(columns->GetColumnInfo(1)->DataType(), QStringLiteral("TIMESTAMP"));
    EXPECT_EQ(columns->GetColumnInfo(1)->nScale(), -1);
    EXPECT_EQ(columns->GetColumnInfo(1)->nSize(), 10);
    EXPECT_EQ(columns->GetColumnInfo(2)->DataType(), QStringLiteral("VARCHAR(40)"));
    EXPECT_EQ(columns->PrimaryKeys(), QStringLiteral("A,B"));
    EXPECT_TRUE(columns->WithComment());
    // Quoted parts lose their quotes but keep their letter case, in contrast to app.orders above.
    m_VendorOp.CreateTableColumnDetailList(fake.Connection(), QStringLiteral("\"Mixed\".\"Case\""));
    EXPECT_TRUE(fake.Server().Sqls().filter(QStringLiteral("SYSCAT.COLUMNS")).last().contains(
        QLatin1String("c.TABSCHEMA = 'Mixed' and c.TABNAME = 'Case'")));
}

TEST_F(Db2VendorTest, IndexesKeysAndConstraints)
{
    // Each name is preceded by its sort sign, and the flag in the pair means descending: + gives
    // false and - gives true. An empty string gives an empty list.
    EXPECT_EQ(TDBVendorOp_DB2::CutIndexColumnNames(QStringLiteral("+A-B+C")),
        (QList<QPair<QString, bool>> { { "A", false }, { "B", true }, { "C", false } }));
    EXPECT_TRUE(TDBVendorOp_DB2::CutIndexColumnNames(QString()).isEmpty());

    TFakeVendorConnection &fake = Server();
    // The index list is put together from three answers. This one names the unique constraints,
    // which is what sets UQ_C apart from IX_U although both rows carry rule U.
    fake.Server().AnswerQuery(QStringLiteral("TYPE='U'"), TextRows({ "CONSTNAME" }, { { "UQ_C" } }));
    // Index column K stands for an expression, so its text replaces the name: +K-Z is listed as
    // UPPER(NAME),Z desc.
    fake.Server().AnswerQuery(QStringLiteral("SYSCAT.INDEXCOLUSE"),
        TextRows({ "INDNAME", "COLNAME", "TEXT" }, { { "IX_E", "K", "UPPER(NAME)" } }));
    fake.Server().AnswerQuery(QStringLiteral("from SYSCAT.INDEXES where"),
        TextRows({ "INDNAME", "COLNAMES", "UNIQUERULE" },
            { { "UQ_C", "+C", "U" }, { "IX_U", "+D", "U" }, { "IX_E", "+K-Z", "D" }, { "PK", "+A+B", "P" } }));
    const auto indexes = m_VendorOp.CreateIndexList(fake.Connection(), QStringLiteral("APP.T"));
    ASSERT_EQ(indexes->Count(), 4);
    // The primary key is the last row of the answer but the first entry of the list; the other
    // three keep the order of their rows.
    EXPECT_EQ(indexes->GetIndexInfo(0)->IndexName(), QStringLiteral("PK"));
    EXPECT_TRUE(indexes->GetIndexInfo(1)->IsUniqueConstraint());
    EXPECT_TRUE(indexes->GetIndexInfo(2)->IsUnique());
    EXPECT_FALSE(indexes->GetIndexInfo(2)->IsUniqueConstraint());
    EXPECT_EQ(indexes->GetIndexInfo(3)->ColumnNameAndPropertyList(), QStringLiteral("UPPER(NAME),Z desc"));

    // One row per key column. Rows with the same constraint name are merged into one key, and the
    // column names are joined in row order to P1,P2. Rule code 0 is reported as CASCADE, and code
    // 3 as an empty rule.
    fake.Server().AnswerQuery(QStringLiteral("SQLFOREIGNKEYS"),
        TextRows({ "CONSTRAINT_NAME", "FK_SCHEMA_NAME", "FK_TABLE_NAME", "FK_COLUMN_NAME", "PK_SCHEMA_NAME",
                     "PK_TABLE_NAME", "PK_COLUMN_NAME", "DELETE_RULE", "UPDATE_RULE", "POSITION" },
            { { "FK", "APP", "C", "P1", "APP", "P", "ID1", 0, 3, 1 }, { "FK", "APP", "C", "P2", "APP", "P", "ID2", 0, 3, 2 } }));
    // The first name selects the referenced table. The empty second name adds no condition of its
    // own, which is why order by must follow the PK table filter directly.
    const auto keys = m_VendorOp.CreateFkList(fake.Connection(), QStringLiteral("APP.P"), QString());
    EXPECT_TRUE(LastSql().contains(QLatin1String("where F.PKTABLE_SCHEM = 'APP' and F.PKTABLE_NAME = 'P' order by")));
    ASSERT_EQ(keys->Count(), 1);
    EXPECT_EQ(keys->GetFkInfo(0)->FkColumns, QStringLiteral("P1,P2"));
    EXPECT_EQ(keys->GetFkInfo(0)->DeleteRule, QStringLiteral("CASCADE"));
    EXPECT_EQ(keys->GetFkInfo(0)->UpdateRule, QString());

    // Four rows make three constraints: the two PK rows are joined to A,B. The check constraint
    // has no column name and takes its contents from DEFINITION.
    fake.Server().AnswerQuery(QStringLiteral("SYSCAT.KEYCOLUSE"),
        TextRows({ "SCHEMA_NAME", "TABLE_NAME", "CONSTRAINT_NAME", "CONSTRAINT_TYPE", "CONSTRAINT_TYPE_POS", "POSITION",
                     "COLUMN_NAME", "DEFINITION" },
            { { "X", "Y", "PK", "P", 1, 1, "A", "" }, { "X", "Y", "PK", "P", 1, 2, "B", "" },
                { "X", "Y", "UQ", "U", 2, 1, "C", "" }, { "X", "Y", "CK", "C", 3, 0, "", "A > 0" } }));
    const auto constraints = m_VendorOp.CreateConstraintList(fake.Connection(), QStringLiteral("APP.T"));
    ASSERT_EQ(constraints->Count(), 3);
    EXPECT_EQ(constraints->GetConstraintInfo(0)->ConstraintContents, QStringLiteral("A,B"));
    // The rows say schema X, yet APP is expected: the schema is taken from the name that was asked
    // for and not from the answer.
    EXPECT_EQ(constraints->GetConstraintInfo(0)->ConstraintSchemaName, QStringLiteral("APP"));
    EXPECT_EQ(constraints->GetConstraintInfo(2)->ConstraintContents, QStringLiteral("A > 0"));

    // A failing object statement is skipped; the others still list.
    TFakeVendorConnection &other = Server();
    // Server() has just replaced the fake, so the reference named fake is dead from here on. The
    // new one starts without the answers registered above.
    other.Server().FailOn(QStringLiteral("SYSCAT.SEQUENCES"), QStringLiteral("denied"));
    other.Server().AnswerQuery(QStringLiteral("SYSCAT.LIBRARIES"),
        TextRows({ "OBJECT_SCHEMA", "OBJECT_NAME", "OBJECT_TYPE" }, { { "APP", "LIB", "LIBRARIE" } }));
    const auto objects = m_VendorOp.CreateObjectList(other.Connection(), QStringLiteral("APP"));
    ASSERT_EQ(objects->Count(), 1);
    EXPECT_EQ(objects->GetObjectInfo(0)->ObjectTypeName, QStringLiteral("LIBRARIE"));
    // The trigger query being the last statement shows that the listing ran on after the failure
    // and did not stop at the sequences.
    EXPECT_TRUE(LastSql().contains(QLatin1String("from SYSCAT.TRIGGERS where TRIGSCHEMA='APP'")));

    // VIEW_DESC is part of the row but must be missing from the property lines; the other columns
    // become NAME=value in column order.
    other.Server().AnswerQuery(QStringLiteral("from SYSCAT.VIEWS"),
        TextRows({ "VIEWSCHEMA", "VIEWNAME", "VIEW_DESC" }, { { "APP", "V", "x" } }));
    EXPECT_EQ(m_VendorOp.CreateExtendPropertyList(other.Connection(), QStringLiteral("APP.V"), QStringLiteral("VIEW")),
        (QStringList { "VIEWSCHEMA=APP", "VIEWNAME=V" }));
    // Empties the record first, so that the check below proves that a synonym sends no statement
    // at all.
    other.Server().ClearStatements();
    EXPECT_TRUE(m_VendorOp.CreateExtendPropertyList(other.Connection(), QStringLiteral("APP.S"), QStringLiteral("SYNONYM"))
                    .isEmpty());
    EXPECT_TRUE(other.Server().Sqls().isEmpty());
}

TEST_F(Db2VendorTest, SourcesAndTriggers)
{
    TFakeVendorConnection &fake = Server();
    // The trailing blanks test the clean-up of source text: they are removed and a CR LF is added
    // at the end.
    fake.Server().AnswerQuery(QStringLiteral("SYSCAT.FUNCTIONS"), TextRows({ "TEXT" }, { { "RETURN 1   " } }));
    EXPECT_EQ(m_VendorOp.GetSource(fake.Connection(), QStringLiteral("app.f"), QStringLiteral("FUNCTION"), QString()),
        QStringLiteral("RETURN 1\r\n"));
    EXPECT_EQ(LastSql(), QStringLiteral("select BODY as TEXT from SYSCAT.FUNCTIONS where FUNCSCHEMA='APP' and FUNCNAME='F'"));
    m_VendorOp.GetSource(fake.Connection(), QStringLiteral("\"App\".\"View\""), QStringLiteral("VIEW"), QString());
    EXPECT_EQ(LastSql(), QStringLiteral("select TEXT from SYSCAT.VIEWS where VIEWSCHEMA='App' and VIEWNAME='View'"));
    // A sequence has no source text to read, so the result is empty and no query may be sent.
    fake.Server().ClearStatements();
    EXPECT_EQ(m_VendorOp.GetSource(fake.Connection(), QStringLiteral("APP.X"), QStringLiteral("SEQUENCE"), QString()),
        QString());
    EXPECT_TRUE(fake.Server().Sqls().isEmpty());

    // The text is parsed without a connection. The column list after UPDATE OF loses its blanks
    // and becomes A,B, and the WHEN condition is returned without its outer parentheses.
    const TDBVendorOp_DB2::TTriggerTextFacts facts = TDBVendorOp_DB2::ParseTriggerText(
        QStringLiteral("CREATE TRIGGER TR AFTER UPDATE OF A, B ON T REFERENCING NEW AS NEW FOR EACH ROW"
                       " WHEN (NEW.A > 0) BEGIN END"));
    EXPECT_TRUE(facts.bUpdate);
    EXPECT_EQ(facts.sColumnNames, QStringLiteral("A,B"));
    EXPECT_EQ(facts.sWhen, QStringLiteral("NEW.A > 0"));
    // When the parenthesis after WHEN is not closed, the condition runs to the end of the text,
    // with the inner opening parenthesis kept.
    EXPECT_EQ(TDBVendorOp_DB2::ParseTriggerText(QStringLiteral("create trigger t before insert on x when (a > (1")).sWhen,
        QStringLiteral("a > (1"));

    fake.Server().AnswerQuery(QStringLiteral("SYSCAT.TRIGGERS where TABSCHEMA"),
        TextRows({ "TRIGSCHEMA", "TRIGNAME", "TABSCHEMA", "TABNAME", "TRIGTIME", "GRANULARITY", "TRIGEVENT", "VALID", "TEXT" },
            { { "APP", "T1", "APP", "T", "A", "R", "I", "Y", "CREATE TRIGGER T1 AFTER INSERT OR UPDATE OR DELETE ON T" },
                { "APP", "T2", "APP", "T", "I", "R", "U", "N", "CREATE TRIGGER T2 INSTEAD OF UPDATE ON V" },
                { "APP", "T3", "APP", "T", "B", "S", "D", "Y", "" } }));
    const auto triggers = m_VendorOp.CreateTriggerList(fake.Connection(), QStringLiteral("APP.T"));
    ASSERT_EQ(triggers->Count(), 3);
    const auto t1 = triggers->GetTriggerInfo(0);
    EXPECT_TRUE(t1->UseInsert && t1->UseUpdate && t1->UseDelete);
    EXPECT_EQ(t1->Timing, ttAfterRow);
    EXPECT_EQ(triggers->GetTriggerInfo(1)->Timing, ttInsteadOf);
    EXPECT_FALSE(triggers->GetTriggerInfo(1)->Enabled);
    EXPECT_EQ(triggers->GetTriggerInfo(2)->Timing, ttBeforeStatement);
}

namespace {

// Flattens the tree depth first, parent before children, with two blanks per level. Comparing
// plain lines therefore checks the nesting and the order of nodes along with their text.
QStringList TreeLines(const TExplainTree &Tree)
{
    QStringList lines;
    // A std::function is used because the lambda has to call itself by name. It holds references
    // to locals, so it must not outlive this function.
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

TEST_F(Db2VendorTest, PlansFromTheExplainTables)
{
    TFakeVendorConnection &fake = Server();
    // The option is shared with code outside this test, so its value is kept here and written back
    // in the last line.
    const TSqlParameterMode nMode = GlobalOption().SqlParameterMode;
    GlobalOption().SqlParameterMode = spmNone;
    fake.Server().AnswerQuery(QStringLiteral("from EXPLAIN_STATEMENT"),
        TextRows({ "EXPLAIN_REQUESTER", "EXPLAIN_TIME", "SOURCE_NAME", "SOURCE_SCHEMA" },
            { { "ME", "2024-01-01-00.00.00.000000", "SQLC2", "NULLID" } }));
    fake.Server().AnswerQuery(QStringLiteral("from EXPLAIN_OPERATOR"),
        TextRows({ "OPERATOR_ID", "OPERATOR_TYPE", "TOTAL_COST" }, { { 1, "RETURN", 7.5 }, { 2, "TBSCAN", 7.25 } }));
    TCannedResult root;
    root.Column(QStringLiteral("STREAM_ID")).Column(QStringLiteral("SOURCE_ID")).Column(QStringLiteral("TARGET_ID"))
        .Column(QStringLiteral("OBJECT_SCHEMA")).Column(QStringLiteral("OBJECT_NAME")).Column(QStringLiteral("STREAM_COUNT"));
    // Copied before any row is added, so both results have the same six columns but each holds
    // just its own row.
    TCannedResult scan = root;
    // A stream leads from its source to its target. This row says operator 2 feeds operator 1; the
    // next one has source -1 and an object name, so the table APP.ORDERS feeds operator 2.
    root.Row({ 1, 2, 1, QVariant(), QVariant(), 3.0 });
    scan.Row({ 2, -1, 2, "APP", "ORDERS", 3.0 });
    // The walk asks per target; target 2 then target 2 again would be a
    // cycle and is not followed.
    fake.Server().AnswerQuery(QStringLiteral("EXPLAIN_STREAM"), root);
    // The stream answers are given out in the order registered: the walk first learns that
    // operator 2 is below 1, then that the table is below 2. Swapping the two would change the
    // tree.
    fake.Server().AnswerQuery(QStringLiteral("EXPLAIN_STREAM"), scan, true);
    fake.Server().AnswerQuery(QStringLiteral("EXPLAIN_STREAM"), root, true);
    fake.Server().AnswerQuery(QStringLiteral("EXPLAIN_STREAM"), root, true);
    fake.Server().AnswerQuery(QStringLiteral("SYSIBM.SYSTABLES"), TextRows({ "CNT" }, { { 1 } }));
    TExplainTree tree;
    TExplainInfo info;
    EXPECT_TRUE(m_VendorOp.GetExplain(fake.Connection(), QStringLiteral("select * from orders"), tree, info));
    const QStringList lines = TreeLines(tree);
    ASSERT_GE(lines.size(), 3);
    // The cost comes from the operator row and the row estimate from STREAM_COUNT, both shown with
    // three decimals. The table line below has no cost because it is not an operator.
    EXPECT_EQ(lines.at(0), QStringLiteral("RETURN  (Cost=7.500)  (Estimated rows=3.000)"));
    EXPECT_EQ(lines.at(1), QStringLiteral("  TBSCAN  (Cost=7.250)  (Estimated rows=3.000)"));
    EXPECT_EQ(lines.at(2), QStringLiteral("    APP.ORDERS  (Estimated rows=3.000)"));
    EXPECT_EQ(info.MarkTokens(), QStringList { "TBSCAN" });
    ASSERT_EQ(info.TableAccessList().size(), 1);
    EXPECT_EQ(info.TableAccessList().at(0)->TableName, QStringLiteral("APP.ORDERS"));
    // The explain rows are working data: once the tree is built, the last statement must be the
    // one that deletes them.
    EXPECT_TRUE(fake.Server().Sqls().last().startsWith(QLatin1String("delete from EXPLAIN_INSTANCE")));
    EXPECT_TRUE(fake.Server().Sqls().contains(QStringLiteral("explain all with snapshot for select * from orders")));

    // The operator query failing: the explain rows are still removed.
    fake.Server().FailOn(QStringLiteral("from EXPLAIN_OPERATOR"), QStringLiteral("denied"));
    TExplainTree failed;
    EXPECT_THROW(m_VendorOp.GetExplain(fake.Connection(), QStringLiteral("select 1"), failed, info), EVelqError);
    EXPECT_TRUE(fake.Server().Sqls().last().startsWith(QLatin1String("delete from EXPLAIN_INSTANCE")));

    // No explain tables: the two-line message, nothing else sent.
    fake.Server().FailOn(QStringLiteral("count(*) as CNT from EXPLAIN_INSTANCE"), QStringLiteral("missing"));
    // Clears the record so that the count at the end covers this call alone.
    fake.Server().ClearStatements();
    // Caught by hand because the message has to be examined; FAIL() covers the case where nothing
    // is thrown.
    try {
        m_VendorOp.GetExplain(fake.Connection(), QStringLiteral("select 1"), failed, info);
        FAIL() << "explained without explain tables";
    } catch (const EVelqError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Db2 で実行計画の取得に失敗しました。")));
        EXPECT_TRUE(e.Message().contains(u'\r'));
    }
    // The single statement is the count on EXPLAIN_INSTANCE. Its failure ends the call before any
    // explain is sent.
    EXPECT_EQ(fake.Server().Sqls().size(), 1);
    GlobalOption().SqlParameterMode = nMode;
}
