/*
 * Exercises the base TDBVendorOp, and a few product subclasses of it, against a fake server
 * instead of a database. The fixture holds the operations object and a fake connection built on
 * it. A test first scripts the server with table lists, keys, canned results or failures, then
 * calls the operations and compares their answers with the recorded SQL statements and provider
 * calls. Those records grow during a test unless cleared, so the order and number of calls are
 * part of what is checked. Small subclasses change one trait, such as case folding or quote
 * characters, and several are run on the same fake connection.
 */
#include "FakeVendorConnection.h"
#include "core/FormatSettings.h"
#include "core/ListErrors.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/ProcList.h"
#include "db/connection/PublicSynonymList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/SqlErrorInfo.h"
#include "db/connection/TableList.h"
#include "db/connection/TriggerList.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_Redshift.h"
#include "support/FakeShellServices.h"

#include <gtest/gtest.h>

namespace {

// Operations of a product that folds names to lower case.
class TLowerVendorOp : public TDBVendorOp
{
public:
    // The base starts with ciUpper. With ciLower the quoting turns round: low goes bare into a
    // statement, while EMP needs quotes.
    TLowerVendorOp() { m_ciCaseIdentifier = ciLower; }
};

// Treats the backslash as an escape character inside string literals, so QuoteSqlString has to
// double it as well as the quote.
class TBackslashVendorOp : public TDBVendorOp
{
public:
    TBackslashVendorOp() { m_bBackSlashEscape = true; }
};

// Has different opening and closing quotes, which shows that the table source takes each end from
// its own virtual method: Name becomes [Name].
class TBracketVendorOp : public TDBVendorOp
{
public:
    QString QuoteCharStart() override { return QStringLiteral("["); }
    QString QuoteCharEnd() override { return QStringLiteral("]"); }
};

// Overrides only the opening quote.
class TBackquoteVendorOp : public TDBVendorOp
{
public:
    // The inherited closing quote follows this one, so QuoteCharEnd gives a backquote as well.
    QString QuoteCharStart() override { return QStringLiteral("`"); }
};

// Changes only the reported family. That is enough for the type name Date to map to ftDateTime,
// where the base gives ftDate.
class TOracleLikeVendorOp : public TDBVendorOp
{
public:
    TDBVendorFamily VendorFamily() const override { return dvfOracle; }
};

// Answers with a version of its own while the fake server reports another, so a major number of 12
// can only have come through this override.
class TFixedVersionVendorOp : public TDBVendorOp
{
public:
    QString GetRDBMSVersion(TKqExConnection &) override { return QStringLiteral("12.1"); }
};

// Builds a column list from tuples of name, type, not-null flag and default text. The other
// arguments of AddColumnInfo are the same for each column, with ftUnknown as the field type, so a
// test can vary only these four.
std::unique_ptr<TColumnList> Columns(
    std::initializer_list<std::tuple<const char *, const char *, bool, const char *>> c)
{
    auto list = std::make_unique<TColumnList>();
    for (const auto &[sName, sType, bNotNull, sDefault] : c) {
        list->AddColumnInfo(QString::fromUtf8(sName), QString::fromUtf8(sType), ftUnknown, QString(), 0, 0, bNotNull,
            QString::fromUtf8(sDefault), false, QString(), QString());
    }
    return list;
}

// The base operations on a connection to a fake server.
class VendorOpTest : public ::testing::Test
{
protected:
    // Declared before m_Fake, which takes its address. Members are built in this order and
    // destroyed in reverse, so the fake connection never outlives the operations it points to.
    TDBVendorOp m_VendorOp;
    TFakeVendorConnection m_Fake { &m_VendorOp };
    TKqExConnection &Conn() { return m_Fake.Connection(); }
    TFakeVendorServer &Server() { return m_Fake.Server(); }
    // Picks the recorded calls of one provider method. The opening parenthesis belongs to the
    // filter, so a longer method name that merely begins with sName is not counted.
    QStringList Calls(const QString &sName) { return m_Fake.Server().ProviderCalls.filter(sName + u'('); }
};

// Columns ID and NAME of table T, primary key ID.
void ServeTableT(TFakeVendorServer &Server)
{
    // The name must match exactly. For another table the list is empty rather than an error, which
    // is how a test gets an unknown table.
    Server.OnColumnDetailList = [](const QString &sTable) {
        if (sTable != QLatin1String("T"))
            return std::make_unique<TColumnList>();
        return Columns({ { "ID", "INTEGER", true, "" }, { "NAME", "VARCHAR(20)", false, "'x'" } });
    };
    Server.PrimaryKeys.insert(QStringLiteral("T"), QStringLiteral("ID"));
}

} // namespace

TEST_F(VendorOpTest, BaseClaimsEveryConnectionAndLogsAnUnknownProduct)
{
    EXPECT_TRUE(m_VendorOp.ValidateDriver(Conn()));
    // The base accepts the connection without recognising a product, and the log names it Unknown.
    EXPECT_TRUE(m_Fake.LogLines().contains(QStringLiteral("DB : Unknown")));
}

TEST_F(VendorOpTest, OnlySchemasAreSupportedAndOnlyWhenTheProviderListsOne)
{
    EXPECT_FALSE(m_VendorOp.IsSupport(Conn(), dbfSchema));
    // One listed schema is enough to turn dbfSchema on; with none listed it was refused just
    // above.
    Server().ssSchemas = QStringList { QStringLiteral("public") };
    // Goes through the ids by number and casts each one back. An id placed outside these two ends
    // would not be checked.
    for (int n = dbfSchema; n <= dbfSchemaColumnListDictionary; ++n)
        EXPECT_EQ(m_VendorOp.IsSupport(Conn(), TDBOpFunctionId(n)), n == dbfSchema) << n;
}

TEST_F(VendorOpTest, CatalogListsComeFromTheProvider)
{
    Server().OnTableList = [](const QString &sSchema) {
        auto list = std::make_unique<TTableList>();
        list->AddTableInfo(
            sSchema + QLatin1String(".T"), sSchema, QStringLiteral("T"), false, false, false, false, true);
        return list;
    };
    Server().PrimaryKeys.insert(QStringLiteral("S.T"), QStringLiteral("A,B"));
    EXPECT_EQ(m_VendorOp.CreateTableList(Conn(), QStringLiteral("S"), true, true)->GetTableInfo(0)->TableName,
        QStringLiteral("T"));
    EXPECT_EQ(m_VendorOp.GetTablePrimaryKey(Conn(), QStringLiteral("S.T")), QStringLiteral("A,B"));
    EXPECT_EQ(m_VendorOp.CreateIndexList(Conn(), QStringLiteral("S.T"))->Count(), 0);
    EXPECT_EQ(m_VendorOp.CreateFkList(Conn(), QString(), QStringLiteral("S.T"))->Count(), 0);
    EXPECT_EQ(m_VendorOp.CreateConstraintList(Conn(), QStringLiteral("S.T"))->Count(), 0);
    EXPECT_EQ(m_VendorOp.CreateProcedureList(Conn(), QStringLiteral("S"))->Count(), 0);
    // The provider returns one parameter list, and the operation wraps it as the only entry of a
    // list of overloads.
    const auto overloads = m_VendorOp.CreateProcedureParameterListAll(Conn(), QStringLiteral("S.P"));
    // Fatal on purpose: first() must not be called on an empty list.
    ASSERT_EQ(overloads->Count(), 1);
    ASSERT_TRUE(overloads->Items().first());
    // Compares the whole record, so each operation above must have made exactly one provider call,
    // in this order and with the names unchanged. An empty place, as in CreateFkList(,S.T), is an
    // argument passed on as an empty string.
    EXPECT_EQ(Server().ProviderCalls,
        QStringList({ QStringLiteral("CreateTableList(S)"), QStringLiteral("GetTablePrimaryKey(S.T)"),
            QStringLiteral("CreateIndexList(S.T)"), QStringLiteral("CreateFkList(,S.T)"),
            QStringLiteral("CreateConstraintList(S.T)"), QStringLiteral("CreateProcedureList(S)"),
            QStringLiteral("CreateProcedureParameterList(S.P,)") }));
}

TEST_F(VendorOpTest, OtherListsAndAnswersAreNeutral)
{
    EXPECT_EQ(m_VendorOp.CreateTriggerList(Conn(), QStringLiteral("T"))->Count(), 0);
    EXPECT_TRUE(m_VendorOp.CreatePublicSynonymList(Conn())->Items().isEmpty());
    EXPECT_EQ(m_VendorOp.CreateTableCommentList(Conn(), QStringLiteral("S"))->Count(), 0);
    EXPECT_EQ(m_VendorOp.CreateTableColumnComment(Conn(), QStringLiteral("T"))->Count(), 0);
    // An absent value here, not an empty list as in the calls around it, so a caller has to test
    // for it before use.
    EXPECT_FALSE(m_VendorOp.CreateChildPartitionList(Conn(), QStringLiteral("T")).has_value());
    EXPECT_EQ(m_VendorOp.CreateObjectList(Conn(), QStringLiteral("S"))->Count(), 0);
    EXPECT_EQ(m_VendorOp.CreateAdminObjectList(Conn())->Count(), 0);
    EXPECT_TRUE(m_VendorOp.CreateExtendPropertyList(Conn(), QStringLiteral("T"), QStringLiteral("TABLE")).isEmpty());
    EXPECT_FALSE(m_VendorOp.IsOmittableSchema(Conn(), QStringLiteral("S")));
    TExplainTree tree;
    TExplainInfo info;
    EXPECT_FALSE(m_VendorOp.GetExplain(Conn(), QStringLiteral("select 1"), tree, info));
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_FALSE(m_VendorOp.IsRowLimitQuery(QStringLiteral("select * from t limit 1")));
    // The base cannot limit rows, and says so with an empty string instead of handing back the
    // statement unlimited.
    EXPECT_EQ(m_VendorOp.ToRowLimitQuery(QStringLiteral("select * from t"), 10), QString());
    EXPECT_TRUE(m_VendorOp.IsAsyncSupport());
    EXPECT_EQ(m_VendorOp.ShowControlPanel(Conn(), nullptr), nullptr);
    // The bytes have no literal form in the base, so the word null stands in the expression.
    EXPECT_EQ(m_VendorOp.BinaryToExpression(QByteArrayLiteral("\x01\x02")), QStringLiteral("null"));
    // The three fields start with values of their own, so a field that is reset can be told from
    // one left alone. Only Position becomes -1; Line and Col keep 2 and 3.
    TSqlErrorInfo error;
    error.Position = 5;
    error.Line = 2;
    error.Col = 3;
    m_VendorOp.GetLastErrorPos(Conn(), error);
    EXPECT_EQ(error.Position, -1);
    EXPECT_EQ(error.Line, 2);
    EXPECT_EQ(error.Col, 3);
    // None of the answers above may cost a statement on the server.
    EXPECT_TRUE(Server().Sqls().isEmpty());
}

TEST_F(VendorOpTest, AdministrationWindowsAreAskedOfTheMainWindowByProduct)
{
    // Nothing hands this object to the operations, so it has to exist before the first call. It
    // records the product name of each window asked for.
    TFakeShellServices Shell;
    TDBVendorOp_MySQL MySQL(false);
    TDBVendorOp_PostgreSQL PostgreSQL;
    TDBVendorOp_Redshift Redshift;
    TDBVendorOp_Oracle Oracle;
    for (TDBVendorOp *pVendor : std::initializer_list<TDBVendorOp *> { &MySQL, &PostgreSQL, &Redshift, &Oracle })
        EXPECT_EQ(pVendor->ShowControlPanel(Conn(), nullptr), nullptr);
    // Four vendors in the order of the loop. Redshift asks under the name of PostgreSQL, which is
    // why that name stands twice.
    EXPECT_EQ(Shell.ControlPanelCalls,
        (std::vector<QString> { QStringLiteral("MySQL"), QStringLiteral("PostgreSQL"), QStringLiteral("PostgreSQL"),
            QStringLiteral("Oracle") }));
    EXPECT_TRUE(Server().Sqls().isEmpty());
}

// The base reads columns off the result of a select whose condition is never true: the fields
// describe the table and no row has to be fetched. Type text, size and the not-null flag come from
// those fields, the primary key from a provider call of its own.
TEST_F(VendorOpTest, ColumnsComeFromAnEmptyProbeQuery)
{
    // The space at the end keeps the pattern from matching a longer table name that begins with
    // S.T.
    Server().AnswerQuery(QStringLiteral("from S.T "),
        TCannedResult().Column(QStringLiteral("ID"), ftInteger, 0, true).Column(QStringLiteral("NAME"), ftString, 20));
    Server().PrimaryKeys.insert(QStringLiteral("S.T"), QStringLiteral("ID"));
    const auto list = m_VendorOp.CreateTableColumnList(Conn(), QStringLiteral("S.T"));
    EXPECT_EQ(Server().Sqls(), QStringList { QStringLiteral("select * from S.T where 0=1") });
    ASSERT_EQ(list->Count(), 2);
    const auto id = list->GetColumnInfo(0);
    EXPECT_EQ(id->Name(), QStringLiteral("ID"));
    // The probe shows a field type and not the declared SQL type, so the text is the name of the
    // field type in parentheses.
    EXPECT_EQ(id->DataType(), QStringLiteral("(Integer)"));
    EXPECT_EQ(id->NDataType(), ftInteger);
    EXPECT_TRUE(id->IsNotNull());
    EXPECT_EQ(id->nScale(), -1);
    const auto name = list->GetColumnInfo(1);
    EXPECT_EQ(name->DataType(), QStringLiteral("(String)"));
    EXPECT_EQ(name->Size(), QStringLiteral("20"));
    EXPECT_EQ(name->nSize(), 20);
    EXPECT_FALSE(name->IsNotNull());
    EXPECT_EQ(list->PrimaryKeys(), QStringLiteral("ID"));
}

// The name is tried as given first. When that fails, each part is quoted by need: S is already
// upper case and stays bare, Mixed would be folded and gets quotes.
TEST_F(VendorOpTest, ColumnProbeRetriesWithTheNameQuotedPartByPart)
{
    Server().FailOn(QStringLiteral("from S.Mixed "), QStringLiteral("relation does not exist"));
    Server().AnswerQuery(QStringLiteral("from S.\"Mixed\" "), TCannedResult().Column(QStringLiteral("A")));
    Server().PrimaryKeys.insert(QStringLiteral("S.\"Mixed\""), QStringLiteral("A"));
    const auto list = m_VendorOp.CreateTableColumnList(Conn(), QStringLiteral("S.Mixed"));
    EXPECT_EQ(Server().Sqls(),
        QStringList({ QStringLiteral("select * from S.Mixed where 0=1"),
            QStringLiteral("select * from S.\"Mixed\" where 0=1") }));
    EXPECT_EQ(list->Count(), 1);
    // The key is asked for once, with the spelling that worked. A lookup of S.Mixed would miss,
    // because the server holds the key under the quoted name.
    EXPECT_EQ(
        Calls(QStringLiteral("GetTablePrimaryKey")), QStringList { QStringLiteral("GetTablePrimaryKey(S.\"Mixed\")") });
    EXPECT_EQ(list->PrimaryKeys(), QStringLiteral("A"));
}

TEST_F(VendorOpTest, UnknownTableGivesNoColumnsAfterTheConnectionCheck)
{
    int nChecks = 0;
    // The handler is static state of the connection class and outlives the test. It refers to the
    // local nChecks, so it must be replaced or cleared before this function ends.
    TKqExConnection::SetConnectionCheckHandler([&nChecks] { ++nChecks; });
    Server().FailOn(QStringLiteral("select"), QStringLiteral("no such table"));
    EXPECT_EQ(m_VendorOp.CreateTableColumnList(Conn(), QStringLiteral("NOPE"))->Count(), 0);
    // The first attempt and its retry both fail, yet the connection is checked only once.
    EXPECT_EQ(Server().Sqls().size(), 2);
    EXPECT_EQ(nChecks, 1);

    // A lost connection aborts the caller instead.
    TKqExConnection::SetConnectionCheckHandler([] { throw TKqDBException(QStringLiteral("connection lost")); });
    // The handler's exception passes through instead of turning into an empty list, so a caller
    // can tell a lost connection from an unknown table.
    EXPECT_THROW(m_VendorOp.CreateTableColumnList(Conn(), QStringLiteral("NOPE")), TKqDBException);
    TKqExConnection::SetConnectionCheckHandler(nullptr);
}

TEST_F(VendorOpTest, TableNamesThatAreMoreThanANameNeverReachTheStatement)
{
    // Text that does not read as a name is sent in quotes, so the server sees one strange name and
    // no further SQL. A dot still splits it: in S.T) x the S stays bare and only T) x is quoted.
    const struct
    {
        const char *sName;
        const char *sSent;
    } cases[] = {
        { "T where 1=1; drop table x --", "\"T where 1=1; drop table x --\"" },
        { "emp union select 1", "\"emp union select 1\"" },
        { "S.T) x", "S.\"T) x\"" },
        // Split as a full name: an unclosed quote loses its last character.
        { "\"unclosed", "\"unclose\"" },
    };
    for (const auto &c : cases) {
        Server().ClearStatements();
        m_VendorOp.CreateTableColumnList(Conn(), QString::fromUtf8(c.sName));
        // Exactly one statement is expected: the quoted name is used from the first attempt, not
        // as a retry.
        EXPECT_EQ(Server().Sqls(),
            QStringList { QLatin1String("select * from ") + QString::fromUtf8(c.sSent) + QLatin1String(" where 0=1") })
            << c.sName;
    }
    // Names, quoted or not, go as they are.
    for (const char *sName : { "S.T", "\"a b\".\"c\"\"d\"", "T@LINK", "DB..T", "s . t" }) {
        // Accepted as names are a doubled quote inside a quoted part, a name with @, an empty
        // middle part and blanks round the dot. Nothing is folded or tidied, so s . t keeps its
        // case and its blanks.
        Server().ClearStatements();
        m_VendorOp.CreateTableColumnList(Conn(), QString::fromUtf8(sName));
        ASSERT_FALSE(Server().Sqls().isEmpty());
        EXPECT_EQ(Server().Sqls().first(),
            QLatin1String("select * from ") + QString::fromUtf8(sName) + QLatin1String(" where 0=1"));
    }
}

TEST_F(VendorOpTest, SchemaColumnDictionaryIsKeyedByQuotedFullNames)
{
    // The first argument, the full name, is left empty here, so the dictionary has to build its
    // keys from the schema and the table name.
    Server().OnTableList = [](const QString &sSchema) {
        auto list = std::make_unique<TTableList>();
        for (const char *sTable : { "T1", "Mixed" }) {
            list->AddTableInfo(QString(), sSchema, QString::fromLatin1(sTable), false, false, false, false, true);
        }
        return list;
    };
    Server().OnColumnDetailList = [](const QString &) {
        return Columns({ { "A", "INT", false, "" } });
    };
    const TColumnListDictionary dictionary
        = m_VendorOp.CreateSchemaColumnListDictionary(Conn(), QStringLiteral("S"), true, false);
    EXPECT_EQ(dictionary.size(), 2);
    ASSERT_TRUE(dictionary.value(QStringLiteral("S.T1")));
    // Mixed carries its quotes in the key, so a caller has to look it up by the quoted form and
    // not as S.Mixed.
    ASSERT_TRUE(dictionary.value(QStringLiteral("S.\"Mixed\"")));
    EXPECT_EQ(dictionary.value(QStringLiteral("S.T1"))->Count(), 1);
    // The column details are asked for under the same spelling as the key, in the order of the
    // table list.
    EXPECT_EQ(Calls(QStringLiteral("CreateTableColumnDetailList")),
        QStringList({ QStringLiteral("CreateTableColumnDetailList(S.T1)"),
            QStringLiteral("CreateTableColumnDetailList(S.\"Mixed\")") }));

    // A table listed twice, or a failing column list, fails the whole.
    Server().OnTableList = [](const QString &) {
        // Both entries lead to the key S.T. The collision raises EListError; the second table does
        // not silently replace the first.
        auto list = std::make_unique<TTableList>();
        for (int i = 0; i < 2; ++i)
            list->AddTableInfo(QString(), QStringLiteral("S"), QStringLiteral("T"), false, false, false, false, true);
        return list;
    };
    EXPECT_THROW(m_VendorOp.CreateSchemaColumnListDictionary(Conn(), QStringLiteral("S"), true, true), EListError);
    // The return type has to be written out. A body that only throws would be deduced as void and
    // would not fit the handler.
    Server().OnColumnDetailList = [](const QString &) -> std::unique_ptr<TColumnList> {
        throw EVelqError(QStringLiteral("catalog unreadable"));
    };
    EXPECT_THROW(m_VendorOp.CreateSchemaColumnListDictionary(Conn(), QStringLiteral("S"), true, true), EVelqError);
}

TEST_F(VendorOpTest, GenericTableSourceFromTheColumnDetails)
{
    ServeTableT(Server());
    // Put together from the provider's column details and primary key. Lines end in CRLF, each
    // comma leads its line, and the key comes last.
    EXPECT_EQ(m_VendorOp.GetTableSource(Conn(), QStringLiteral("T")),
        QStringLiteral("create table T (\r\n"
                       "  ID INTEGER not null\r\n"
                       "  , NAME VARCHAR(20) default 'x'\r\n"
                       "  , primary key (ID)\r\n"
                       ");\r\n"));
    // Only the exact object type TABLE has a source.
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("T"), QStringLiteral("TABLE"), QString()),
        m_VendorOp.GetTableSource(Conn(), QStringLiteral("T")));
    // Both the letter case and the kind of object count: table and VIEW give an empty string, not
    // an error.
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("T"), QStringLiteral("table"), QString()), QString());
    EXPECT_EQ(m_VendorOp.GetSource(Conn(), QStringLiteral("V"), QStringLiteral("VIEW"), QString()), QString());
    // An unknown table has an empty column list, which gives an empty string rather than a create
    // table without columns.
    EXPECT_EQ(m_VendorOp.GetTableSource(Conn(), QStringLiteral("UNKNOWN")), QString());
}

TEST_F(VendorOpTest, TableSourceQuotesColumnNamesOutsideTheProductsCase)
{
    Server().OnColumnDetailList = [](const QString &) {
        // The base folds to upper case, so Name and low need quotes to keep their spelling, and
        // the quote inside a"b needs quotes and is doubled. ORDER is left bare although SQL
        // reserves the word, because its case already fits.
        return Columns({ { "Name", "TEXT", false, "" }, { "ORDER", "INT", false, "" }, { "a\"b", "INT", false, "" },
            { "low", "INT", true, "0" } });
    };
    // No primary key is served for t, so the source has no key line. A default is written before
    // not null, as in the line of low.
    EXPECT_EQ(m_VendorOp.GetTableSource(Conn(), QStringLiteral("t")),
        QStringLiteral("create table t (\r\n"
                       "  \"Name\" TEXT\r\n"
                       "  , ORDER INT\r\n"
                       "  , \"a\"\"b\" INT\r\n"
                       "  , \"low\" INT default 0 not null\r\n"
                       ");\r\n"));
    TLowerVendorOp lower;
    EXPECT_TRUE(lower.GetTableSource(Conn(), QStringLiteral("t")).contains(QLatin1String("\r\n  , low INT")));
    TBracketVendorOp brackets;
    EXPECT_TRUE(brackets.GetTableSource(Conn(), QStringLiteral("t")).contains(QLatin1String("  [Name] TEXT\r\n")));
}

TEST_F(VendorOpTest, CommentsAreSetWithTheCommentAsALiteral)
{
    m_VendorOp.SetTableComment(Conn(), QStringLiteral("S.T"), QStringLiteral("it's"));
    // The table name goes out as given, while the column name passes through the same quoting by
    // need: Name becomes "Name".
    m_VendorOp.SetTableColumnComment(Conn(), QStringLiteral("S.T"), QStringLiteral("Name"), QStringLiteral("x"));
    // The whole text becomes one quoted table name, so the second statement in it is never run. A
    // null comment is written as an empty literal.
    m_VendorOp.SetTableComment(Conn(), QStringLiteral("T; drop table x"), QString());
    EXPECT_EQ(Server().Sqls(),
        QStringList({ QStringLiteral("comment on table S.T is 'it''s'"),
            QStringLiteral("comment on column S.T.\"Name\" is 'x'"),
            QStringLiteral("comment on table \"T; drop table x\" is ''") }));
    Server().FailOn(QStringLiteral("comment on"), QStringLiteral("permission denied"));
    // Unlike the column probe, which answers a failed statement with an empty list, a refused
    // comment reaches the caller.
    EXPECT_THROW(m_VendorOp.SetTableComment(Conn(), QStringLiteral("S.T"), QStringLiteral("c")), EVelqError);
}

TEST_F(VendorOpTest, CurrentSchemaIsTheDefinitionsUser)
{
    // Without a user in the connection string there is no schema to add or to omit, so t comes
    // back as it was, not even folded.
    EXPECT_EQ(m_VendorOp.GetCurrentSchema(Conn()), QString());
    EXPECT_TRUE(m_VendorOp.CreateOmittedSchemaList(Conn()).isEmpty());
    EXPECT_EQ(m_VendorOp.NormalizeTableName(Conn(), QStringLiteral("t")), QStringLiteral("t"));

    Conn().SetConnectionString(QStringLiteral("__ConnectionType=Internal;User ID=SCOTT"));
    EXPECT_EQ(m_VendorOp.GetCurrentSchema(Conn()), QStringLiteral("SCOTT"));
    EXPECT_EQ(m_VendorOp.CreateOmittedSchemaList(Conn()), QStringList { QStringLiteral("SCOTT") });
    // With a user, a name of one part is folded to upper case and gets the schema in front: emp
    // becomes SCOTT.EMP. A name that already has a schema is returned untouched, even in lower
    // case. For my-t the folding comes first, then the hyphen calls for quotes.
    EXPECT_EQ(m_VendorOp.NormalizeTableName(Conn(), QStringLiteral("emp")), QStringLiteral("SCOTT.EMP"));
    EXPECT_EQ(m_VendorOp.NormalizeTableName(Conn(), QStringLiteral("s.t")), QStringLiteral("s.t"));
    EXPECT_EQ(m_VendorOp.NormalizeTableName(Conn(), QStringLiteral("my-t")), QStringLiteral("SCOTT.\"MY-T\""));

    // Caught by hand because the message is checked too. It tells the user that this database does
    // not support changing the schema. FAIL covers the case that the call returns normally.
    try {
        m_VendorOp.SetCurrentSchema(Conn(), QStringLiteral("OTHER"));
        FAIL() << "schema changed";
    } catch (const TKqDBException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("このデータベースではスキーマの変更はサポートされていません"));
    }
}

TEST_F(VendorOpTest, ProviderNamesAndPropertiesNeverHandOutThePassword)
{
    Conn().SetConnectionString(QStringLiteral("__ConnectionType=Internal;Provider=OraOLEDB.Oracle.1;Password=pw"));
    EXPECT_EQ(m_VendorOp.GetFullProvider(Conn()), QStringLiteral("OraOLEDB.Oracle.1"));
    // Keeps the part before the first dot, so OraOLEDB.Oracle.1 gives OraOLEDB.
    EXPECT_EQ(m_VendorOp.GetProvider(Conn()), QStringLiteral("OraOLEDB"));
    Conn().SetConnectionString(QStringLiteral("__ConnectionType=Internal"));
    EXPECT_EQ(m_VendorOp.GetFullProvider(Conn()), QString());

    Server().Properties.insert(QStringLiteral("Password"), QStringLiteral("secret"));
    Server().Properties.insert(QStringLiteral("DBMS Name"), QStringLiteral("FakeDB"));
    // The name is compared without regard to case, and the answer is empty although the server
    // holds a value for Password.
    for (const char *sName : { "PASSWORD", "password", "Password" })
        EXPECT_EQ(m_VendorOp.GetDatabaseProperty(Conn(), QLatin1String(sName)).toString(), QString()) << sName;
    // The refusal comes before the provider is asked, so the value does not even pass through the
    // operations.
    EXPECT_TRUE(Calls(QStringLiteral("GetDatabaseProperty")).isEmpty());
    EXPECT_EQ(m_VendorOp.GetDatabaseProperty(Conn(), QStringLiteral("DBMS Name")).toString(), QStringLiteral("FakeDB"));
}

TEST_F(VendorOpTest, MajorVersionIsTheVersionTextBeforeItsFirstDot)
{
    // The number is -1 unless the whole text before the dot is an int. R15 and 8a contain letters,
    // and 8a does not count as 8; the empty text has no digits; 99999999999 is above the largest
    // 32-bit value, 2147483647. Without a dot the whole text is used.
    const struct
    {
        const char *sVersion;
        const char *sMajor;
        int nMajor;
    } cases[] = {
        { "15.2.1", "15", 15 },
        { "15", "15", 15 },
        { "R15", "R15", -1 },
        { "", "", -1 },
        { "8a.1", "8a", -1 },
        { "99999999999.1", "99999999999", -1 },
    };
    for (const auto &c : cases) {
        // The version changes on an open connection, so a major version remembered from an earlier
        // round would fail here as soon as R15 is reached.
        Server().sRDBMSVersion = QString::fromLatin1(c.sVersion);
        EXPECT_EQ(m_VendorOp.GetRDBMSMajorVersion(Conn()), QString::fromLatin1(c.sMajor)) << c.sVersion;
        EXPECT_EQ(m_VendorOp.GetRDBMSMajorVersionNo(Conn()), c.nMajor) << c.sVersion;
    }
    Server().sRDBMSName = QStringLiteral("Fake Server");
    EXPECT_EQ(m_VendorOp.GetRDBMSName(Conn()), QStringLiteral("Fake Server"));
    // The number follows a product's own version text.
    TFixedVersionVendorOp fixed;
    EXPECT_EQ(fixed.GetRDBMSMajorVersionNo(Conn()), 12);
}

TEST_F(VendorOpTest, StringLiteralsDoubleQuotesAndBackslashesWhereTheyEscape)
{
    TBackslashVendorOp backslash;
    EXPECT_EQ(m_VendorOp.QuoteSqlString(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    EXPECT_EQ(m_VendorOp.QuoteSqlString(QString()), QStringLiteral("''"));
    // Where the backslash is an ordinary character it must stay single, or the stored text would
    // gain one.
    EXPECT_EQ(m_VendorOp.QuoteSqlString(QStringLiteral("a\\b")), QStringLiteral("'a\\b'"));
    // The input is a, backslash, quote, b, and both special characters are doubled. If only the
    // quote were, the server would read backslash and quote as an escaped quote, and the second
    // quote would end the literal early.
    EXPECT_EQ(backslash.QuoteSqlString(QStringLiteral("a\\'b")), QStringLiteral("'a\\\\''b'"));
}

TEST_F(VendorOpTest, QuoteCharactersAndCase)
{
    TBackquoteVendorOp backquote;
    EXPECT_EQ(backquote.QuoteCharEnd(), QStringLiteral("`"));
    EXPECT_EQ(m_VendorOp.QuoteCharStart(), QStringLiteral("\""));
    EXPECT_EQ(m_VendorOp.QuoteCharEnd(), QStringLiteral("\""));
    EXPECT_EQ(m_VendorOp.CaseIdentifier(), ciUpper);
    EXPECT_FALSE(m_VendorOp.BackSlashEscape());
    // The object's own case folds the parts.
    TLowerVendorOp lower;
    // The quote characters are arguments, but which parts need them depends on the object's own
    // folding. With lower case s is bare and EMP quoted; the base gives the reverse.
    EXPECT_EQ(lower.SafedFullObjectName(
                  QStringLiteral("s"), QStringLiteral("EMP"), QStringLiteral("\""), QStringLiteral("\""), true),
        QStringLiteral("s.\"EMP\""));
    EXPECT_EQ(m_VendorOp.SafedFullObjectName(
                  QStringLiteral("s"), QStringLiteral("EMP"), QStringLiteral("\""), QStringLiteral("\""), true),
        QStringLiteral("\"s\".EMP"));
}

TEST_F(VendorOpTest, ValueLiteralsIgnoreTheLocalesSeparators)
{
    // The default settings are shared by the whole process, so a copy is kept and put back below.
    // With these separators a locale-bound format would write 13.05.09 and 2024/01/31.
    TFormatSettings settings = DefaultFormatSettings();
    const TFormatSettings saved = settings;
    settings.TimeSeparator = u'.';
    settings.DateSeparator = u'/';
    SetDefaultFormatSettings(settings);
    const TDateTime value = EncodeDateTime(2024, 1, 31, 13, 5, 9, 7);
    EXPECT_EQ(m_VendorOp.DateToExpression(value), QStringLiteral("DATE '2024-01-31'"));
    EXPECT_EQ(m_VendorOp.TimeToExpression(value), QStringLiteral("TIME '13:05:09.007'"));
    EXPECT_EQ(m_VendorOp.DateTimeToExpression(value), QStringLiteral("TIMESTAMP '2024-01-31 13:05:09.007'"));
    // The year is padded to four digits, so year 5 becomes 0005.
    EXPECT_EQ(m_VendorOp.DateToExpression(EncodeDate(5, 3, 4)), QStringLiteral("DATE '0005-03-04'"));
    SetDefaultFormatSettings(saved);
    // Infinity has no calendar date to write, so the conversion throws instead of producing some
    // literal.
    EXPECT_THROW(m_VendorOp.DateTimeToExpression(kInfinityDateTime), EConvertError);
}

TEST(VendorOpTypeNameTest, CatalogTypeNamesToFieldTypes)
{
    TDBVendorOp base;
    TOracleLikeVendorOp oracle;
    // The lookup ignores letter case but needs the whole name: VARCHAR(20) with its length and INT
    // after a blank are both unknown. Date is the one row where the families differ, as an Oracle
    // DATE also holds a time of day.
    const struct
    {
        const char *sName;
        TFieldType Base;
        TFieldType Oracle;
    } cases[] = {
        { "INTEGER", ftInteger, ftInteger },
        { "SMALLINT", ftInteger, ftInteger },
        { "binary_integer", ftInteger, ftInteger },
        { "Character Varying", ftString, ftString },
        { "NVARCHAR2", ftString, ftString },
        { "money", ftCurrency, ftCurrency },
        { "NUMERIC", ftFloat, ftFloat },
        { "Binary_Double", ftFloat, ftFloat },
        { "Date", ftDate, ftDateTime },
        { "TIMESTAMP WITH LOCAL TIME ZONE", ftDateTime, ftDateTime },
        { "date/time", ftDateTime, ftDateTime },
        { "TIME WITHOUT TIME ZONE", ftTime, ftTime },
        { "boolean", ftBoolean, ftBoolean },
        { "TIMESTAMP WITHOUT TIME ZONE", ftUnknown, ftUnknown },
        { "VARCHAR(20)", ftUnknown, ftUnknown },
        { " INT", ftUnknown, ftUnknown },
        { "", ftUnknown, ftUnknown },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(base.FieldTypeNameToFieldType(QString::fromLatin1(c.sName)), c.Base) << c.sName;
        EXPECT_EQ(oracle.FieldTypeNameToFieldType(QString::fromLatin1(c.sName)), c.Oracle) << c.sName;
    }
}
