/*
 * Checks how the MySQL vendor operation turns canned catalog answers into schema, table, column,
 * key and index lists. The fixture offers two setups: m_SchemaOp with Conn() and Server() works
 * across databases and prefixes table names with them, while m_DatabaseOp with DbConn() and
 * DbServer() stays in one database and names tables bare. An answer or failure is registered under
 * a piece of SQL text before the call, and the statements sent can be read back afterwards. One
 * table of expected column facts serves both the per-table list and the schema-wide dictionary, so
 * the two must agree.
 */
#include "MySqlVendorFixture.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/IndexList.h"
#include "db/connection/TableList.h"

namespace {

QStringList TableKeys(const TTableList &List)
{
    return List.TableList().Keys();
}

// Rows carry just the name, engine and comment, so the table list has to tell tables from views by
// these alone.
TCannedResult TableStatus(std::initializer_list<QVariantList> Rows)
{
    return TextRows({ "Name", "Engine", "Comment" }, Rows);
}

// SHOW FULL COLUMNS rows of one table that exercise the type and default
// rules.
TCannedResult ShowColumns()
{
    return TextRows({ "Field", "Type", "Collation", "Null", "Key", "Default", "Extra", "Privileges", "Comment" },
        {
            { "id", "int(11) unsigned", QVariant(), "NO", "PRI", QVariant(), "auto_increment", "", "key" },
            { "name", "varchar(20)", "", "YES", "", "it's \\x", "", "", "" },
            { "n", "int(11)", QVariant(), "YES", "", "0", "", "", "" },
            { "ts", "timestamp", QVariant(), "YES", "", QVariant(), "", "", "" },
            { "upd", "timestamp", QVariant(), "NO", "", "current_timestamp()", "on update current_timestamp()", "",
                "" },
            { "price", "decimal(10,2)", QVariant(), "YES", "", "3.50", "", "", "" },
            { "v", "int(11)", QVariant(), "NO", "", QVariant(), "VIRTUAL GENERATED", "", "" },
        });
}

// What one column must look like after conversion. nSize is -1 where no length is expected, which
// covers timestamps and also the virtual column, although its type was given as int(11).
struct TColumnFacts
{
    const char *sName;
    const char *sType;
    int nSize;
    bool bNotNull;
    const char *sDefault;
    bool bVirtual;
};

// Same order as the rows of ShowColumns, as they are compared by index. Text defaults become SQL
// literals: it's \x turns into 'it''s \\x', with quote and backslash both doubled. The int default
// 0 stays bare while the decimal 3.50 is quoted, and current_timestamp() is left as an expression.
// A missing default reads null for the nullable timestamp but is empty for the NOT NULL id. The
// auto_increment and on update extras move into the type text.
const TColumnFacts kShowColumnFacts[] = {
    { "id", "int(11) unsigned auto_increment", 11, true, "", false },
    { "name", "varchar(20)", 20, false, "'it''s \\\\x'", false },
    { "n", "int(11)", 11, false, "0", false },
    { "ts", "timestamp", -1, false, "null", false },
    { "upd", "timestamp on update CURRENT_TIMESTAMP", -1, true, "current_timestamp()", false },
    { "price", "decimal(10,2)", 10, false, "'3.50'", false },
    { "v", "<Virtual column>", -1, false, "", true },
};

void ExpectColumns(const TColumnList &List, const char *sContext)
{
    // A wrong count leaves this helper before the loop could run past the facts. It does not stop
    // the calling test, which goes on with its own checks.
    ASSERT_EQ(List.Count(), std::size(kShowColumnFacts)) << sContext;
    for (qsizetype i = 0; i < List.Count(); ++i) {
        const auto column = List.GetColumnInfo(i);
        const TColumnFacts &facts = kShowColumnFacts[i];
        EXPECT_EQ(column->Name(), QLatin1String(facts.sName)) << sContext;
        EXPECT_EQ(column->DataType(), QLatin1String(facts.sType)) << sContext << facts.sName;
        EXPECT_EQ(column->nSize(), facts.nSize) << sContext << facts.sName;
        EXPECT_EQ(column->IsNotNull(), facts.bNotNull) << sContext << facts.sName;
        EXPECT_EQ(column->DefalutValue(), QString::fromUtf8(facts.sDefault)) << sContext << facts.sName;
        EXPECT_EQ(column->IsVirtualColumn(), facts.bVirtual) << sContext << facts.sName;
        EXPECT_EQ(column->VirtualColumnDef(), facts.bVirtual ? QStringLiteral("???") : QString()) << sContext;
    }
    EXPECT_EQ(List.GetColumnInfo(0)->DBComment(), QStringLiteral("key")) << sContext;
    EXPECT_TRUE(List.WithComment()) << sContext;
}

} // namespace

TEST_F(MySqlVendorTest, SchemasAreTheServersDatabasesInSchemaModeOnly)
{
    // The blank after "db1 " must be gone from the result. In database mode the list is empty and
    // no statement is sent at all.
    Server().AnswerQuery(QStringLiteral("show databases"), TextRows({ "Database" }, { { "db1 " }, { "db2" } }));
    EXPECT_EQ(m_SchemaOp.CreateSchemaList(Conn()), QStringList({ QStringLiteral("db1"), QStringLiteral("db2") }));
    EXPECT_TRUE(m_DatabaseOp.CreateSchemaList(DbConn()).isEmpty());
    EXPECT_TRUE(DbServer().Sqls().isEmpty());
}

TEST_F(MySqlVendorTest, TableListNeedsASelectedDatabase)
{
    // A null from select database() means that none is selected. The first flag is true here; the
    // next test passes false with the same empty schema and gets the tables of every readable
    // database instead of an error.
    Server().AnswerQuery(QStringLiteral("select database()"), TextRows({ "database()" }, { { QVariant() } }));
    try {
        m_SchemaOp.CreateTableList(Conn(), QString(), true, true);
        FAIL() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(
            e.Message(), QStringLiteral("接続先データベースが不明です。\"データベース\" の項目を設定して下さい。"));
    }
}

TEST_F(MySqlVendorTest, TableListReadsEveryReadableDatabaseInSchemaMode)
{
    Server().AnswerQuery(
        QStringLiteral("show databases"), TextRows({ "Database" }, { { "db1" }, { "secret" }, { "My Db" } }));
    // Views are recognised by a missing engine: v1 has a null one and the comment VIEW, broken has
    // an empty one and no comment, and both must count as views.
    Server().AnswerQuery(QStringLiteral("FROM `db1`"),
        TableStatus({ { "t1", "InnoDB", "" }, { "v1", QVariant(), "VIEW" }, { "broken", "", "" } }));
    // A database that cannot be read is passed over without an error, so one denied database does
    // not cost the user the others.
    Server().FailOn(QStringLiteral("FROM `secret`"), QStringLiteral("access denied"));
    Server().AnswerQuery(QStringLiteral("FROM `My Db`"), TableStatus({ { "t2", "MyISAM", "" } }));

    const auto all = m_SchemaOp.CreateTableList(Conn(), QString(), false, true);
    // Keys are quoted part by part and only where needed, giving `My Db`.t2 but db1.t1. SchemaName
    // below keeps the plain name without quotes.
    EXPECT_EQ(TableKeys(*all),
        QStringList({ QStringLiteral("db1.t1"), QStringLiteral("db1.v1"), QStringLiteral("db1.broken"),
            QStringLiteral("`My Db`.t2") }));
    EXPECT_FALSE(all->GetTableInfo(0)->IsView());
    EXPECT_TRUE(all->GetTableInfo(1)->IsView());
    EXPECT_TRUE(all->GetTableInfo(2)->IsView());
    EXPECT_EQ(all->GetTableInfo(3)->SchemaName, QStringLiteral("My Db"));
    EXPECT_TRUE(all->GetTableInfo(3)->IsValid());

    // With the last flag false the views go, so v1 and broken both vanish and t1 is left.
    const auto tables = m_SchemaOp.CreateTableList(Conn(), QStringLiteral("db1"), false, false);
    EXPECT_EQ(TableKeys(*tables), QStringList { QStringLiteral("db1.t1") });
}

TEST_F(MySqlVendorTest, TableListInDatabaseModeNamesTablesBare)
{
    // The key is the bare name without quotes, even though My Table contains a blank, and the
    // schema name stays empty.
    DbServer().AnswerQuery(QStringLiteral("FROM `db1`"), TableStatus({ { "My Table", "InnoDB", "" } }));
    const auto list = m_DatabaseOp.CreateTableList(DbConn(), QString(), false, true);
    EXPECT_EQ(TableKeys(*list), QStringList { QStringLiteral("My Table") });
    EXPECT_EQ(list->GetTableInfo(0)->SchemaName, QString());
}

TEST_F(MySqlVendorTest, ServersBefore41ListTablesWithShowTables)
{
    // Both statements are answered in both rounds, so the version alone decides which one is used.
    // 4.0.27 sends show tables first and yields the bare key t1, while 4.1.22 yields db1.t1 from
    // the table status.
    for (const char *sVersion : { "4.0.27", "4.1.22" }) {
        SetVersion(QLatin1String(sVersion));
        // Without this the second round would still see the first round's statement when it looks
        // at first().
        Server().ClearStatements();
        Server().AnswerQuery(QStringLiteral("show tables"), TextRows({ "Tables_in_db1" }, { { "t1 " } }));
        Server().AnswerQuery(QStringLiteral("SHOW TABLE STATUS FROM `db1`"), TableStatus({ { "t1", "MyISAM", "" } }));
        const auto list = m_SchemaOp.CreateTableList(Conn(), QStringLiteral("db1"), false, true);
        const bool bOld = QLatin1String(sVersion) == QLatin1String("4.0.27");
        EXPECT_EQ(TableKeys(*list), QStringList { bOld ? QStringLiteral("t1") : QStringLiteral("db1.t1") });
        EXPECT_EQ(CatalogSqls(Server()).first().startsWith(QLatin1String("show tables")), bOld) << sVersion;
    }
}

TEST_F(MySqlVendorTest, ColumnDetailsFollowTheTypeAndDefaultRules)
{
    Server().AnswerQuery(QStringLiteral("show full columns from db1.t"), ShowColumns());
    // The primary key is asked for separately from the columns, so this answer is needed as well
    // as the column rows.
    Server().AnswerQuery(
        QStringLiteral("KEY_COLUMN_USAGE"), TextRows({ "TABLE_NAME", "COLUMN_NAME" }, { { "t", "id" } }));
    const auto list = m_SchemaOp.CreateTableColumnDetailList(Conn(), QStringLiteral("db1.t"));
    ExpectColumns(*list, "show full columns");
    EXPECT_EQ(list->PrimaryKeys(), QStringLiteral("id"));

    // Servers whose column list has no Comment column.
    Server().AnswerQuery(QStringLiteral("show full columns from db1.u"),
        TextRows({ "Field", "Type", "Null", "Default" }, { { "a", "int(11)", "YES", QVariant() } }));
    EXPECT_FALSE(m_SchemaOp.CreateTableColumnDetailList(Conn(), QStringLiteral("db1.u"))->WithComment());
}

TEST_F(MySqlVendorTest, SchemaDictionaryMatchesThePerTableListsWhateverTheDefaultForm)
{
    // The column n is part of the key here although its own row has an empty Key field. The
    // expected "id,n" therefore shows that keys come from this query and not from the PRI mark.
    const TCannedResult keys = TextRows({ "TABLE_NAME", "COLUMN_NAME" }, { { "t", "id" }, { "t", "n" } });
    // MySQL writes defaults as SHOW COLUMNS does; MariaDB as SQL.
    for (bool bMariaDb : { false, true }) {
        SetVersion(bMariaDb ? QStringLiteral("10.11.6-MariaDB") : QStringLiteral("8.0.36"));
        // MySQL delivers the raw text it's \x and MariaDB the finished literal 'it''s \\x'. Both
        // must end as the same literal, so the MariaDB form must not be quoted a second time.
        const QVariant name = bMariaDb ? QVariant("'it''s \\\\x'") : QVariant("it's \\x");
        // The word NULL from MariaDB and a real null from MySQL both mean that there is no
        // default, and both must give null for this timestamp.
        const QVariant ts = bMariaDb ? QVariant("NULL") : QVariant();
        Server().AnswerQuery(QStringLiteral("KEY_COLUMN_USAGE"), keys);
        Server().AnswerQuery(QStringLiteral("information_schema.columns"),
            TextRows({ "TABLE_NAME", "Field", "Type", "Null", "Key", "Default", "Comment", "Extra" },
                {
                    { "t", "id", "int(11) unsigned", "NO", "PRI", QVariant(), "key", "auto_increment" },
                    { "t", "name", "varchar(20)", "YES", "", name, "", "" },
                    { "t", "n", "int(11)", "YES", "", "0", "", "" },
                    { "t", "ts", "timestamp", "YES", "", ts, "", "" },
                    { "t", "upd", "timestamp", "NO", "", "current_timestamp()", "", "on update current_timestamp()" },
                    { "t", "price", "decimal(10,2)", "YES", "", "3.50", "", "" },
                    { "t", "v", "int(11)", "NO", "", QVariant(), "", "VIRTUAL GENERATED" },
                    { "My T", "a", "int(11)", "YES", "", QVariant(), "", "" },
                }));
        const TColumnListDictionary dictionary
            = m_SchemaOp.CreateSchemaColumnListDictionary(Conn(), QStringLiteral("db1"), false, false);
        // Eight rows of two tables make two entries, with the rows grouped by TABLE_NAME. The
        // second is keyed db1.`My T` and has an empty primary key, because the key answer has no
        // row for it.
        ASSERT_EQ(dictionary.size(), 2);
        ASSERT_TRUE(dictionary.contains(QStringLiteral("db1.t")));
        ExpectColumns(*dictionary.value(QStringLiteral("db1.t")), bMariaDb ? "MariaDB" : "MySQL");
        EXPECT_EQ(dictionary.value(QStringLiteral("db1.t"))->PrimaryKeys(), QStringLiteral("id,n"));
        EXPECT_EQ(dictionary.value(QStringLiteral("db1.`My T`"))->PrimaryKeys(), QString());
    }
    // A default NULL written as SQL is no text 'NULL', but a text NULL is.
    Server().AnswerQuery(QStringLiteral("information_schema.columns"),
        TextRows({ "TABLE_NAME", "Field", "Type", "Null", "Default" },
            { { "t", "a", "varchar(5)", "YES", "NULL" }, { "t", "b", "varchar(5)", "YES", "'NULL'" } }));
    // The loop ends with the MariaDB version set, so these defaults are read as SQL. A bare NULL
    // on a varchar gives an empty default, unlike the timestamp above, and the quoted 'NULL' keeps
    // its quotes.
    const auto list = m_SchemaOp.CreateSchemaColumnListDictionary(Conn(), QStringLiteral("db1"), false, false)
                          .value(QStringLiteral("db1.t"));
    EXPECT_EQ(list->GetColumnInfo(0)->DefalutValue(), QString());
    EXPECT_EQ(list->GetColumnInfo(1)->DefalutValue(), QStringLiteral("'NULL'"));

    // Database mode keys the tables as its table list does.
    DbServer().AnswerQuery(QStringLiteral("information_schema.columns"),
        TextRows({ "TABLE_NAME", "Field", "Type", "Null" }, { { "My T", "a", "int(11)", "YES" } }));
    EXPECT_EQ(m_DatabaseOp.CreateSchemaColumnListDictionary(DbConn(), QString(), false, false).keys(),
        QStringList { QStringLiteral("My T") });
    // The schema argument was empty, yet the statement must be limited to the database of the
    // connection.
    EXPECT_TRUE(DbServer().Sqls().last().contains(QLatin1String("TABLE_SCHEMA = 'db1'")));
}

TEST_F(MySqlVendorTest, PrimaryKeyFromTheCatalogOrFromTheTableSource)
{
    // The table is named without a database, and the statement must still filter on db1. Rows are
    // joined in the order of the answer, giving "id,seq".
    Server().AnswerQuery(QStringLiteral("KEY_COLUMN_USAGE"),
        TextRows({ "TABLE_NAME", "COLUMN_NAME" }, { { "t", "id" }, { "t", "seq" } }));
    EXPECT_EQ(m_SchemaOp.GetTablePrimaryKey(Conn(), QStringLiteral("t")), QStringLiteral("id,seq"));
    const QString sSql = CatalogSqls(Server()).last();
    EXPECT_TRUE(sSql.contains(QLatin1String("KCU.TABLE_SCHEMA = 'db1'"))) << sSql.toStdString();
    EXPECT_TRUE(sSql.contains(QLatin1String("KCU.TABLE_NAME = 't'"))) << sSql.toStdString();

    // With the option off, the key is read from the text of the create statement: the backquotes
    // are dropped and the columns joined as before. A text without a PRIMARY KEY clause gives an
    // empty key.
    GlobalOption().MySqlUsingPkFromInformation_schema = false;
    Server().AnswerQuery(QStringLiteral("show create table"),
        TextRows({ "Table", "Create Table" },
            { { "t", "CREATE TABLE `t` (\n  `id` int,\n  `seq` int,\n  PRIMARY KEY (`id`,`seq`)\n)" } }));
    EXPECT_EQ(m_SchemaOp.GetTablePrimaryKey(Conn(), QStringLiteral("db1.t")), QStringLiteral("id,seq"));
    Server().AnswerQuery(QStringLiteral("show create table"),
        TextRows({ "Table", "Create Table" }, { { "t", "CREATE TABLE `t` (a int)" } }));
    EXPECT_EQ(m_SchemaOp.GetTablePrimaryKey(Conn(), QStringLiteral("db1.t")), QString());
}

TEST_F(MySqlVendorTest, IndexesGroupTheirColumnsAndThePrimaryKeyComesFirst)
{
    // The constraint is spelled UQ_B and the index uq_b, so the two have to be matched without
    // regard to case.
    Server().AnswerQuery(QStringLiteral("TABLE_CONSTRAINTS"), TextRows({ "CONSTRAINT_NAME" }, { { "UQ_B" } }));
    // Five rows make four indexes, as both ix_ab rows merge into one with the columns a and b.
    // PRIMARY arrives last and must be moved to the front, while the others keep their order. ix_f
    // has no column name, so its expression is used in parentheses, as (lower(`c`)).
    Server().AnswerQuery(QStringLiteral("show index from db1.t"),
        TextRows({ "Table", "Non_unique", "Key_name", "Seq_in_index", "Column_name", "Expression" },
            {
                { "t", "1", "ix_ab", "1", "a", QVariant() },
                { "t", "1", "ix_ab", "2", "b", QVariant() },
                { "t", "0", "uq_b", "1", "b", QVariant() },
                { "t", "1", "ix_f", "1", QVariant(), "lower(`c`)" },
                { "t", "0", "PRIMARY", "1", "id", QVariant() },
            }));
    const auto list = m_SchemaOp.CreateIndexList(Conn(), QStringLiteral("db1.t"));
    ASSERT_EQ(list->Count(), 4);
    EXPECT_EQ(list->IndexList().Keys(),
        QStringList(
            { QStringLiteral("PRIMARY"), QStringLiteral("ix_ab"), QStringLiteral("uq_b"), QStringLiteral("ix_f") }));
    EXPECT_TRUE(list->GetIndexInfo(0)->IsPrimaryKey());
    EXPECT_EQ(list->GetIndexInfo(1)->ColumnList().Keys(), QStringList({ QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_FALSE(list->GetIndexInfo(1)->IsUnique());
    EXPECT_TRUE(list->GetIndexInfo(2)->IsUnique());
    EXPECT_TRUE(list->GetIndexInfo(2)->IsUniqueConstraint());
    EXPECT_FALSE(list->GetIndexInfo(1)->IsUniqueConstraint());
    EXPECT_EQ(list->GetIndexInfo(3)->ColumnList().Keys(), QStringList { QStringLiteral("(lower(`c`))") });

    // The unique-constraint question may fail; the indexes are listed all
    // the same.
    Server().FailOn(QStringLiteral("TABLE_CONSTRAINTS"), QStringLiteral("no such table"));
    EXPECT_EQ(m_SchemaOp.CreateIndexList(Conn(), QStringLiteral("db1.t"))->Count(), 4);
}

TEST_F(MySqlVendorTest, NamesThatAreMoreThanANameAreQuotedBeforeTheyReachAStatement)
{
    // No answers are registered, because only the statement text matters here. What follows the
    // first dot is quoted as one identifier, so the semicolon stays inside the backquotes, while
    // the plain db1 remains bare.
    m_SchemaOp.CreateTableColumnDetailList(Conn(), QStringLiteral("db1.t; drop table x"));
    m_SchemaOp.CreateIndexList(Conn(), QStringLiteral("t where 1=1"));
    const QStringList ssSqls = CatalogSqls(Server());
    EXPECT_TRUE(ssSqls.contains(QStringLiteral("show full columns from db1.`t; drop table x`")));
    EXPECT_TRUE(ssSqls.contains(QStringLiteral("show index from `t where 1=1`")));
}
