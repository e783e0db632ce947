/*
 * These tests run the MySQL vendor code against a scripted server: each registers canned answers
 * or failures keyed by a piece of SQL, calls one vendor operation, then checks both the returned
 * value and the statement that was sent. The order of the steps matters, because answers and the
 * server version must be in place before the call that uses them, and a later registration takes
 * over from an earlier one for the same text. The checks cover comments, object sources and
 * explain trees, including the paths where the server refuses.
 */
#include "MySqlVendorFixture.h"
#include "core/VelqError.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ExplainTree.h"
#include "sql/ParamManager.h"

namespace {

// Mimics the two-column row of SHOW CREATE TABLE, with the statement text in the second column.
// The name column holds a fixed t, whatever table the source describes.
TCannedResult CreateTable(const char *sSource)
{
    return TextRows({ "Table", "Create Table" }, { { "t", sSource } });
}

// Each column line sets a different trap for code that cuts out one definition. The default of
// `odd` holds a comma, the word comment and an escaped quote, so splitting at commas or searching
// for the word would cut it short. `Last` is in mixed case and has no comment yet, and the table
// has a comment of its own after the closing parenthesis.
const char *const kTableT = "CREATE TABLE `t` (\n"
                            "  `id` int(11) unsigned NOT NULL AUTO_INCREMENT COMMENT 'key',\n"
                            "  `name` varchar(20) CHARACTER SET utf8mb4 NOT NULL DEFAULT '' COMMENT 'old',\n"
                            "  `odd` varchar(20) DEFAULT 'a, comment \\' b',\n"
                            "  `Last` int(11) DEFAULT NULL,\n"
                            "  PRIMARY KEY (`id`)\n"
                            ") ENGINE=InnoDB COMMENT='table'";

// Renders the tree as one string per node with two spaces for each level, so a level 2 node starts
// with four. The text shows depth but not which node is the parent.
QStringList ExplainLines(const TExplainTree &Tree)
{
    QStringList ss;
    for (qsizetype i = 0; i < Tree.Count(); ++i) {
        const TExplainNode *node = Tree.GetItem(i);
        ss << QString(node->Level() * 2, u' ') + node->Text();
    }
    return ss;
}

} // namespace

TEST_F(MySqlVendorTest, TableCommentsByServerVersion)
{
    // For 5.7 the comments come from the status listing, where InnoDB text may follow the user's
    // comment. "orders; InnoDB free: 4096 kB" must give "orders", and a row with nothing but the
    // InnoDB text must give an empty comment.
    DbServer().AnswerQuery(QStringLiteral("show table status"),
        TextRows({ "Name", "Comment" },
            { { "orders", "orders; InnoDB free: 4096 kB" }, { "items", "InnoDB free: 4096 kB" }, { "v", "VIEW" } }));
    SetVersion(QStringLiteral("5.7.44"));
    const auto old = m_DatabaseOp.CreateTableCommentList(DbConn(), QString());
    EXPECT_EQ(old->Get(QStringLiteral("orders")), QStringLiteral("orders"));
    EXPECT_EQ(old->Get(QStringLiteral("items")), QString());
    EXPECT_EQ(old->Get(QStringLiteral("v")), QStringLiteral("VIEW"));

    // From 8 on, all databases come from one information_schema query and
    // one database from a query of its own.
    SetVersion(QStringLiteral("8.0.36"));
    Server().AnswerQuery(QStringLiteral("TABLE_TYPE='BASE TABLE'"),
        TextRows({ "SchemaName", "Name", "Comment" }, { { "db1", "My T", "c1" }, { "db2", "t", "c2" } }));
    Server().AnswerQuery(QStringLiteral("TABLE_SCHEMA='db2'"), TextRows({ "Name", "Comment" }, { { "t", "c2" } }));
    // The count is taken after the version change and just before the call, so the difference is
    // the number of catalog statements this one call sends. One query per database would give 2
    // here.
    const qsizetype nBefore = CatalogSqls(Server()).size();
    const auto all = m_SchemaOp.CreateTableCommentList(Conn(), QString());
    EXPECT_EQ(CatalogSqls(Server()).size() - nBefore, 1);
    EXPECT_EQ(all->Count(), 2);
    // Keys are schema-qualified and quoted only where the name needs it: the space in My T brings
    // backticks, while t stays bare.
    EXPECT_EQ(all->Get(QStringLiteral("db1.`My T`")), QStringLiteral("c1"));
    EXPECT_EQ(all->Get(QStringLiteral("db2.t")), QStringLiteral("c2"));
    const auto one = m_SchemaOp.CreateTableCommentList(Conn(), QStringLiteral("db2"));
    EXPECT_EQ(one->Count(), 1);
    EXPECT_EQ(one->Get(QStringLiteral("db2.t")), QStringLiteral("c2"));

    // The failure replaces the answer registered above for the same text. A refused listing must
    // yield an empty list and not an exception.
    Server().FailOn(QStringLiteral("TABLE_TYPE='BASE TABLE'"), QStringLiteral("denied"));
    EXPECT_EQ(m_SchemaOp.CreateTableCommentList(Conn(), QString())->Count(), 0);
}

TEST_F(MySqlVendorTest, ColumnCommentsAndTableComments)
{
    Server().AnswerQuery(QStringLiteral("show full columns from db1.t"),
        TextRows({ "Field", "Type", "Comment" }, { { "id", "int", "key" }, { "name", "text", "" } }));
    const auto comments = m_SchemaOp.CreateTableColumnComment(Conn(), QStringLiteral("db1.t"));
    EXPECT_EQ(comments->Get(QStringLiteral("id")), QStringLiteral("key"));
    // The count is 2 although `name` has an empty comment, so columns without a comment are still
    // entered in the dictionary.
    EXPECT_EQ(comments->Count(), 2);
    Server().FailOn(QStringLiteral("show full columns"), QStringLiteral("gone"));
    EXPECT_EQ(m_SchemaOp.CreateTableColumnComment(Conn(), QStringLiteral("db1.t"))->Count(), 0);

    // The quote must be doubled inside the literal, so it's is sent as 'it''s'. Otherwise the
    // literal would end early and the statement would break.
    m_SchemaOp.SetTableComment(Conn(), QStringLiteral("db1.t"), QStringLiteral("it's"));
    EXPECT_EQ(CatalogSqls(Server()).last(), QStringLiteral("ALTER TABLE db1.t COMMENT 'it''s'"));
}

// MODIFY replaces the whole column definition, so any attribute left out of the statement would be
// lost on the server. The test therefore compares complete statements, in which nothing but the
// comment may differ from the server's own text.
TEST_F(MySqlVendorTest, ColumnCommentRestatesTheColumnAsTheServerPrintsIt)
{
    Server().AnswerQuery(QStringLiteral("show create table"), CreateTable(kTableT));
    // Columns are asked for in another case on purpose: ID finds `id` and last finds `Last`, and
    // the statement carries the server's spelling. `name` and `id` have their old comment
    // replaced, while `odd` and `Last` get one appended.
    const struct
    {
        const char *sColumn;
        const char *sAlter;
    } cases[] = {
        { "name",
            "ALTER TABLE db1.t MODIFY `name` varchar(20) CHARACTER SET utf8mb4 NOT NULL DEFAULT '' COMMENT 'new'" },
        { "ID", "ALTER TABLE db1.t MODIFY `id` int(11) unsigned NOT NULL AUTO_INCREMENT COMMENT 'new'" },
        { "odd", "ALTER TABLE db1.t MODIFY `odd` varchar(20) DEFAULT 'a, comment \\' b' COMMENT 'new'" },
        { "last", "ALTER TABLE db1.t MODIFY `Last` int(11) DEFAULT NULL COMMENT 'new'" },
    };
    for (const auto &c : cases) {
        m_SchemaOp.SetTableColumnComment(
            Conn(), QStringLiteral("db1.t"), QLatin1String(c.sColumn), QStringLiteral("new"));
        EXPECT_EQ(CatalogSqls(Server()).last(), QLatin1String(c.sAlter));
    }
    // There is no column c in the canned table, so no definition can be restated. The call must
    // raise an error that names the full path, table and column.
    try {
        m_SchemaOp.SetTableColumnComment(Conn(), QStringLiteral("db1.t"), QStringLiteral("c"), QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("comment set error: db1.t.c"));
    }
}

TEST_F(MySqlVendorTest, SourcesByObjectType)
{
    Server().AnswerQuery(QStringLiteral("show create table"), CreateTable("CREATE TABLE `t` (a int)"));
    Server().AnswerQuery(QStringLiteral("show create view"),
        TextRows({ "View", "Create View" }, { { "v", "CREATE VIEW `v` AS select 1" } }));
    EXPECT_EQ(m_SchemaOp.GetSource(Conn(), QStringLiteral("db1.t"), QStringLiteral("TABLE"), QString()),
        QStringLiteral("CREATE TABLE `t` (a int)"));
    EXPECT_EQ(m_SchemaOp.GetSource(Conn(), QStringLiteral("db1.v"), QStringLiteral("VIEW"), QString()),
        QStringLiteral("CREATE VIEW `v` AS select 1"));
    // FUNCTION is not handled as an object type here and gives an empty source. Functions are
    // reached through PROCEDURE, as the routine test shows.
    EXPECT_EQ(m_SchemaOp.GetSource(Conn(), QStringLiteral("db1.f"), QStringLiteral("FUNCTION"), QString()), QString());
    // The canned view answer is still registered, so the empty result comes from the version and
    // not from a missing reply.
    SetVersion(QStringLiteral("4.1.22"));
    EXPECT_EQ(m_SchemaOp.GetViewSource(Conn(), QStringLiteral("db1.v")), QString());
}

TEST_F(MySqlVendorTest, ViewSourceOverOdbcIsBuiltFromTheCatalog)
{
    // This connection has its own server, so the version and the current database have to be
    // answered again. The unqualified view name v relies on that database: the catalog query must
    // end with db1 as the schema.
    TFakeVendorConnection odbc(&m_DatabaseOp, QStringLiteral("__ConnectionType=ODBC;DSN=my"));
    odbc.Server().AnswerQuery(QStringLiteral("select version()"), OneValue(QStringLiteral("8.0.36")));
    odbc.Server().AnswerQuery(QStringLiteral("select database()"), OneValue(QStringLiteral("db1")));
    odbc.Server().AnswerQuery(
        QStringLiteral("information_schema.views"), TextRows({ "VIEW_DEFINITION" }, { { "select `a` from `t`" } }));
    // The catalog holds just the select, so the create line is put in front of it and CRLF ends
    // both parts.
    EXPECT_EQ(m_DatabaseOp.GetViewSource(odbc.Connection(), QStringLiteral("v")),
        QStringLiteral("create view v as\r\nselect `a` from `t`\r\n"));
    EXPECT_TRUE(odbc.Server().Sqls().last().endsWith(QLatin1String("TABLE_SCHEMA = 'db1' and TABLE_NAME = 'v'")));
}

TEST_F(MySqlVendorTest, RoutineSourceIsItsHeaderThroughTheParametersThenItsBody)
{
    // The server text has blanks after the parameter list and a comment containing parentheses.
    // The header must stop at the parenthesis that closes the parameters, past the nested one of
    // VARCHAR(10), and everything from there to the body is dropped.
    Server().AnswerQuery(QStringLiteral("show create procedure"),
        TextRows({ "Procedure", "sql_mode", "Create Procedure" },
            { { "p", "",
                "CREATE DEFINER=`root`@`localhost` PROCEDURE `p`(IN a INT, IN b VARCHAR(10))  \n"
                "    COMMENT 'x (y)'\nBEGIN\n  SELECT a;\nEND" } }));
    Server().AnswerQuery(QStringLiteral("ROUTINES"), OneValue(QStringLiteral("BEGIN\n  SELECT a;\nEND")));
    EXPECT_EQ(m_SchemaOp.GetSource(Conn(), QStringLiteral("db1.p"), QStringLiteral("PROCEDURE"), QString()),
        QStringLiteral("CREATE DEFINER=`root`@`localhost` PROCEDURE `p`(IN a INT, IN b VARCHAR(10))\r\n"
                       "BEGIN\n  SELECT a;\nEND\r\n"));
    EXPECT_TRUE(CatalogSqls(Server()).last().contains(QLatin1String("ROUTINE_TYPE = 'PROCEDURE'")));

    // Functions are found through the same type.
    Server().FailOn(QStringLiteral("show create procedure"), QStringLiteral("PROCEDURE f does not exist"));
    Server().AnswerQuery(QStringLiteral("show create function"),
        TextRows({ "Function", "Create Function" },
            { { "f", "CREATE FUNCTION `f`(a INT) RETURNS int(11)\n    DETERMINISTIC\nRETURN a + 1" } }));
    Server().AnswerQuery(QStringLiteral("ROUTINES"), OneValue(QStringLiteral("RETURN a + 1")));
    EXPECT_EQ(m_SchemaOp.GetSource(Conn(), QStringLiteral("f"), QStringLiteral("PROCEDURE"), QString()),
        QStringLiteral("CREATE FUNCTION `f`(a INT)\r\nRETURN a + 1\r\n"));
    // The name was passed without a schema, yet the query must contain db1, and the type must have
    // switched to FUNCTION.
    const QString sSql = CatalogSqls(Server()).last();
    EXPECT_TRUE(
        sSql.contains(QLatin1String("ROUTINE_SCHEMA = 'db1' and ROUTINE_NAME = 'f' and ROUTINE_TYPE = 'FUNCTION'")))
        << sSql.toStdString();

    // With both lookups failing there is nothing left to try, so the error has to reach the
    // caller.
    Server().FailOn(QStringLiteral("show create function"), QStringLiteral("FUNCTION g does not exist"));
    EXPECT_THROW(m_SchemaOp.GetProcedureSource(Conn(), QStringLiteral("db1.g")), EVelqError);
}

TEST_F(MySqlVendorTest, ExplainHangsDerivedTablesUnderTheRowThatReadsThem)
{
    // Row 1 reads <derived2>, which points to the row with id 2, so that row belongs one level
    // deeper. The last row has a null id and null extras, and must still land directly below the
    // root.
    Server().AnswerQuery(QStringLiteral("explain "),
        TextRows({ "id", "select_type", "table", "type", "possible_keys", "key", "key_len", "ref", "rows", "Extra" },
            {
                { "1", "PRIMARY", "<derived2>", "ALL", QVariant(), QVariant(), QVariant(), QVariant(), "2", "" },
                { "1", "PRIMARY", "t1", "ref", "idx_a", "idx_a", "5", "const", "1", "Using where" },
                { "2", "DERIVED", "t", "ALL", QVariant(), QVariant(), QVariant(), QVariant(), "1", "Using temporary" },
                { QVariant(), "UNION RESULT", "<union1,3>", "ALL", QVariant(), QVariant(), QVariant(), QVariant(),
                    QVariant(), QVariant() },
            }));
    TExplainTree tree;
    TExplainInfo info;
    EXPECT_TRUE(m_SchemaOp.GetExplain(Conn(), QStringLiteral("select * from t1 where a = :id"), tree, info));
    EXPECT_EQ(ExplainLines(tree),
        QStringList({ QStringLiteral("explain"), QStringLiteral("  PRIMARY <derived2> ALL "),
            QStringLiteral("  PRIMARY t1 ref  idx_a const (Using where)"),
            QStringLiteral("    DERIVED t ALL  (Using temporary)"),
            QStringLiteral("  UNION RESULT <union1,3> ALL ") }));
    // Three rows use ALL, but the token to highlight is listed once.
    EXPECT_EQ(info.MarkTokens(), QStringList { QStringLiteral(" ALL") });
    // Without parameter handling the marker goes to the server as written.
    EXPECT_EQ(CatalogSqls(Server()).last(), QStringLiteral("explain select * from t1 where a = :id"));
}

TEST_F(MySqlVendorTest, ExplainBindsTheUsersParameters)
{
    // Parameter handling has to be on before the call. The parameter manager is shared, so it is
    // cleared first to drop leftovers and again at the end.
    GlobalOption().SqlParameterMode = spmCollon;
    TParamManager &params = GetParamManager();
    params.Clear();
    params.SetParameter(QStringLiteral("id"), QStringLiteral("7"), false, ftInteger);
    TExplainTree tree;
    TExplainInfo info;
    // The escaped quote does not end the literal, so :x is still inside the string and must stay
    // as it is. Only :id becomes :p0, which leaves one bound value, 7.
    m_SchemaOp.GetExplain(Conn(), QStringLiteral("select * from t where a = :id and b = '\\':x'"), tree, info);
    const TFakeStatement statement = Server().Statements().back();
    EXPECT_EQ(statement.sSql, QStringLiteral("explain select * from t where a = :p0 and b = '\\':x'"));
    ASSERT_EQ(statement.Params.size(), 1U);
    EXPECT_EQ(statement.Params[0].Value.toInt(), 7);

    // An unknown parameter raises an error. The tree is reused from the call above and must end up
    // with a single node, without rows from a failed plan.
    EXPECT_THROW(m_SchemaOp.GetExplain(Conn(), QStringLiteral("select :unknown"), tree, info), EVelqError);
    EXPECT_EQ(tree.Count(), 1);
    params.Clear();
}
