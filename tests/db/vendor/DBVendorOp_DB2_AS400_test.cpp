/*
 * Checks the DB2 for IBM i operations against a fake server that records each statement and
 * replies by matching a fragment of its text. A test scripts rows with AnswerQuery or errors with
 * FailOn, calls the operation directly, then compares the statements sent and the objects built
 * from the rows. Scripted replies and recorded statements stay in place within a test, so the
 * order of the steps matters, and later replies take over from earlier ones for the same fragment.
 * The comment options are global, so the fixture saves and restores them around each test.
 */
#include "FakeVendorConnection.h"
#include "MySqlVendorFixture.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_DB2_AS400.h"
#include "settings/KqOption.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class Db2ForIbmiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before they are overwritten, since the options are shared by the whole process and
        // other tests would otherwise inherit these values.
        m_nSeparator = GlobalOption().TableCommentSeparator;
        m_bTrim = GlobalOption().Db2TromCommentDb2_400;
        GlobalOption().TableCommentSeparator = 7;
        GlobalOption().Db2TromCommentDb2_400 = true;
        m_Fake = std::make_unique<TFakeVendorConnection>(&m_VendorOp);
        // The schema name comes back padded with blanks. Statements for unqualified names are
        // expected to hold 'APP', so the padding has to be trimmed on the way.
        Fake().AnswerQuery(QStringLiteral("current schema"), TextRows({ "S" }, { { "APP   " } }));
        Fake().AnswerQuery(QStringLiteral("QSYS2.SCHEMATA"), TextRows({ "SCHEMA_NAME" }, { { "APP" } }));
    }
    void TearDown() override
    {
        GlobalOption().TableCommentSeparator = m_nSeparator;
        GlobalOption().Db2TromCommentDb2_400 = m_bTrim;
    }
    TKqExConnection &Conn() { return m_Fake->Connection(); }
    TFakeVendorServer &Fake() { return m_Fake->Server(); }
    // Needs at least one recorded statement, because last() may not be called on an empty list.
    QString LastSql() const { return m_Fake->Server().Sqls().last(); }
    // The statements sent after the first one holding sPart.
    QStringList SqlsAfter(const QString &sPart) const
    {
        const QStringList sqls = m_Fake->Server().Sqls();
        for (qsizetype i = 0; i < sqls.size(); ++i) {
            if (sqls.at(i).contains(sPart))
                return sqls.mid(i + 1);
        }
        // An empty result means either that no statement held the fragment or that the matching
        // one was the last sent. Callers therefore check for it before they call first().
        return {};
    }

    // Declared before m_Fake so that it is destroyed after it; the connection holds a pointer to
    // this object.
    TDBVendorOp_DB2_AS400 m_VendorOp;
    std::unique_ptr<TFakeVendorConnection> m_Fake;
    quint32 m_nSeparator = 0;
    bool m_bTrim = false;
};

} // namespace

TEST_F(Db2ForIbmiTest, RecognitionAndFeatures)
{
    // An internal DB2 provider, or a driver whose DBMS name hints at DB2 or IBM, is confirmed by
    // one probe of QSYS2.SYSTABLES. If the probe fails the product is declined, as with "ibm
    // informix". A name such as "PostgreSQL" is declined without sending a statement. The two ways
    // of being recognised also log differently spelled names.
    const struct
    {
        const char *sDefinition;
        TInternalDBProviderType Type;
        const char *sDbmsName;
        bool bProbeFails;
        bool bClaimed;
        const char *sLogLine;
        int nStatements;
    } cases[] = {
        { "__ConnectionType=Internal;ProviderName=DB2", iptDB2, "", false, true, "DB : IBM Db2/400", 1 },
        { "__ConnectionType=Internal;ProviderName=DB2", iptDB2, "", true, false, nullptr, 1 },
        { "__ConnectionType=ODBC;DSN=x", iptUnknown, "DB2 UDB for AS/400", false, true, "DB : IBM DB2/400", 1 },
        { "__ConnectionType=ODBC;DSN=x", iptUnknown, "ibm informix", true, false, nullptr, 1 },
        { "__ConnectionType=ODBC;DSN=x", iptUnknown, "PostgreSQL", false, false, nullptr, 0 },
    };
    for (const auto &c : cases) {
        TFakeVendorConnection fake(nullptr, QLatin1String(c.sDefinition));
        fake.Server().ProviderType = c.Type;
        fake.Server().Properties.insert(QStringLiteral("DBMS Name"), QLatin1String(c.sDbmsName));
        if (c.bProbeFails)
            fake.Server().FailOn(QStringLiteral("QSYS2.SYSTABLES"), QStringLiteral("no such table"));
        // Connecting may already have sent statements; clearing them leaves only what
        // ValidateDriver sends to be counted.
        fake.Server().ClearStatements();
        EXPECT_EQ(m_VendorOp.ValidateDriver(fake.Connection()), c.bClaimed) << c.sDbmsName;
        EXPECT_EQ(fake.Server().Sqls().size(), c.nStatements) << c.sDbmsName;
        if (c.nStatements) {
            EXPECT_EQ(fake.Server().Sqls().first(), QStringLiteral("select count(*) from QSYS2.SYSTABLES"));
        }
        const QStringList lines = fake.LogLines();
        // A declined product must not leave a recognition line in the log, so the count is checked
        // for both outcomes.
        EXPECT_EQ(lines.filter(QStringLiteral("DB : IBM")).size(), c.sLogLine ? 1 : 0) << c.sDbmsName;
        if (c.sLogLine) {
            EXPECT_TRUE(lines.contains(QLatin1String(c.sLogLine))) << c.sDbmsName;
        }
    }

    // The function id itself is the index, so the table needs one entry per id in enum order. An
    // id inserted in the middle shifts the later answers.
    const bool expected[] = { true, true, true, false, true, false, false, true, false, false, false };
    for (int i = dbfSchema; i <= dbfSchemaColumnListDictionary; ++i)
        EXPECT_EQ(m_VendorOp.IsSupport(Conn(), TDBOpFunctionId(i)), expected[i]) << i;
}

TEST_F(Db2ForIbmiTest, SessionSchemaAndNames)
{
    EXPECT_EQ(m_VendorOp.GetCurrentSchema(Conn()), QStringLiteral("APP"));
    EXPECT_EQ(LastSql(), QStringLiteral("select current schema from SYSIBM.SYSDUMMY1"));

    // A quote character inside the name is doubled within the quoted identifier, so my"S is sent
    // as "my""S".
    m_VendorOp.SetCurrentSchema(Conn(), QStringLiteral("my\"S"));
    EXPECT_EQ(LastSql(), QStringLiteral("set schema \"my\"\"S\""));
    // The fragment "set schema" does not occur in "set current schema", so only the first form is
    // refused and the second form can be seen taking over.
    Fake().FailOn(QStringLiteral("set schema"), QStringLiteral("refused"));
    Fake().ClearStatements();
    m_VendorOp.SetCurrentSchema(Conn(), QStringLiteral("LIB"));
    EXPECT_EQ(Fake().Sqls(), (QStringList { "set schema \"LIB\"", "set current schema \"LIB\"" }));
    // With both forms refused there is nothing left to try, and the error has to reach the caller.
    Fake().FailOn(QStringLiteral("set current schema"), QStringLiteral("refused too"));
    EXPECT_THROW(m_VendorOp.SetCurrentSchema(Conn(), QStringLiteral("LIB")), EVelqError);

    // The qualified name is split at the dot into a schema and a table condition, so the current
    // schema plays no part here.
    Fake().AnswerQuery(QStringLiteral("count(*) as CNT from QSYS2.SYSTABLES"), TextRows({ "CNT" }, { { "1" } }));
    EXPECT_TRUE(m_VendorOp.IsTable(Conn(), QStringLiteral("LIB.T")));
    EXPECT_EQ(LastSql(), QStringLiteral("select count(*) as CNT from QSYS2.SYSTABLES where TABLE_SCHEMA = 'LIB'"
                                        " and TABLE_NAME = 'T'"));
    // The second column is called CNT but carries the table's schema. The result joins it to the
    // table name, giving LIB.ORDERS, and the apostrophe in the index name is doubled in the
    // literal.
    Fake().AnswerQuery(QStringLiteral("QSYS2.SYSINDEXES"), TextRows({ "TABLE_NAME", "CNT" }, { { "ORDERS", "LIB" } }));
    EXPECT_EQ(m_VendorOp.IndexToTableName(Conn(), QStringLiteral("LIB.IX'1")), QStringLiteral("LIB.ORDERS"));
    EXPECT_EQ(LastSql(), QStringLiteral("select TABLE_NAME, TABLE_SCHEMA as CNT from QSYS2.SYSINDEXES"
                                        " where INDEX_SCHEMA = 'LIB' and INDEX_NAME = 'IX''1'"));
}

TEST_F(Db2ForIbmiTest, SchemasTablesAndColumns)
{
    // The failure takes over from the answer set in SetUp. The list is then gathered from the
    // schemas found in the table catalog, and their trailing blanks are trimmed.
    Fake().FailOn(QStringLiteral("QSYS2.SCHEMATA"), QStringLiteral("denied"));
    Fake().AnswerQuery(QStringLiteral("group by TABLE_SCHEMA"), TextRows({ "SCHEMA_NAME" }, { { "APP  " }, { "QGPL" } }));
    EXPECT_EQ(m_VendorOp.CreateSchemaList(Conn()), (QStringList { "APP", "QGPL" }));
    EXPECT_EQ(LastSql(), QStringLiteral("select TABLE_SCHEMA as SCHEMA_NAME from QSYS2.SYSTABLES"
                                        " group by TABLE_SCHEMA order by TABLE_SCHEMA"));

    // Both filters appear here: the given schema, with its apostrophe doubled, and the exclusion
    // of SYS schemas that comes with the first flag being false. The later call with an empty
    // schema and true sends neither.
    m_VendorOp.CreateTableList(Conn(), QStringLiteral("o'k"), false, false);
    EXPECT_EQ(LastSql(), QStringLiteral("select rtrim(TABLE_NAME), rtrim(TABLE_SCHEMA), TABLE_TYPE from QSYS2.SYSTABLES"
                                        " where TABLE_TYPE in ('P', 'L', 'T', 'A') and TABLE_SCHEMA = 'o''k'"
                                        " and TABLE_SCHEMA not like 'SYS%'"));
    // One row for each kind: P reads as a plain table, L as a view, A as a synonym and M as a
    // materialized view. The last row's schema, SYSIBM, is what makes it a system object, while
    // the APP rows are not.
    Fake().AnswerQuery(QStringLiteral("TABLE_TYPE from QSYS2.SYSTABLES"),
        TextRows({ "1", "2", "TABLE_TYPE" }, { { "PF", "APP", "P" }, { "LF", "APP", "L" }, { "AL", "APP", "A" },
                                                 { "MQT", "SYSIBM", "M" } }));
    const auto tables = m_VendorOp.CreateTableList(Conn(), QString(), true, false);
    EXPECT_EQ(LastSql(), QStringLiteral("select rtrim(TABLE_NAME), rtrim(TABLE_SCHEMA), TABLE_TYPE from QSYS2.SYSTABLES"
                                        " where TABLE_TYPE in ('P', 'L', 'T', 'A')"));
    ASSERT_EQ(tables->Count(), 4);
    EXPECT_FALSE(tables->GetTableInfo(0)->IsView());
    EXPECT_TRUE(tables->GetTableInfo(1)->IsView());
    EXPECT_TRUE(tables->GetTableInfo(2)->IsSynonym());
    EXPECT_TRUE(tables->GetTableInfo(3)->IsMaterializedView());
    EXPECT_TRUE(tables->GetTableInfo(3)->IsSystem());
    EXPECT_FALSE(tables->GetTableInfo(0)->IsSystem());

    // The four types cover the ways of writing a size. DECIMAL shows length and scale, VARCHAR
    // shows its length alone, and NUMERIC and GRAPHIC show neither even though the catalog returns
    // a length. Where no scale is shown, nScale is -1, including for the NUMERIC row whose catalog
    // scale is 0.
    Fake().AnswerQuery(QStringLiteral("QSYS2.SYSCOLUMNS c"),
        TextRows({ "COLNAME", "TYPENAME", "LENGTH", "SCALE", "NULLS", "DEFAULT_VALUE" },
            { { "AMOUNT", "DECIMAL", 10, 2, "N", "0" }, { "NAME", "VARCHAR", 40, QVariant(), "Y", QVariant() },
                { "N", "NUMERIC", 9, 0, "Y", QVariant() }, { "G", "GRAPHIC", 8, QVariant(), "Y", QVariant() } }));
    Fake().AnswerQuery(QStringLiteral("QSYS2.SYSKEYCST"), TextRows({ "COLUMN_NAME" }, { { "AMOUNT" }, { "NAME" } }));
    // An unquoted name is folded to upper case before the catalog is searched, so orders is looked
    // up as ORDERS in the current schema.
    const auto columns = m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("orders"));
    // The key query is sent after the column query, so the column statement is picked out by its
    // fragment. value(0) gives an empty string instead of failing when nothing matched.
    EXPECT_EQ(Fake().Sqls().filter(QStringLiteral("QSYS2.SYSCOLUMNS")).value(0),
        QStringLiteral("select c.COLUMN_NAME as COLNAME, c.DATA_TYPE as TYPENAME, c.LENGTH, c.NUMERIC_SCALE as SCALE,"
                       " c.IS_NULLABLE as NULLS, c.COLUMN_DEFAULT as DEFAULT_VALUE from QSYS2.SYSCOLUMNS c"
                       " where c.TABLE_SCHEMA = 'APP' and c.TABLE_NAME = 'ORDERS' order by c.ORDINAL_POSITION"));
    EXPECT_EQ(LastSql(), QStringLiteral("select KC.COLUMN_NAME from QSYS2.SYSCST C inner join QSYS2.SYSKEYCST KC"
                                        " on KC.CONSTRAINT_SCHEMA = C.CONSTRAINT_SCHEMA"
                                        " and KC.CONSTRAINT_NAME = C.CONSTRAINT_NAME"
                                        " where C.CONSTRAINT_TYPE = 'PRIMARY KEY' and C.TABLE_SCHEMA = 'APP'"
                                        " and C.TABLE_NAME = 'ORDERS' order by KC.ORDINAL_POSITION"));
    ASSERT_EQ(columns->Count(), 4);
    const struct
    {
        const char *sType;
        int nScale;
    } types[] = { { "DECIMAL(10, 2)", 2 }, { "VARCHAR(40)", -1 }, { "NUMERIC", -1 }, { "GRAPHIC", -1 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(columns->GetColumnInfo(i)->DataType(), QLatin1String(types[i].sType));
        EXPECT_EQ(columns->GetColumnInfo(i)->nScale(), types[i].nScale);
    }
    // NULLS holds "N" for the first column and "Y" for the second; only "N" means not null.
    EXPECT_TRUE(columns->GetColumnInfo(0)->IsNotNull());
    EXPECT_FALSE(columns->GetColumnInfo(1)->IsNotNull());
    // Key columns are joined by commas in the order the key query returns them, which its
    // ORDINAL_POSITION sort fixes.
    EXPECT_EQ(columns->PrimaryKeys(), QStringLiteral("AMOUNT,NAME"));
    EXPECT_FALSE(columns->WithComment());

    // A quoted name keeps its case, so the catalog finds it.
    m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("\"Mixed\".\"Case\""));
    // The statement for orders is still recorded, so the last match is the one that belongs to
    // this call.
    EXPECT_TRUE(Fake().Sqls().filter(QStringLiteral("QSYS2.SYSCOLUMNS")).last().contains(
        QLatin1String("c.TABLE_SCHEMA = 'Mixed' and c.TABLE_NAME = 'Case'")));
}

TEST_F(Db2ForIbmiTest, IndexesKeysAndConstraints)
{
    // The rows hold one index column each and are grouped by index name: IX1 collects A and B, and
    // IX2 gets the single column "C D", whose blank must not split it in two.
    Fake().AnswerQuery(QStringLiteral("QSYS2.SYSKEYS"),
        TextRows({ "INDEX_NAME", "COLUMN_NAME", "ISNUNIQUE", "ISPRIMARY" },
            { { "IX1", "A", "1", "0" }, { "IX1", "B", "1", "0" }, { "IX2", "C D", "0", "0" } }));
    const auto indexes = m_VendorOp.CreateIndexList(Conn(), QStringLiteral("T"));
    EXPECT_EQ(LastSql(), QStringLiteral("select\r\n  K.INDEX_NAME,\r\n  K.COLUMN_NAME,\r\n"
                                        "  case when I.IS_UNIQUE in ('U', 'V') then '1' else '0' end as ISNUNIQUE,\r\n"
                                        "  '0' as ISPRIMARY\r\nfrom QSYS2.SYSKEYS K\r\n"
                                        "  inner join QSYS2.SYSINDEXES I\r\n"
                                        "    on I.INDEX_SCHEMA = K.INDEX_SCHEMA and I.INDEX_NAME = K.INDEX_NAME\r\n"
                                        "where I.TABLE_SCHEMA = 'APP' and I.TABLE_NAME = 'T'\r\n"
                                        "order by K.INDEX_NAME, K.ORDINAL_POSITION"));
    ASSERT_EQ(indexes->Count(), 2);
    EXPECT_EQ(indexes->GetIndexInfo(0)->ColumnList().Count(), 2);
    EXPECT_TRUE(indexes->GetIndexInfo(0)->IsUnique());
    // The statement returns a constant '0' for ISPRIMARY, so an index read this way is not
    // reported as the primary key, unique or not.
    EXPECT_FALSE(indexes->GetIndexInfo(0)->IsPrimaryKey());
    EXPECT_FALSE(indexes->GetIndexInfo(1)->IsUnique());
    EXPECT_EQ(indexes->GetIndexInfo(1)->ColumnList().Count(), 1);

    // Keys, indexes and constraints that cannot be read.
    Fake().FailOn(QStringLiteral("QSYS2.SYSKEYS"), QStringLiteral("no index"));
    Fake().FailOn(QStringLiteral("QSYS2.SYSKEYCST"), QStringLiteral("no key"));
    // Cleared so that the SYSCAT check below sees only statements sent after the failures were set
    // up.
    Fake().ClearStatements();
    EXPECT_EQ(m_VendorOp.CreateIndexList(Conn(), QStringLiteral("T"))->Count(), 0);
    EXPECT_EQ(m_VendorOp.GetTablePrimaryKey(Conn(), QStringLiteral("T")), QString());
    // Index list and primary key simply come back empty when their query fails; neither turns to
    // the SYSCAT catalog. The constraint list below behaves differently and does go on to
    // SYSCAT.KEYCOLUSE.
    EXPECT_TRUE(Fake().Sqls().filter(QStringLiteral("SYSCAT")).isEmpty());
    m_VendorOp.CreateConstraintList(Conn(), QStringLiteral("T"));
    EXPECT_TRUE(LastSql().contains(QLatin1String("SYSCAT.KEYCOLUSE")));
    const QStringList lines = m_Fake->LogLines();
    // Both methods log the failure under their own name with the server's message. The text is
    // compared exactly, including the Japanese prefix.
    EXPECT_TRUE(lines.contains(QStringLiteral("エラー : TDBVendorOp_DB2_AS400.GetTablePrimaryKey() : no key")));
    EXPECT_TRUE(lines.contains(QStringLiteral("エラー : TDBVendorOp_DB2_AS400.CreateConstraintList() : no key")));
}

TEST_F(Db2ForIbmiTest, ConstraintsFromKeysAndChecks)
{
    // Constraint rows also come one per column, so the two PK rows merge into one entry with the
    // contents "A,B". The type is returned padded, as "PRIMARY KEY ", and must be trimmed to
    // match.
    Fake().AnswerQuery(QStringLiteral("QSYS2.SYSKEYCST"),
        TextRows({ "CONSTRAINT_NAME", "CONSTRAINT_TYPE", "CONSTRAINT_TYPE_POS", "COLUMN_NAME" },
            { { "PK", "PRIMARY KEY ", 1, "A" }, { "PK", "PRIMARY KEY ", 1, "B" }, { "UQ", "UNIQUE", 2, "C" } }));
    // Check constraints come from a second query and follow the keys in the list. Their contents
    // are the condition itself, with trailing blanks removed.
    Fake().AnswerQuery(QStringLiteral("QSYS2.SYSCHKCST"), TextRows({ "CONSTRAINT_NAME", "DEFINITION" }, { { "CK", "A > 0  " } }));
    const auto constraints = m_VendorOp.CreateConstraintList(Conn(), QStringLiteral("T"));
    ASSERT_EQ(constraints->Count(), 3);
    const char *const expected[][3]
        = { { "PK", "PRIMARY KEY", "A,B" }, { "UQ", "UNIQUE", "C" }, { "CK", "CHECK", "A > 0" } };
    for (int i = 0; i < 3; ++i) {
        const auto info = constraints->GetConstraintInfo(i);
        EXPECT_EQ(info->ConstraintName, QLatin1String(expected[i][0]));
        EXPECT_EQ(info->ConstraintType, QLatin1String(expected[i][1]));
        EXPECT_EQ(info->ConstraintContents, QLatin1String(expected[i][2]));
        // The rows carry neither schema nor table, so both come from the request: the current
        // schema APP and the table T.
        EXPECT_EQ(info->ConstraintSchemaName, QStringLiteral("APP"));
        EXPECT_EQ(info->ConstraintTableName, QStringLiteral("T"));
    }
}

TEST_F(Db2ForIbmiTest, CommentSeparatorsJoinShortTextAndComment)
{
    // Several bits may be set, but only one separator results, and the lowest set bit decides. So
    // 7, which is 1 + 2 + 4, gives a tab, and 2 + 8 gives a line break although 8 alone gives a
    // comma. With no bit set, or only high bits without a separator, the result is empty.
    const struct
    {
        quint32 nBits;
        const char *sSeparator;
    } separators[] = { { 7, "\t" }, { 2 + 8, "\r\n" }, { 4, ":" }, { 8, "," }, { 16, ";" }, { 0, "" },
        { 0xF0000000, "" } };
    for (const auto &c : separators) {
        GlobalOption().TableCommentSeparator = c.nBits;
        EXPECT_EQ(TDBVendorOp_DB2_AS400::GetCommentSeparator(), QLatin1String(c.sSeparator)) << c.nBits;
    }

    // The heading is preferred as the short text, and the column text is used when the heading is
    // empty or merely repeats the column name, as CUST does. The long comment is added only when
    // it is not empty and a separator is chosen. Without a separator the short text stands alone,
    // or the long comment if there is no short text. Trimming comes after joining and folds runs
    // of white space into one blank, so even the tab in "Short\tLong  text" becomes a blank.
    const struct
    {
        quint32 nBits;
        bool bTrim;
        const char *sHeading, *sText, *sLong, *sComment;
    } columns[] = {
        { 7, true, "", "Short", "Long  text", "Short Long text" },
        { 7, false, "", "Short", "Long", "Short\tLong" },
        { 2 + 8, false, "Head", "", "Long", "Head\r\nLong" },
        { 0, false, "Head", "Short", "Long", "Head" },
        { 0, false, "", "", "Long", "Long" },
        { 4, false, "CUST", "Customer", "Master key", "Customer:Master key" },
        { 4, false, "Head", "Short", "", "Head" },
        { 4, true, "  a \r\n b ", "", "", "a b" },
    };
    for (const auto &c : columns) {
        GlobalOption().TableCommentSeparator = c.nBits;
        GlobalOption().Db2TromCommentDb2_400 = c.bTrim;
        // The fragment is the same on each pass, so the new row must replace the previous one. The
        // column is named CUST throughout, which is what makes the heading "CUST" count as a
        // repeat.
        Fake().AnswerQuery(QStringLiteral("QSYS2.SYSCOLUMNS"),
            TextRows({ "COLUMN_NAME", "COLUMN_HEADING", "COLUMN_TEXT", "COMMENTS" },
                { { "CUST", c.sHeading, c.sText, c.sLong } }));
        const auto comments = m_VendorOp.CreateTableColumnComment(Conn(), QStringLiteral("T"));
        EXPECT_EQ(comments->Get(QStringLiteral("CUST")), QString::fromUtf8(c.sComment)) << c.sHeading << c.sLong;
    }
    EXPECT_EQ(LastSql(), QStringLiteral("select rtrim(COLUMN_NAME) as COLUMN_NAME, rtrim(COLUMN_HEADING) as COLUMN_HEADING,"
                                        " rtrim(COLUMN_TEXT) as COLUMN_TEXT, rtrim(LONG_COMMENT) as COMMENTS"
                                        " from QSYS2.SYSCOLUMNS where (COLUMN_HEADING is not null"
                                        " or COLUMN_TEXT is not null or LONG_COMMENT is not null)"
                                        " and TABLE_SCHEMA = 'APP' and TABLE_NAME = 'T'"));

    // A table's short text and comment are always joined when a separator is
    // chosen, even when one of them is empty.
    const struct
    {
        quint32 nBits;
        const char *sLabel, *sLong, *sComment;
    } tables[] = { { 4, "Short", "", "Short:" }, { 4, "", "Long", ":Long" }, { 0, "Short", "Long", "Short" },
        { 0, "", "Long", "Long" } };
    // Trimming is off so that the expected texts show the joined parts unchanged.
    GlobalOption().Db2TromCommentDb2_400 = false;
    for (const auto &c : tables) {
        GlobalOption().TableCommentSeparator = c.nBits;
        Fake().AnswerQuery(QStringLiteral("LABEL"),
            TextRows({ "SCHEMA_NAME", "TABLE_NAME", "LABEL", "COMMENTS" }, { { "APP", "T", c.sLabel, c.sLong } }));
        const auto comments = m_VendorOp.CreateTableCommentList(Conn(), QStringLiteral("APP"));
        // Table comments are stored under the schema and table name together, unlike column
        // comments, which use the bare column name.
        EXPECT_EQ(comments->Get(QStringLiteral("APP.T")), QLatin1String(c.sComment)) << c.sLabel << c.sLong;
    }
    EXPECT_EQ(LastSql(), QStringLiteral("select rtrim(TABLE_SCHEMA) as SCHEMA_NAME, rtrim(TABLE_NAME) as TABLE_NAME,"
                                        " rtrim(TABLE_TEXT) as LABEL, LONG_COMMENT as COMMENTS from QSYS2.SYSTABLES"
                                        " where (TABLE_TEXT is not null or LONG_COMMENT is not null)"
                                        " and TABLE_SCHEMA = 'APP'"));
}

TEST_F(Db2ForIbmiTest, FailingListsFallBackToTheDb2Catalog)
{
    // Each case names the catalog that is refused, the call that reads it and a part of the
    // statement that must come straight after. The fragments with conditions also show that schema
    // and table are carried over to the SYSCAT query, with the unquoted t folded to T.
    const struct
    {
        const char *sFailing;
        std::function<void(TDBVendorOp_DB2_AS400 &, TKqExConnection &)> Call;
        const char *sFollowing;
    } cases[] = {
        { "QSYS2.SYSTABLES", [](auto &Op, auto &Conn) { Op.CreateTableList(Conn, QString(), true, true); },
            "SYSCAT.TABLES where TYPE" },
        { "QSYS2.SYSCOLUMNS", [](auto &Op, auto &Conn) { Op.CreateTableColumnDetailList(Conn, QStringLiteral("t")); },
            "c.TABSCHEMA = 'APP' and c.TABNAME = 'T'" },
        { "QSYS2.SYSTABLES", [](auto &Op, auto &Conn) { Op.CreateTableCommentList(Conn, QStringLiteral("APP")); },
            "from SYSCAT.TABLES where REMARKS is not null and TABSCHEMA = 'APP'" },
        { "QSYS2.SYSCOLUMNS", [](auto &Op, auto &Conn) { Op.CreateTableColumnComment(Conn, QStringLiteral("T")); },
            "TABSCHEMA='APP' and TABNAME='T'" },
        { "QSYS2.SYSTABLES",
            [](auto &Op, auto &Conn) { Op.CreateExtendPropertyList(Conn, QStringLiteral("T"), QStringLiteral("TABLE")); },
            "from SYSCAT.TABLES where TABSCHEMA='APP' and TABNAME='T'" },
    };
    for (const auto &c : cases) {
        Fake().FailOn(QLatin1String(c.sFailing), QStringLiteral("denied"), true);
        // Several cases refuse the same catalog, so statements left from an earlier one would be
        // matched first by SqlsAfter.
        Fake().ClearStatements();
        c.Call(m_VendorOp, Conn());
        const QStringList following = SqlsAfter(QLatin1String(c.sFailing));
        // Stops the test here, because first() below needs a non-empty list.
        ASSERT_FALSE(following.isEmpty()) << c.sFailing;
        EXPECT_TRUE(following.first().contains(QLatin1String(c.sFollowing))) << qPrintable(following.first());
    }

    Fake().FailOn(QStringLiteral("QSYS2.SCHEMATA"), QStringLiteral("denied"));
    // Schemas have two QSYS2 sources, the schema catalog and the grouped table catalog. Both must
    // fail before SYSCAT is read, which makes that query the third statement, at index 2.
    Fake().FailOn(QStringLiteral("group by TABLE_SCHEMA"), QStringLiteral("denied"));
    Fake().ClearStatements();
    m_VendorOp.CreateSchemaList(Conn());
    EXPECT_EQ(Fake().Sqls().value(2), QStringLiteral("select SCHEMANAME from SYSCAT.SCHEMATA order by SCHEMANAME"));
    // Two queries fail but only one line is logged for the method. Its prefix is the English
    // "Error", unlike the lines for the primary key and the constraints.
    EXPECT_EQ(m_Fake->LogLines().filter(QStringLiteral("Error : TDBVendorOp_DB2_AS400.CreateSchemaList()")).size(), 1);
}

TEST_F(Db2ForIbmiTest, PropertiesListEveryColumnOfTheTableRow)
{
    // The single catalog row is turned into one "name=value" line per column, in column order. A
    // null value keeps its line with nothing after the equals sign, so TABLE_TEXT is still listed.
    Fake().AnswerQuery(QStringLiteral("select *"),
        TextRows({ "TABLE_NAME", "TABLE_SCHEMA", "TABLE_TEXT" }, { { "T", "APP", QVariant() } }));
    EXPECT_EQ(m_VendorOp.CreateExtendPropertyList(Conn(), QStringLiteral("T"), QStringLiteral("VIEW")),
        (QStringList { "TABLE_NAME=T", "TABLE_SCHEMA=APP", "TABLE_TEXT=" }));
    // A view is looked up in the same table catalog as a table, by schema and name, with no
    // condition on its type.
    EXPECT_EQ(LastSql(), QStringLiteral("select *\r\nfrom QSYS2.SYSTABLES\r\nwhere TABLE_SCHEMA = 'APP'\r\n"
                                        "  and TABLE_NAME = 'T'"));
}
