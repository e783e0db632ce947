/*
 * Runs the SQL Server operations against a scripted server that answers or refuses a statement by
 * a fragment of its text. The tests check the returned comments, sources and plans, and also the
 * statements that were sent. An answer or refusal also serves later statements, so the order in
 * which they are added decides what a later call meets. For plans, PlanRows() builds the canned
 * rows and TreeLines() flattens the resulting tree for comparison.
 */
#include "SqlServerVendorFixture.h"
#include "db/connection/CommentDictionary.h"
#include "core/VelqError.h"
#include "db/connection/ExplainTree.h"
#include "settings/KqOption.h"
#include "sql/ParamManager.h"
#include "support/QtPrinters.h"

#include <functional>

TEST_F(SqlServerVendorTest, CommentsAreReadAndWrittenAsExtendedProperties)
{
    TFakeVendorConnection &fake = Server();
    TCannedResult comments;
    comments.Column(QStringLiteral("SCHEMA_NAME")).Column(QStringLiteral("TABLE_NAME")).Column(QStringLiteral("COMMENTS"), ftBlob);
    const QString sJapanese = QStringLiteral("受注");
    // size() counts UTF-16 units, so the byte length is twice that: 2 characters give 4 bytes. The
    // column is a blob, and its raw bytes have to come back as the same text.
    comments.Row({ "dbo", "Orders",
        QByteArray(reinterpret_cast<const char *>(sJapanese.utf16()), sJapanese.size() * 2) });
    fake.Server().AnswerQuery(QStringLiteral("ep.minor_id = 0"), comments);
    const auto tables = m_VendorOp.CreateTableCommentList(fake.Connection(), QStringLiteral("dbo"));
    EXPECT_EQ(tables->Get(QStringLiteral("[dbo].[Orders]")), sJapanese);
    EXPECT_EQ(LastSql().count(QLatin1String("s.name = N'dbo'")), 2);

    // A comment on a view: both table forms fail, the third try wins.
    fake.Server().FailOn(QStringLiteral("N'TABLE'"), QStringLiteral("not a table"));
    // The apostrophe has to be doubled inside the literal, so Monthly's is sent as N'Monthly''s'.
    // The refusal matches N'TABLE', which leaves the attempt naming a VIEW free to succeed.
    m_VendorOp.SetTableComment(fake.Connection(), QStringLiteral("dbo.Sales"), QStringLiteral("Monthly's"));
    const QStringList sent = fake.Server().Sqls().filter(QStringLiteral("extendedproperty"));
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.at(0), QStringLiteral("EXECUTE sp_addextendedproperty N'MS_Description', N'Monthly''s', N'SCHEMA',"
                                         " N'dbo', N'TABLE', N'Sales', NULL, NULL"));
    EXPECT_TRUE(sent.at(2).startsWith(QLatin1String("EXECUTE sp_addextendedproperty")));
    EXPECT_TRUE(sent.at(2).contains(QLatin1String("N'VIEW', N'Sales', NULL, NULL")));

    // All four failing: the last server message follows the product's own.
    fake.Server().FailOn(QStringLiteral("sp_"), QStringLiteral("last error"));
    try {
        m_VendorOp.SetTableColumnComment(
            fake.Connection(), QStringLiteral("dbo.Sales"), QStringLiteral("Price"), QStringLiteral("Unit price"));
        FAIL() << "four failures passed";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("テーブルカラムコメントの設定に失敗しました。\rlast error"));
    }
    // For a column the last two arguments hold N'COLUMN' and its name, where a table comment sends
    // NULL, NULL.
    EXPECT_TRUE(fake.Server().Sqls().last().endsWith(QLatin1String("N'VIEW', N'Sales', N'COLUMN', N'Price'")));

    // Reading never raises.
    fake.Server().FailOn(QStringLiteral("sys.columns c"), QStringLiteral("denied"));
    EXPECT_EQ(m_VendorOp.CreateTableColumnComment(fake.Connection(), QStringLiteral("dbo.Sales"))->Count(), 0);
}

TEST_F(SqlServerVendorTest, SourcesOfTablesAndStoredObjects)
{
    TFakeVendorConnection &fake = Server();
    // ID is an identity column and not nullable, hence "int identity not null". Price takes its
    // size from PRECISION 10 and SCALE 2, not from LENGTH 9, and its default ((0)) is written as
    // 0. Total has a formula, which replaces the type money. Nullable columns get no null clause.
    fake.Server().AnswerQuery(QStringLiteral("sys.all_columns"),
        TextRows({ "COLUMN_NAME", "DATA_TYPE", "LENGTH", "PRECISION", "SCALE", "IS_NULLABLE", "COLUMN_DEFAULT",
                     "COMPUTE_COLUMN", "is_identity", "COLUMN_COMMENT" },
            { { "ID", "int", 4, 10, 0, 0, QVariant(), QVariant(), 1, QVariant() },
                { "Price", "decimal", 9, 10, 2, 1, "((0))", QVariant(), 0, QVariant() },
                { "Total", "money", 8, 19, 4, 1, QVariant(), "([Price]*[Qty])", 0, QVariant() },
                { "ORDER", "int", 4, 10, 0, 1, QVariant(), QVariant(), 0, QVariant() } }));
    fake.Server().AnswerQuery(
        QStringLiteral("kc.type = 'PK'"), TextRows({ "table_name", "col_name" }, { { "Sales", "ID" }, { "Sales", "ORDER" } }));
    EXPECT_EQ(m_VendorOp.GetSource(fake.Connection(), QStringLiteral("[dbo].[Sales]"), QStringLiteral("TABLE"), QString()),
        QStringLiteral("create table [dbo].[Sales] (\r\n"
                       "  ID int identity not null\r\n"
                       "  , [Price] decimal(10, 2) default 0\r\n"
                       "  , [Total] as ([Price]*[Qty])\r\n"
                       "  , [ORDER] int\r\n"
                       "  , primary key (ID,[ORDER])\r\n"
                       ");\r\n"));

    // The source arrives in pieces that may break inside a word, here "sel" and "ect". They have
    // to be joined with nothing in between.
    fake.Server().AnswerQuery(QStringLiteral("syscomments"),
        TextRows({ "text" }, { { "create view v as sel" }, { "ect 1 as a" } }));
    EXPECT_EQ(m_VendorOp.GetSource(fake.Connection(), QStringLiteral("dbo.v"), QStringLiteral("VIEW"), QString()),
        QStringLiteral("create view v as select 1 as a"));
    EXPECT_TRUE(LastSql().contains(QLatin1String("inner join sys.all_views t")));
    // This answer has to replace the two pieces above; no rows then means an empty source, not an
    // error.
    fake.Server().AnswerQuery(QStringLiteral("syscomments"), TextRows({ "text" }, {}));
    EXPECT_EQ(m_VendorOp.GetSource(fake.Connection(), QStringLiteral("dbo.none"), QStringLiteral("PROCEDURE"), QString()),
        QString());
}

namespace {

TCannedResult PlanRows(std::initializer_list<QVariantList> Rows)
{
    TCannedResult result;
    result.Column(QStringLiteral("StmtText")).Column(QStringLiteral("TotalSubtreeCost"), ftFloat);
    for (const QVariantList &row : Rows)
        result.Row(row);
    return result;
}

// Lists parents before their children. The indent comes from Level() and not from the depth of the
// recursion, so a node that carries a wrong level shows up as a wrongly indented line.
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

TEST_F(SqlServerVendorTest, PlansFromShowPlanRows)
{
    TFakeVendorConnection &fake = Server();
    const TSqlParameterMode nMode = GlobalOption().SqlParameterMode;
    GlobalOption().SqlParameterMode = spmNone;
    fake.Server().AnswerQuery(QStringLiteral("from Sales s"),
        PlanRows({ { "select * from Sales s", 0.0033 },
            { "  |--Clustered Index Scan(OBJECT:([Shop].[dbo].[Sales].[PK_Sales] AS [s]))", 0.0033 },
            { "       |--Index Seek(OBJECT:([Shop].[dbo].[Sales].[IX]))", 0.001 },
            { "  |--Sort", QVariant() }, { " | |", QVariant() }, { "  |--Bad(OBJECT:([a] AS [b]", QVariant() } }));
    TExplainTree tree;
    TExplainInfo info;
    EXPECT_TRUE(m_VendorOp.GetExplain(fake.Connection(), QStringLiteral("select * from Sales s"), tree, info));
    // The first row becomes the root under a fixed text, and its cost 0.0033 is shown as 0.003. A
    // null cost adds nothing to the text. The row made only of bars gives a step with empty text,
    // and the Bad row comes out one level deeper than Sort although both start in the same column.
    EXPECT_EQ(TreeLines(tree), (QStringList { "SHOWPLAN_ALL  (0.003)",
                                   "  Clustered Index Scan(OBJECT:([Shop].[dbo].[Sales].[PK_Sales] AS [s]))  (0.003)",
                                   "    Index Seek(OBJECT:([Shop].[dbo].[Sales].[IX]))  (0.001)", "  Sort", "  ",
                                   "    Bad(OBJECT:([a] AS [b]" }));
    // Three rows name an object, but only the clustered scan gives an entry. Its table name loses
    // the database part [Shop], the alias keeps its brackets and the index name loses them.
    ASSERT_EQ(info.TableAccessList().size(), 1);
    EXPECT_EQ(info.TableAccessList().at(0)->TableName, QStringLiteral("[dbo].[Sales]"));
    EXPECT_EQ(info.TableAccessList().at(0)->TableAlias, QStringLiteral("[s]"));
    EXPECT_EQ(info.TableAccessList().at(0)->IndexNames, QStringList { "PK_Sales" });
    EXPECT_EQ(info.MarkTokens(), QStringList { "Clustered Index Scan" });
    const QStringList sent = fake.Server().Sqls();
    // While SHOWPLAN_ALL is on, the server returns plans instead of running statements. It has to
    // be on before the query and off again after it, or later statements on the connection would
    // not run.
    EXPECT_EQ(sent.mid(sent.size() - 3),
        (QStringList { "set SHOWPLAN_ALL on", "select * from Sales s", "set SHOWPLAN_ALL off" }));

    // A null first cost; a failing statement still switches the option off.
    fake.Server().AnswerQuery(QStringLiteral("set x"), PlanRows({ { "set x on", QVariant() } }));
    TExplainTree setTree;
    m_VendorOp.GetExplain(fake.Connection(), QStringLiteral("set x on"), setTree, info);
    EXPECT_EQ(TreeLines(setTree), QStringList { "SHOWPLAN_ALL" });
    fake.Server().FailOn(QStringLiteral("from nowhere"), QStringLiteral("Invalid object name"));
    TExplainTree failed;
    EXPECT_THROW(m_VendorOp.GetExplain(fake.Connection(), QStringLiteral("select * from nowhere"), failed, info),
        EVelqError);
    EXPECT_EQ(fake.Server().Sqls().last(), QStringLiteral("set SHOWPLAN_ALL off"));

    // A failing switch back after a good plan is raised.
    fake.Server().FailOn(QStringLiteral("SHOWPLAN_ALL off"), QStringLiteral("cannot switch"));
    TExplainTree again;
    // The query still has its plan from above, so the error can only come from switching the
    // option off. This check stands last because the refusal would make a later GetExplain() fail
    // too.
    EXPECT_THROW(m_VendorOp.GetExplain(fake.Connection(), QStringLiteral("select * from Sales s"), again, info),
        EVelqError);
    GlobalOption().SqlParameterMode = nMode;
}
