/*
 * Tests the SQLite operations in two ways. SQLiteVendorTest runs real statements on an SQLite file
 * and checks what comes back about columns, keys, constraints, plans and sources. SQLiteFakeTest
 * puts the same operations on a fake connection, whose CreateText() and PlanRows() supply cut-off
 * create texts, inconsistent plan rows and failing queries. Literals and product recognition are
 * tested without either fixture. Tables have to be created before the operations are asked about
 * them, since the answers come from the database itself.
 */
#include "LiveVendorTest.h"
#include "db/connection/ColumnList.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/FKList.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "support/QtPrinters.h"

#include <QRegularExpression>

namespace {

// The SQLite operations on a fresh SQLite file, chosen from the program's list.
class SQLiteVendorTest : public LiveVendorTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, because Connect() comes from it.
        LiveVendorTest::SetUp();
        m_pConnection = &Connect(SQLiteDefinition());
        // The connection picks its own operations. The cast gives null if it picked another
        // product's, and a failed assertion here keeps the test body from running with a null
        // pointer.
        m_pVendorOp = dynamic_cast<TDBVendorOp_SQLite *>(m_pConnection->VendorOp());
        ASSERT_TRUE(m_pVendorOp);
    }

    TKqExConnection &Conn() { return *m_pConnection; }
    TDBVendorOp_SQLite &Op() { return *m_pVendorOp; }
    void Run(std::initializer_list<const char *> Statements)
    {
        for (const char *sSql : Statements)
            Conn().ExecuteSQL(QString::fromUtf8(sSql));
    }

private:
    // Both pointers are borrowed; the fixture frees neither.
    TKqExConnection *m_pConnection = nullptr;
    TDBVendorOp_SQLite *m_pVendorOp = nullptr;
};

// The texts of the children of a plan node, depth first: "text/child/...".
QStringList PlanLines(const TExplainNode &Node, const QString &sIndent = QString())
{
    // Two more blanks per level, so a grandchild of the root starts with four. The pattern in
    // PlanIsATreeUnderItsRoot counts on that.
    QStringList lines { sIndent + Node.Text() };
    for (const auto &child : Node.Children())
        lines << PlanLines(*child, sIndent + QStringLiteral("  "));
    return lines;
}

} // namespace

TEST_F(SQLiteVendorTest, RecognisedAndLogged)
{
    // The line was logged while SetUp() connected, before the test body began.
    EXPECT_TRUE(LogLines().contains(QStringLiteral("DB : SQLite")));
    EXPECT_EQ(Op().GetRDBMSName(Conn()), QStringLiteral("SQLite"));
    EXPECT_TRUE(Op().IsSupport(Conn(), dbfExplain));
    EXPECT_TRUE(Op().IsSupport(Conn(), dbfConstraintList));
    EXPECT_FALSE(Op().IsSupport(Conn(), dbfSchema));
}

TEST_F(SQLiteVendorTest, GeneratedColumnsAreMarkedWithTheirExpression)
{
    // The text is full of commas that do not end a column: in a quoted name, a comment, a string
    // and the list of a check. Splitting at any of them would shift the columns after it, so the
    // count of six and the positions of c and d show whether the text was cut correctly.
    Run({ "create table g (a int, b int, \"b,x\" int default (1 + 2), -- a comment, with a comma\n"
          "c INTEGER GENERATED ALWAYS AS (a+b) STORED, d text as (a || ',' || \"b,x\"), e int check (e in (1, 2)))" });
    const std::unique_ptr<TColumnList> columns = Op().CreateTableColumnDetailList(Conn(), QStringLiteral("g"));
    ASSERT_EQ(columns->Count(), 6);
    for (const int nPlain : { 0, 1, 2, 5 })
        EXPECT_FALSE(columns->GetColumnInfo(nPlain)->IsVirtualColumn()) << nPlain;
    const auto c = columns->GetColumnInfo(3);
    EXPECT_TRUE(c->IsVirtualColumn());
    EXPECT_EQ(c->DataType(), QStringLiteral("<Virtual column>"));
    // The definition comes back in upper case, with the word after the brackets kept behind two
    // blanks. For d, which has no such word, it ends at the bracket.
    EXPECT_EQ(c->VirtualColumnDef(), QStringLiteral("(A+B)  STORED"));
    const auto d = columns->GetColumnInfo(4);
    EXPECT_TRUE(d->IsVirtualColumn());
    EXPECT_EQ(d->VirtualColumnDef(), QStringLiteral("(A || ',' || \"B,X\")"));
}

// The column list carries the key's columns in key order, whether the key
// is the rowid alias, a column's own clause or a table constraint.
TEST_F(SQLiteVendorTest, ColumnListsCarryTheTablesKey)
{
    const struct
    {
        const char *pszCreate;
        const char *pszKey;
    } cases[] = {
        { "create table k1 (emp_id INTEGER PRIMARY KEY, name text)", "emp_id" },
        { "create table k2 (code text primary key, name text)", "code" },
        { "create table k3 (a int, \"B\" int, c int, primary key (\"B\", a))", "B,a" },
        { "create table k4 (a int, b int)", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszCreate);
        Conn().ExecuteSQL(QString::fromUtf8(c.pszCreate));
        // Takes the third word of the statement as the table name, so a new case has to begin with
        // "create table", the name and a blank.
        const QString sTable = QString::fromUtf8(c.pszCreate).section(u' ', 2, 2);
        // The table was created after the connection may have cached its table list, so the cache
        // is emptied before the name is looked up.
        Conn().ClearTableListCache();
        // Bare, quoted as the program quotes it, and in SQLite's own schema.
        for (const QString &sName : { sTable, Conn().SafedFullObjectName(QString(), sTable), QStringLiteral("main.") + sTable }) {
            // For k3 the key is "B,a", the order of the key clause, although the table declares a
            // first. The column list and the direct question have to agree.
            EXPECT_EQ(Conn().CreateTableColumnDetailList(sName)->PrimaryKeys(), QString::fromUtf8(c.pszKey)) << qPrintable(sName);
            EXPECT_EQ(Conn().GetTablePrimaryKey(sName), QString::fromUtf8(c.pszKey)) << qPrintable(sName);
        }
        EXPECT_EQ(Conn().CreateTableColumnDetailList(QStringLiteral("main.") + sTable)->GetColumnInfo(0)->DataType(),
            Conn().CreateTableColumnDetailList(sTable)->GetColumnInfo(0)->DataType());
    }
}

TEST_F(SQLiteVendorTest, ForeignKeysAreNamedPerTableAndTakeTheParentKeyWhenUnnamed)
{
    Run({ "create table p (x int, y int, primary key (x, y))", "create table q (k int primary key)",
        "create table t (a int, b int, c int, foreign key (a, b) references p (x, y) on delete cascade, "
        "foreign key (c) references q)" });
    // Two empty names ask for the keys of the whole database. The key over a and b counts as one
    // entry with its columns joined by commas, which makes two entries in total.
    const std::unique_ptr<TFKList> keys = Op().CreateFkList(Conn(), QString(), QString());
    ASSERT_EQ(keys->Count(), 2);
    // Ids count from the last declared key.
    const auto toQ = keys->GetFkInfo(0);
    // The name is built from the table that holds the key and the key's id. The clause "references
    // q" names no column, so k has to be looked up as the primary key of q.
    EXPECT_EQ(toQ->FkName, QStringLiteral("t_fk0"));
    EXPECT_EQ(toQ->PkTableName, QStringLiteral("q"));
    EXPECT_EQ(toQ->PkColumns, QStringLiteral("k"));
    EXPECT_EQ(toQ->FkColumns, QStringLiteral("c"));
    const auto toP = keys->GetFkInfo(1);
    EXPECT_EQ(toP->FkName, QStringLiteral("t_fk1"));
    EXPECT_EQ(toP->FkTableName, QStringLiteral("t"));
    EXPECT_EQ(toP->PkColumns, QStringLiteral("x,y"));
    EXPECT_EQ(toP->FkColumns, QStringLiteral("a,b"));
    EXPECT_EQ(toP->DeleteRule, QStringLiteral("CASCADE"));
    EXPECT_EQ(toP->UpdateRule, QStringLiteral("NO ACTION"));
}

TEST_F(SQLiteVendorTest, ConstraintsComeWithTheirColumns)
{
    Run({ "create table u (a int, b int, c int, primary key (a, b), constraint uc unique (c))" });
    const std::unique_ptr<TConstraintList> constraints = Op().CreateConstraintList(Conn(), QStringLiteral("u"));
    QStringList lines;
    // Type and columns are joined into one line per constraint, so a wrong order of constraints
    // fails the comparison as well as a wrong column.
    for (qsizetype i = 0; i < constraints->Count(); ++i) {
        const auto info = constraints->GetConstraintInfo(i);
        lines << info->ConstraintType + u':' + info->ConstraintContents;
    }
    EXPECT_EQ(lines, QStringList({ "PRIMARY KEY:a,b", "UNIQUE:c" }));
}

TEST_F(SQLiteVendorTest, PlanIsATreeUnderItsRoot)
{
    Run({ "create table t (a int, b int)" });
    TExplainTree tree;
    TExplainInfo info;
    ASSERT_TRUE(Op().GetExplain(Conn(), QStringLiteral("select * from t where a in (select b from t)"), tree, info));
    ASSERT_EQ(tree.Roots().size(), 1u);
    const QStringList lines = PlanLines(*tree.TopItem());
    EXPECT_EQ(lines.first(), QStringLiteral("(0) EXPLAIN QUERY PLAN"));
    // The subquery's scan hangs one level below its step.
    ASSERT_GE(lines.size(), 3);
    // The outer scan has only two blanks before its bracket and does not match, so exactly one hit
    // proves the nesting. Step ids are matched as digits because their values are up to SQLite.
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^    \\(\\d+\\) SCAN t"))).size() == 1)
        << lines.join(u'\n').toStdString();
    // The mark reads SCAN TABLE although the step texts say SCAN t, and it is listed once for the
    // whole plan.
    EXPECT_EQ(info.MarkTokens(), QStringList({ "SCAN TABLE" }));
}

TEST_F(SQLiteVendorTest, SourcesOfIndexesAndTriggersAreFoundByTheirOwnName)
{
    Run({ "create table t (a int, b int)", "create index ix_t on t (a)",
        "create trigger tr_t after insert on t begin update t set b = 1; end" });
    const QString sTable = Op().GetSource(Conn(), QStringLiteral("t"), QStringLiteral("TABLE"), QString());
    // The table was created with lower-case keywords; SQLite stores the start of the statement in
    // upper case.
    EXPECT_TRUE(sTable.startsWith(QLatin1String("CREATE TABLE t"))) << sTable.toStdString();
    EXPECT_TRUE(Op().GetSource(Conn(), QStringLiteral("ix_t"), QStringLiteral("INDEX"), QString())
                    .contains(QLatin1String("ix_t")));
    EXPECT_TRUE(Op().GetSource(Conn(), QStringLiteral("tr_t"), QStringLiteral("TRIGGER"), QString())
                    .contains(QLatin1String("tr_t")));
    // The type limits the search, so the table t must not be found when an index of that name is
    // asked for.
    EXPECT_TRUE(Op().GetSource(Conn(), QStringLiteral("t"), QStringLiteral("INDEX"), QString()).isEmpty());
}

TEST(SQLiteLiteralTest, ValuesUseSQLiteFunctions)
{
    TDBVendorOp_SQLite op;
    // With zero milliseconds the plain functions are used and the text still ends in .000. Any
    // other value, such as 7, is padded to .007 and switches to STRFTIME with %f.
    EXPECT_EQ(op.DateToExpression(EncodeDate(2024, 1, 31)), QStringLiteral("DATE('2024-01-31')"));
    EXPECT_EQ(op.TimeToExpression(EncodeTime(13, 5, 9, 0)), QStringLiteral("TIME('13:05:09.000')"));
    EXPECT_EQ(op.DateTimeToExpression(EncodeDateTime(2024, 1, 31, 13, 5, 9, 0)),
        QStringLiteral("DATETIME('2024-01-31 13:05:09.000')"));
    // The functions above would drop milliseconds.
    EXPECT_EQ(op.TimeToExpression(EncodeTime(13, 5, 9, 7)), QStringLiteral("STRFTIME('%H:%M:%f','13:05:09.007')"));
    EXPECT_EQ(op.DateTimeToExpression(EncodeDateTime(2024, 1, 31, 13, 5, 9, 7)),
        QStringLiteral("STRFTIME('%Y-%m-%d %H:%M:%f','2024-01-31 13:05:09.007')"));
    EXPECT_EQ(op.BinaryToExpression(QByteArray::fromHex("01ab")), QStringLiteral("X'01AB'"));
}

namespace {

// The SQLite operations on a fake native SQLite connection, for texts and
// answers a real file never gives.
class SQLiteFakeTest : public ::testing::Test
{
protected:
    SQLiteFakeTest()
    {
        Server().ProviderType = iptSQLite;
        // Plays the driver's answer: whatever the table, two plain INT columns a and c. What a
        // test finds beyond that was added by the operations from the create text.
        Server().OnColumnDetailList = [](const QString &) {
            auto list = std::make_unique<TColumnList>();
            for (const char *sName : { "a", "c" })
                list->AddColumnInfo(QLatin1String(sName), QStringLiteral("INT"), ftInteger, QString(), 0, 0, false,
                    QString(), false, QString(), QString());
            return list;
        };
    }
    TKqExConnection &Conn() { return m_Fake.Connection(); }
    TFakeVendorServer &Server() { return m_Fake.Server(); }
    void CreateText(const QString &sSql)
    {
        Server().AnswerQuery(
            QStringLiteral("from sqlite_master"), TCannedResult().Column(QStringLiteral("sql")).Row({ sSql }));
    }
    // Takes pairs of step id and parent id. The detail text is the same in each row, so steps
    // differ only by their ids.
    void PlanRows(std::initializer_list<std::pair<int, int>> Rows)
    {
        TCannedResult result;
        result.Column(QStringLiteral("id"), ftInteger)
            .Column(QStringLiteral("parent"), ftInteger)
            .Column(QStringLiteral("detail"));
        for (const auto &[nId, nParent] : Rows)
            result.Row({ nId, nParent, QStringLiteral("SCAN t") });
        Server().AnswerQuery(QStringLiteral("explain query plan"), result);
    }

    // Has to be declared before m_Fake, which is given its address when it is built and is
    // destroyed first.
    TDBVendorOp_SQLite m_VendorOp;
    TFakeVendorConnection m_Fake { &m_VendorOp };
};

} // namespace

TEST_F(SQLiteFakeTest, DriverListStaysWhenTheCreateTextIsMissingAndUnclosedTextIsReadToItsEnd)
{
    // No create text has been supplied yet, so the driver's list has to come through unchanged.
    auto columns = m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("t"));
    ASSERT_EQ(columns->Count(), 2);
    EXPECT_EQ(columns->GetColumnInfo(1)->DataType(), QStringLiteral("INT"));

    // Table constraints are skipped wherever they stand; items beyond the
    // driver's columns are ignored.
    CreateText(QStringLiteral("CREATE TABLE t (CONSTRAINT k PRIMARY KEY (a), a int, /* c, */ c int GENERATED "
                              "ALWAYS AS (a*2), extra int"));
    // The constraint in front must not be taken for a column, nor the comma inside the comment for
    // the end of one. The item extra has no counterpart among the driver's two columns.
    columns = m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("t"));
    EXPECT_FALSE(columns->GetColumnInfo(0)->IsVirtualColumn());
    EXPECT_TRUE(columns->GetColumnInfo(1)->IsVirtualColumn());
    EXPECT_EQ(columns->GetColumnInfo(1)->VirtualColumnDef(), QStringLiteral("(A*2)"));

    CreateText(QStringLiteral("CREATE TABLE t (a int, c int GENERATED ALWAYS AS (a*2"));
    columns = m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("t"));
    // With no closing bracket the expression runs to the end of the text instead of failing.
    EXPECT_EQ(columns->GetColumnInfo(1)->VirtualColumnDef(), QStringLiteral("(A*2"));
}

TEST_F(SQLiteFakeTest, PlanStepsMustNameAKnownParentOnce)
{
    TExplainTree tree;
    TExplainInfo info;
    PlanRows({ { 2, 0 }, { 5, 2 } });
    ASSERT_TRUE(m_VendorOp.GetExplain(Conn(), QStringLiteral("select 1"), tree, info));
    // Items are numbered in the order they were added, with the root as 0. The step with id 5 is
    // therefore item 2, and its parent, id 2, is item 1.
    EXPECT_EQ(tree.GetItem(2)->Text(), QStringLiteral("(5) SCAN t"));
    EXPECT_EQ(tree.GetItem(2)->Parent(), tree.GetItem(1));
    // The first set names parent 7, which no row has introduced; the second uses id 2 twice. Both
    // have to raise instead of giving a misplaced step.
    for (const auto &rows : { std::initializer_list<std::pair<int, int>> { { 2, 7 } }, { { 2, 0 }, { 2, 0 } } }) {
        TExplainTree broken;
        PlanRows(rows);
        EXPECT_THROW(m_VendorOp.GetExplain(Conn(), QStringLiteral("select 1"), broken, info), std::exception);
    }
}

TEST_F(SQLiteFakeTest, FailedForeignKeyQueryFallsBackToTheDriverAndIsLogged)
{
    Server().FailOn(QStringLiteral("pragma_foreign_key_list"), QStringLiteral("no pragma"));
    EXPECT_EQ(m_VendorOp.CreateFkList(Conn(), QString(), QString())->Count(), 0);
    // The two empty names appear in the recorded call, which shows that they were passed on to the
    // driver as given. The error reaches the log but not the caller.
    EXPECT_TRUE(Server().ProviderCalls.contains(QStringLiteral("CreateFkList(,)")));
    EXPECT_TRUE(m_Fake.LogLines().contains(QStringLiteral("TDBVendorOp_SQLite.CreateFkList() failed. :no pragma")));
}

TEST(SQLiteRecognitionTest, ClaimsSQLiteByDriverProviderOrProductName)
{
    TDBVendorOp_SQLite op;
    struct TCase
    {
        const char *sDefinition;
        const char *sDBMSName;
        bool bClaimed;
    };
    for (const TCase &c : { TCase { "__ConnectionType=ODBC;Provider=SQLite.1", "", true },
             TCase { "__ConnectionType=ODBC;DataSource=x", "SQLite3 ODBC", true },
             TCase { "__ConnectionType=ODBC;DataSource=x", "PostgreSQL", false } }) {
        // The product name has to be in place before the connection opens, so the fake is built
        // with false and connected by hand. In the first case the name is empty and the provider
        // has to be enough.
        TFakeVendorConnection fake(&op, QLatin1String(c.sDefinition), false);
        fake.Server().Properties.insert(QStringLiteral("DBMS Name"), QLatin1String(c.sDBMSName));
        fake.Connection().Connect();
        EXPECT_EQ(op.ValidateDriver(fake.Connection()), c.bClaimed) << c.sDefinition << " " << c.sDBMSName;
    }
}
