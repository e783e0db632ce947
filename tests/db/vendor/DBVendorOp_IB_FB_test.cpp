/*
 * Tests the Interbase and Firebird vendor operations on a fake connection that answers from canned
 * catalog rows. Each test registers rows or failures for a piece of SQL, calls an operation and
 * checks the result, the statements sent and, where it matters, the log and the number of commits.
 * The column query feeds several operations, so its result layout is built in one shared helper.
 * Primary keys come from the provider side of the fake and not from a statement.
 */
#include "FakeVendorConnection.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_IB_FB.h"

#include <gtest/gtest.h>

namespace {

class IbFbVendorOpTest : public ::testing::Test
{
protected:
    // Must stay above m_Fake, which is built with its address and is destroyed before it.
    TDBVendorOp_IB_FB m_VendorOp;
    TFakeVendorConnection m_Fake { &m_VendorOp };
    TKqExConnection &Conn() { return m_Fake.Connection(); }
    TFakeVendorServer &Server() { return m_Fake.Server(); }
};

// The columns of the column query, in its order.
TCannedResult ColumnResult()
{
    // Every row added to this result needs nine values in this order: two names, then type, sub
    // type, length, scale, null flag, precision and dimensions.
    TCannedResult result;
    for (const char *sName : { "RDB$FIELD_NAME", "INTERNAL_FIELD_NAME" })
        result.Column(QLatin1String(sName));
    for (const char *sName : { "RDB$FIELD_TYPE", "RDB$FIELD_SUB_TYPE", "RDB$CHARACTER_LENGTH", "RDB$FIELD_SCALE",
             "RDB$NULL_FLAG", "RDB$FIELD_PRECISION", "RDB$DIMENSIONS" })
        result.Column(QLatin1String(sName), ftInteger);
    return result;
}

// A default QVariant is null and stands for SQL NULL in the rows below.
const QVariant kNull;

} // namespace

TEST(IbFbVendorOpRecognitionTest, NativeFirebirdOrAProductNameOfTheFamily)
{
    struct TCase
    {
        const char *sDefinition;
        TInternalDBProviderType ProviderType;
        const char *sProductName;
        bool bAccepted;
    };
    // Either condition is enough. The native Interbase provider is accepted even with the product
    // name FakeDB, and a name containing firebird, interbase or intrbase is accepted in any letter
    // case, even with another provider type. With neither, the driver is refused.
    const TCase cases[] = {
        { "__ConnectionType=Internal;ProviderName=InterBase", iptInterbase, "FakeDB", true },
        { "__ConnectionType=ODBC;DSN=fb", iptUnknown, "Firebird", true },
        { "__ConnectionType=ODBC;DSN=ib", iptUnknown, "InterBase", true },
        { "__ConnectionType=ODBC;DSN=ib", iptUnknown, "intrbase server", true },
        { "__ConnectionType=Internal;ProviderName=PostgreSQL", iptPostgreSQL, "firebird-compatible", true },
        { "__ConnectionType=ODBC;DSN=pg", iptUnknown, "PostgreSQL", false },
        { "__ConnectionType=Internal;ProviderName=PostgreSQL", iptPostgreSQL, "PostgreSQL", false },
    };
    for (const TCase &c : cases) {
        TDBVendorOp_IB_FB vendorOp;
        TFakeVendorConnection fake(&vendorOp, QLatin1String(c.sDefinition));
        fake.Server().ProviderType = c.ProviderType;
        fake.Server().sRDBMSName = QLatin1String(c.sProductName);
        EXPECT_EQ(vendorOp.ValidateDriver(fake.Connection()), c.bAccepted) << c.sProductName;
        // The product line is logged exactly when the driver is accepted, and the decision is made
        // without sending a query.
        EXPECT_EQ(fake.LogLines().contains(QStringLiteral("DB : Interbase / Firebird")), c.bAccepted);
        EXPECT_TRUE(fake.Server().Sqls().isEmpty());
    }
}

TEST_F(IbFbVendorOpTest, NoSchemasAndOnlyCommentsAreSupported)
{
    // The server side offers a schema, to show that the empty list is the operation's own answer
    // and not a lack of data.
    Server().ssSchemas = QStringList { QStringLiteral("S") };
    EXPECT_TRUE(m_VendorOp.CreateSchemaList(Conn()).isEmpty());
    for (int n = dbfSchema; n <= dbfSchemaColumnListDictionary; ++n)
        EXPECT_EQ(m_VendorOp.IsSupport(Conn(), TDBOpFunctionId(n)), n == dbfSetComment) << n;
    EXPECT_EQ(m_VendorOp.CaseIdentifier(), ciUpper);
    EXPECT_EQ(m_VendorOp.QuoteCharStart(), QStringLiteral("\""));
    // The single quote is doubled and the backslash stays as it is, since it is not an escape
    // character here.
    EXPECT_EQ(m_VendorOp.QuoteSqlString(QStringLiteral("it's\\")), QStringLiteral("'it''s\\'"));
}

TEST_F(IbFbVendorOpTest, ColumnTypesAsDeclared)
{
    struct TCase
    {
        const char *sName;
        int nType;
        QVariant SubType;
        QVariant Length;
        int nScale;
        QVariant Precision;
        const char *sType;
        int nExpectedSize;
        int nExpectedScale;
    };
    // For the integer types 7, 8 and 16 the sub type selects NUMERIC (1) or DECIMAL (2), even at
    // scale 0, as in D180. BIG has a precision of 19 but sub type 0 and stays BIGINT. Types
    // without a declared scale report -1, which keeps them apart from a real scale of 0. An
    // unknown type code gives (unknown) and no error.
    const TCase cases[] = {
        { "BIG", 16, 0, kNull, 0, 19, "BIGINT", 0, -1 },
        { "N92", 8, 1, kNull, 2, 9, "NUMERIC(9,2)", 9, 2 },
        { "D92", 8, 2, kNull, 2, 9, "DECIMAL(9,2)", 9, 2 },
        { "N41", 7, 1, kNull, 1, 4, "NUMERIC(4,1)", 4, 1 },
        { "N182", 16, 1, kNull, 2, 18, "NUMERIC(18,2)", 18, 2 },
        { "D180", 16, 2, kNull, 0, 18, "DECIMAL(18,0)", 18, 0 },
        // A scaled integer of the old dialect records neither sub type nor
        // precision.
        { "OLD", 8, kNull, kNull, 3, kNull, "NUMERIC(9,3)", 9, 3 },
        { "I", 8, 0, kNull, 0, 0, "INTEGER", 0, -1 },
        { "S", 7, kNull, kNull, 0, kNull, "SMALLINT", 0, -1 },
        { "B", 23, kNull, kNull, 0, kNull, "BOOLEAN", 0, -1 },
        { "V40", 37, 0, 40, 0, kNull, "VARCHAR(40)", 40, -1 },
        { "C1", 14, 0, 1, 0, kNull, "CHAR(1)", 1, -1 },
        { "T", 261, 1, kNull, 0, kNull, "BLOB SUB_TYPE TEXT", 0, -1 },
        { "BIN", 261, 0, kNull, 0, kNull, "BLOB SUB_TYPE BINARY", 0, -1 },
        { "B5", 261, 5, kNull, 0, kNull, "BLOB SUB_TYPE 5", 0, -1 },
        { "Q", 9, kNull, kNull, 0, kNull, "BIGINT", 0, -1 },
        { "DP", 27, kNull, kNull, 0, kNull, "DOUBLE PRECISION", 0, -1 },
        { "TS", 35, kNull, kNull, 0, kNull, "TIMESTAMP", 0, -1 },
        { "TSZ", 29, kNull, kNull, 0, kNull, "TIMESTAMP WITH TIME ZONE", 0, -1 },
        { "X", 99, kNull, kNull, 0, kNull, "(unknown)", 0, -1 },
    };
    TCannedResult result = ColumnResult();
    for (const TCase &c : cases) {
        // Catalog names come padded; the column query negates the scale.
        result.Row({ QLatin1String(c.sName) + QLatin1String("   "), QStringLiteral("RDB$1"), c.nType, c.SubType,
            c.Length, c.nScale, c.nType == 8 ? QVariant(1) : kNull, c.Precision, kNull });
    }
    // The fragment matches the column query by its table alias RF, which the comment query on the
    // same table does not use.
    Server().AnswerQuery(QStringLiteral("from RDB$RELATION_FIELDS RF"), result);
    Server().PrimaryKeys.insert(QStringLiteral("T"), QStringLiteral("I"));

    const auto list = m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("T"));
    // One statement for the whole list: the primary key set above is obtained without a query of
    // its own.
    ASSERT_EQ(Server().Sqls().size(), 1);
    EXPECT_TRUE(Server().Sqls().first().contains(QStringLiteral("where RF.RDB$RELATION_NAME = 'T' order by")));
    ASSERT_EQ(list->Count(), std::size(cases));
    for (qsizetype i = 0; i < list->Count(); ++i) {
        const TCase &c = cases[i];
        const auto column = list->GetColumnInfo(i);
        EXPECT_EQ(column->Name(), QLatin1String(c.sName));
        EXPECT_EQ(column->DataType(), QLatin1String(c.sType)) << c.sName;
        EXPECT_EQ(column->nSize(), c.nExpectedSize) << c.sName;
        EXPECT_EQ(column->nScale(), c.nExpectedScale) << c.sName;
        // Size() is the character length as text and is empty when that is null, whereas nSize()
        // also holds a precision. N92 therefore has an empty Size() but an nSize() of 9.
        EXPECT_EQ(column->Size(), c.Length.isNull() ? QString() : QString::number(c.Length.toInt())) << c.sName;
        // The rows set the null flag for type 8 and leave it null for the others, so both outcomes
        // are covered.
        EXPECT_EQ(column->IsNotNull(), c.nType == 8) << c.sName;
        // The native type and the default value are not filled from this query.
        EXPECT_EQ(column->NDataType(), ftUnknown);
        EXPECT_TRUE(column->DefalutValue().isEmpty());
    }
    EXPECT_EQ(list->PrimaryKeys(), QStringLiteral("I"));
}

TEST_F(IbFbVendorOpTest, ArrayColumnsGetTheirDimensions)
{
    // The second column claims one dimension, but no dimension rows are registered for it; it must
    // fall back to plain INTEGER without brackets.
    Server().AnswerQuery(QStringLiteral("from RDB$RELATION_FIELDS RF"),
        ColumnResult()
            .Row({ QStringLiteral("ARR"), QStringLiteral("RDB$12  "), 8, 0, kNull, 0, kNull, 0, 2 })
            .Row({ QStringLiteral("NODIM"), QStringLiteral("RDB$13"), 8, 0, kNull, 0, kNull, 0, 1 }));
    // Found under RDB$12 although the column row has trailing blanks, so the internal name has to
    // be trimmed first. The bounds 1 to 3 are written as 3, and 0 to 5 as 0:5, which gives
    // INTEGER[3,0:5].
    Server().AnswerQuery(QStringLiteral("RDB$FIELD_NAME='RDB$12'"),
        TCannedResult()
            .Column(QStringLiteral("RDB$DIMENSION"), ftInteger)
            .Column(QStringLiteral("RDB$LOWER_BOUND"), ftInteger)
            .Column(QStringLiteral("RDB$UPPER_BOUND"), ftInteger)
            .Row({ 0, 1, 3 })
            .Row({ 1, 0, 5 }));
    const auto list = m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("T"));
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->GetColumnInfo(0)->DataType(), QStringLiteral("INTEGER[3,0:5]"));
    EXPECT_EQ(list->GetColumnInfo(1)->DataType(), QStringLiteral("INTEGER"));
    // Statement 0 is the column query. The order by matters because the bounds are joined in the
    // order they arrive.
    EXPECT_EQ(Server().Sqls().at(1),
        QStringLiteral("select * from RDB$FIELD_DIMENSIONS where RDB$FIELD_NAME='RDB$12' order by RDB$DIMENSION"));
}

TEST_F(IbFbVendorOpTest, ServersWithoutDimensionsGetTheQueryWithoutThem)
{
    // Simulates a server whose catalog lacks this column. The first query fails and is repeated
    // with NULL in its place, which explains the two statements and the type without brackets.
    Server().FailOn(QStringLiteral("F.RDB$DIMENSIONS"), QStringLiteral("Column unknown F.RDB$DIMENSIONS"));
    Server().AnswerQuery(QStringLiteral("NULL as RDB$DIMENSIONS"),
        ColumnResult().Row({ QStringLiteral("A"), QStringLiteral("RDB$1"), 8, 0, kNull, 0, kNull, 0, kNull }));
    const auto list = m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("T"));
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetColumnInfo(0)->DataType(), QStringLiteral("INTEGER"));
    EXPECT_EQ(Server().Sqls().size(), 2);

    // A failure of the second query too is the caller's.
    Server().FailOn(QStringLiteral("NULL as RDB$DIMENSIONS"), QStringLiteral("lost"));
    EXPECT_THROW(m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("T")), std::exception);
}

TEST_F(IbFbVendorOpTest, LookUpsUseTheUnquotedNameAsALiteral)
{
    // Nothing is registered for these four calls. They run on empty results, which must not throw,
    // and just the statement text is of interest.
    m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("\"Mixed\""));
    m_VendorOp.CreateTableColumnComment(Conn(), QStringLiteral("\"Mixed\""));
    m_VendorOp.CreateExtendPropertyList(Conn(), QStringLiteral("\"Mixed\""), QStringLiteral("TABLE"));
    m_VendorOp.GetViewSource(Conn(), QStringLiteral("\"O'Brien\""));
    const QStringList sqls = Server().Sqls();
    // One statement per call, in call order; the indexes below depend on it.
    ASSERT_EQ(sqls.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sqls.at(i).contains(QStringLiteral(" = 'Mixed'"))) << sqls.at(i).toStdString();
    // The identifier quotes are removed before the literal is built, and the single quote in the
    // name is doubled for it.
    EXPECT_TRUE(sqls.at(3).endsWith(QStringLiteral("RDB$RELATION_NAME = 'O''Brien'")));
}

TEST_F(IbFbVendorOpTest, CommentsWithoutPadding)
{
    // The same rows serve the table and the column query. Blanks are trimmed from the name, which
    // would otherwise not be found as a key, and from the comment.
    const TCannedResult comments = TCannedResult()
                                       .Column(QStringLiteral("NAME"))
                                       .Column(QStringLiteral("COMMENTS"))
                                       .Row({ QStringLiteral("CUSTOMER   "), QStringLiteral("顧客  ") })
                                       .Row({ QStringLiteral("Mixed"), QStringLiteral("x") });
    Server().AnswerQuery(QStringLiteral("from RDB$RELATIONS where RDB$DESCRIPTION is not null"), comments);
    Server().AnswerQuery(QStringLiteral("from RDB$RELATION_FIELDS where RDB$DESCRIPTION"), comments);
    // The schema argument has no effect, as this product has no schemas.
    const auto tables = m_VendorOp.CreateTableCommentList(Conn(), QStringLiteral("ignored"));
    EXPECT_EQ(tables->Count(), 2);
    EXPECT_EQ(tables->Get(QStringLiteral("CUSTOMER")), QStringLiteral("顧客"));
    EXPECT_EQ(tables->Get(QStringLiteral("Mixed")), QStringLiteral("x"));
    const auto columns = m_VendorOp.CreateTableColumnComment(Conn(), QStringLiteral("CUSTOMER"));
    EXPECT_EQ(columns->Get(QStringLiteral("CUSTOMER")), QStringLiteral("顧客"));
    // The column comments are limited to one table and read in field order.
    EXPECT_TRUE(Server().Sqls().at(1).endsWith(QStringLiteral("RDB$RELATION_NAME = 'CUSTOMER' order by RDB$FIELD_ID")));
}

TEST_F(IbFbVendorOpTest, PropertyLinesOfTheCatalogRow)
{
    // The lines follow the column order of the row, and the integer 7 is written as plain text.
    Server().AnswerQuery(QStringLiteral("from RDB$PROCEDURES where RDB$PROCEDURE_NAME = 'P'"),
        TCannedResult()
            .Column(QStringLiteral("RDB$PROCEDURE_NAME"))
            .Column(QStringLiteral("RDB$PROCEDURE_ID"), ftInteger)
            .Row({ QStringLiteral("P"), 7 }));
    EXPECT_EQ(m_VendorOp.CreateExtendPropertyList(Conn(), QStringLiteral("P"), QStringLiteral("PROCEDURE")),
        QStringList({ QStringLiteral("RDB$PROCEDURE_NAME=P"), QStringLiteral("RDB$PROCEDURE_ID=7") }));
    // No row: no lines. Other object types ask nothing.
    EXPECT_TRUE(m_VendorOp.CreateExtendPropertyList(Conn(), QStringLiteral("V"), QStringLiteral("VIEW")).isEmpty());
    EXPECT_TRUE(m_VendorOp.CreateExtendPropertyList(Conn(), QStringLiteral("G"), QStringLiteral("SEQUENCE")).isEmpty());
    // The procedure and the view each sent one query; the sequence sent none.
    EXPECT_EQ(Server().Sqls().size(), 2);

    // A failing read ends the list quietly, with a line in the log.
    Server().FailOn(QStringLiteral("from RDB$RELATIONS"), QStringLiteral("no permission"));
    // Unlike the column list, this read does not pass the failure on to the caller: the list is
    // empty and the log gets the name and the server's message.
    EXPECT_TRUE(m_VendorOp.CreateExtendPropertyList(Conn(), QStringLiteral("T"), QStringLiteral("TABLE")).isEmpty());
    EXPECT_TRUE(m_Fake.LogLines().contains(QStringLiteral("Properties of T : no permission")));
}

TEST_F(IbFbVendorOpTest, ViewsGiveTheirStoredSourceAndTablesAGeneratedOne)
{
    Server().AnswerQuery(QStringLiteral("select RDB$VIEW_SOURCE from RDB$RELATIONS"),
        TCannedResult().Column(QStringLiteral("RDB$VIEW_SOURCE"), ftMemo).Row({ QStringLiteral("select a from t") }));
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("V"), QStringLiteral("VIEW"), QString()),
        QStringLiteral("select a from t"));
    // A procedure has no stored source here, so the result is empty and no error.
    EXPECT_TRUE(m_VendorOp.GetSource(Conn(), QStringLiteral("P"), QStringLiteral("PROCEDURE"), QString()).isEmpty());

    Server().AnswerQuery(QStringLiteral("from RDB$RELATION_FIELDS RF"),
        ColumnResult().Row({ QStringLiteral("ID"), QStringLiteral("RDB$1"), 8, 0, kNull, 0, 1, 0, kNull }));
    Server().PrimaryKeys.insert(QStringLiteral("T"), QStringLiteral("ID"));
    // The statement is built from the column list: the null flag 1 gives not null, and the key
    // from the provider becomes a line of its own that starts with a comma. Lines end in CR LF,
    // including the last.
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("T"), QStringLiteral("TABLE"), QString()),
        QStringLiteral("create table T (\r\n  ID INTEGER not null\r\n  , primary key (ID)\r\n);\r\n"));
}

TEST_F(IbFbVendorOpTest, CatalogReadsCloseOnlyTheTransactionTheyOpened)
{
    // Makes the fake behave like a server on which any statement starts a transaction, so a read
    // outside a user transaction has something to close.
    Server().bStatementsOpenTransaction = true;

    // The user's own transaction stays open and uncommitted.
    Conn().BeginTrans();
    m_VendorOp.CreateTableColumnComment(Conn(), QStringLiteral("T"));
    m_VendorOp.CreateProcedureList(Conn(), QString());
    EXPECT_TRUE(Conn().InTransaction());
    // Not a single commit may have happened, as it would also have saved the user's pending
    // changes.
    EXPECT_EQ(Server().nCommits, 0);
    Conn().RollbackTrans();

    m_VendorOp.CreateTableCommentList(Conn(), QString());
    m_VendorOp.CreateTableList(Conn(), QString(), true, true);
    EXPECT_FALSE(Conn().InTransaction());
    // Two reads outside a transaction, each closed by its own commit.
    EXPECT_EQ(Server().nCommits, 2);

    // Also when the read fails, quietly or not.
    Server().FailOn(QStringLiteral("RDB$"), QStringLiteral("broken"));
    // The procedure list is a provider call and not a statement, so the failure on RDB$ does not
    // reach it and it has to be made to fail separately.
    Server().FailingProviderCalls << QStringLiteral("CreateProcedureList");
    EXPECT_THROW(m_VendorOp.GetViewSource(Conn(), QStringLiteral("V")), std::exception);
    EXPECT_THROW(m_VendorOp.CreateProcedureList(Conn(), QString()), std::exception);
    m_VendorOp.CreateExtendPropertyList(Conn(), QStringLiteral("T"), QStringLiteral("TABLE"));
    EXPECT_FALSE(Conn().InTransaction());
    // The two commits from before plus one for each of the three failing reads, whether the
    // failure was thrown or only logged.
    EXPECT_EQ(Server().nCommits, 5);
}
