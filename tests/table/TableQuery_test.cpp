/*
 * Pins down the SQL text and parameters made from a table condition and sort keys, using a fake
 * connection that records statements and gives canned answers. A test puts the fake over a vendor
 * object, prepares the answer to the column probe where the condition has items, and compares what
 * SetupTableQuery returns word for word. The probed column types decide how a value is converted
 * and whether it is bound or written into the text. Sort keys, copying of conditions and the check
 * of free condition text are tested on their own, without a connection.
 */
#include "support/FakeVendorConnection.h"
#include "support/OptionRestorer.h"
#include "core/DataSet.h"
#include "core/ListErrors.h"
#include "core/VelqError.h"
#include "db/vendor/DBVendorOp_DB2.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "db/vendor/DBVendorOp_MongoDB.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "settings/KqOption.h"
#include "support/QtPrinters.h"
#include "table/TableCondition.h"
#include "table/TableQuery.h"

#include <gtest/gtest.h>

namespace {

// The connection kind matters as well as the vendor: MySQL gets its limit clause over the first of
// these and none over the second.
const QString kNative = QStringLiteral("__ConnectionType=Internal;ProviderName=Fake");
const QString kOdbc = QStringLiteral("__ConnectionType=ODBC;DSN=x");

// One table whose probe knows a text column "name", an integer "id", a
// decimal "amount" and a memo "note".
void AnswerProbe(TFakeVendorConnection &Fake)
{
    // The fake looks for this piece of text inside a statement, so the one answer serves whatever
    // table name the probe carries.
    Fake.Server().AnswerQuery(QStringLiteral("WHERE 0=1"),
        TCannedResult()
            .Column(QStringLiteral("name"), ftString)
            .Column(QStringLiteral("id"), ftInteger)
            .Column(QStringLiteral("amount"), ftBCD)
            .Column(QStringLiteral("note"), ftMemo)
            .Column(QStringLiteral("a\"b"), ftString));
}

// The reference leads to the item held by the condition, so a value assigned through it becomes
// part of the condition.
TTableConditionItem &Item(TTableCondition &Condition, const char *pColumn)
{
    return Condition.AddItem(QString::fromUtf8(pColumn));
}

} // namespace

TEST(TableQueryTest, ItemsBecomeTypedParametersSortedAndLimited)
{
    TDBVendorOp_PostgreSQL Vendor;
    TFakeVendorConnection Fake(&Vendor);
    AnswerProbe(Fake);
    TTableCondition Condition;
    Item(Condition, "name").Like = QStringLiteral("A");
    TTableConditionItem &Range = Item(Condition, "id");
    Range.Lower = QStringLiteral("10");
    Range.Upper = QStringLiteral("20");
    Item(Condition, "note"); // no value: no predicate
    TSortKeys Keys;
    Keys.AddTop(QStringLiteral("id"), true);

    const TTableQuery Query = SetupTableQuery(Fake.Connection(), QStringLiteral("public.t"), true, Condition, Keys, 100);

    // The number in a parameter name is the position of its item, so both bounds of the second
    // item end in 1.
    EXPECT_EQ(Query.sSql,
        QStringLiteral("SELECT * FROM public.t WHERE \"name\" like :pLike0 AND \"id\" >= :pLow1 AND \"id\" <= :pUp1 "
                       "ORDER BY \"id\" desc limit 100"));
    // Building sends the probe and nothing else; running the finished query is left to the caller.
    EXPECT_EQ(Fake.Server().Sqls(), QStringList { QStringLiteral("SELECT * FROM public.t WHERE 0=1") });
    ASSERT_EQ(Query.Parameters->Count(), 3);
    // Parameters stand in the order in which they occur in the SQL, and the bounds typed as text
    // "10" and "20" arrive as integers because the probe reported id as one.
    const struct
    {
        const char *pName;
        TFieldType Type;
        QVariant Value;
    } kExpected[] = {
        { "pLike0", ftString, QStringLiteral("A%") },
        { "pLow1", ftInteger, 10 },
        { "pUp1", ftInteger, 20 },
    };
    for (int i = 0; i < 3; ++i) {
        const TKqExParameter &Param = Query.Parameters->GetParam(i);
        EXPECT_EQ(Param.ParamName, QLatin1String(kExpected[i].pName));
        EXPECT_EQ(Param.DataType, kExpected[i].Type) << i;
        EXPECT_EQ(Param.Value, kExpected[i].Value) << i;
        // QVariant equality converts between numeric types, so an int 10 would also equal a 64-bit
        // 10. Comparing the type ids catches that.
        EXPECT_EQ(Param.Value.typeId(), kExpected[i].Value.typeId()) << i;
        EXPECT_EQ(Param.Direction, pdInput);
    }
}

TEST(TableQueryTest, LikeKindsDecimalsQuotesAndFreeText)
{
    TDBVendorOp_PostgreSQL Vendor;
    TFakeVendorConnection Fake(&Vendor);
    AnswerProbe(Fake);
    TSortKeys NoKeys;
    // No sort keys and a limit of 0 leave just the WHERE clause to compare.
    const auto Build = [&](const TTableCondition &Condition) {
        return SetupTableQuery(Fake.Connection(), QStringLiteral("t"), true, Condition, NoKeys, 0);
    };

    TTableCondition Condition;
    Item(Condition, "id").Equal = QStringLiteral("7");
    // The user's underscore is kept as a wildcard and the closing percent sign is still added,
    // giving x_%.
    Item(Condition, "name").Like = QStringLiteral("x_");
    // An integer column cannot be matched by a pattern, so Like turns into an equality with the
    // integer 10.
    Item(Condition, "id").Like = QStringLiteral("10");
    Item(Condition, "note").Like = QStringLiteral("m");
    // A decimal is written into the SQL exactly as typed and gets no parameter.
    Item(Condition, "amount").Lower = QStringLiteral("-1.5e2");
    Item(Condition, "a\"b").Equal = QStringLiteral("q");
    TTableQuery Query = Build(Condition);
    // The comparison is exact, down to the two spaces before some of the parameters. The decimal
    // at position 4 uses up its number without a parameter, which is why pEqual5 follows pLike3.
    // The quote inside a"b is doubled within the quoted name.
    EXPECT_EQ(Query.sSql,
        QStringLiteral("SELECT * FROM t WHERE \"id\" = :pEqual0 AND \"name\" like  :pLike1 AND \"id\" =  :pLike2"
                       " AND \"note\" like  :pLike3 AND \"amount\" >= -1.5e2 AND \"a\"\"b\" = :pEqual5"));
    ASSERT_EQ(Query.Parameters->Count(), 5);
    EXPECT_EQ(Query.Parameters->ParamByName(QStringLiteral("pLike1"))->Value, QStringLiteral("x_%"));
    EXPECT_EQ(Query.Parameters->ParamByName(QStringLiteral("pLike2"))->Value, QVariant(10));
    EXPECT_EQ(Query.Parameters->ParamByName(QStringLiteral("pLike2"))->DataType, ftInteger);
    // The memo column's pattern is bound as a plain string, not with the memo type of the column.
    EXPECT_EQ(Query.Parameters->ParamByName(QStringLiteral("pLike3"))->DataType, ftString);

    // A free text replaces the items, word for word.
    Condition.SetWhere(QStringLiteral("id in (1, 2) or name is null"));
    Query = Build(Condition);
    EXPECT_EQ(Query.sSql, QStringLiteral("SELECT * FROM t WHERE id in (1, 2) or name is null"));
    // The parameter list exists even when it is empty.
    EXPECT_EQ(Query.Parameters->Count(), 0);
}

TEST(TableQueryTest, BadValuesNameTheColumnAndBuildNothing)
{
    TDBVendorOp_PostgreSQL Vendor;
    TFakeVendorConnection Fake(&Vendor);
    AnswerProbe(Fake);
    TSortKeys NoKeys;
    // A decimal goes into the SQL as text, so the whole value has to be a number: "1 or 1=1"
    // merely begins with one and is refused. The message starts with the column name, so the user
    // can tell which input to correct.
    const struct
    {
        const char *pColumn;
        // A pointer to member lets a row of the table choose which of the item's values is filled.
        QString TTableConditionItem::*pKind;
        const char *pValue;
        // Despite its name this is compared with the whole message.
        const char *pMessageStart;
    } kCases[] = {
        { "missing", &TTableConditionItem::Equal, "1", "missing : Field 'missing' not found" },
        { "id", &TTableConditionItem::Lower, "ten", "id : 'ten' is not a valid integer value" },
        { "amount", &TTableConditionItem::Equal, "1 or 1=1", "amount : '1 or 1=1' is not a valid number" },
    };
    for (const auto &c : kCases) {
        TTableCondition Condition;
        Item(Condition, c.pColumn).*c.pKind = QString::fromUtf8(c.pValue);
        try {
            SetupTableQuery(Fake.Connection(), QStringLiteral("t"), true, Condition, NoKeys, 0);
            // Reached only when nothing was thrown, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << c.pColumn;
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.pMessageStart));
        }
    }

    // The probe's own error reaches the caller.
    Fake.Server().FailOn(QStringLiteral("FROM gone"), QStringLiteral("relation \"gone\" does not exist"));
    TTableCondition Condition;
    Item(Condition, "id").Equal = QStringLiteral("1");
    try {
        SetupTableQuery(Fake.Connection(), QStringLiteral("gone"), true, Condition, NoKeys, 0);
        ADD_FAILURE();
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("does not exist"))) << e.what();
    }
    // The condition has one item, so index 1 is just past the end and throws. Sort keys answer the
    // same mistake with a null pointer.
    EXPECT_THROW(Condition.Items(1), EListError);
}

TEST(TableQueryTest, RowLimitPerProduct)
{
    // The fakes below take pointers to these vendor objects, so they are declared first and
    // outlive them.
    TDBVendorOp_PostgreSQL Postgres;
    TDBVendorOp_SQLServer SqlServer;
    TDBVendorOp_Oracle Oracle;
    TDBVendorOp_MySQL MySql(false);
    TDBVendorOp_DB2 Db2;
    TDBVendorOp_SQLite Sqlite;
    TDBVendorOp_IB_FB Firebird;
    TDBVendorOp_MongoDB Mongo;
    // The place of the limit differs by product: after SELECT for SQL Server, at the end for
    // PostgreSQL, MySQL and DB2, and inside a hint for Oracle. SQLite, Firebird and MongoDB get no
    // limit in the text, nor does MySQL when the limit is 1. Native Oracle adds the rowid to a
    // table but not to a view, and then has to qualify the star with the table name. MongoDB gets
    // a find command, with the quotes around the collection name removed.
    const struct
    {
        TDBVendorOp *pVendor;
        // Being a reference, this needs a string that outlives the array, such as the two
        // constants at the top.
        const QString &sConnection;
        const char *pTable;
        bool bIsTable;
        int nMax;
        const char *pSql;
    } kCases[] = {
        { &Postgres, kNative, "T", true, 100, "SELECT * FROM T limit 100" },
        { &Postgres, kNative, "T", true, 0, "SELECT * FROM T" },
        { &SqlServer, kNative, "T", true, 100, "SELECT top 100 * FROM T" },
        { &Oracle, kNative, "T", true, 100, "SELECT /*+FIRST_ROWS(100) */  T.rowid, T.* FROM T" },
        { &Oracle, kNative, "V", false, 100, "SELECT /*+FIRST_ROWS(100) */  * FROM V" },
        { &Oracle, kOdbc, "T", true, 0, "SELECT * FROM T" },
        { &MySql, kNative, "T", true, 100, "SELECT * FROM T limit 100" },
        { &MySql, kNative, "T", true, 1, "SELECT * FROM T" },
        { &MySql, kOdbc, "T", true, 100, "SELECT * FROM T" },
        { &Db2, kNative, "T", true, 100, "SELECT * FROM T fetch first 100 row only" },
        { &Sqlite, kNative, "T", true, 100, "SELECT * FROM T" },
        { &Firebird, kNative, "T", true, 100, "SELECT * FROM T" },
        { &Mongo, kNative, "coll", true, 100, "{\"find\":\"coll\"}" },
        { &Mongo, kNative, "\"coll\"", true, 100, "{\"find\":\"coll\"}" },
    };
    // Without items there is no WHERE clause, and the fakes here are given no answer for a probe.
    const TTableCondition Condition;
    TSortKeys NoKeys;
    for (const auto &c : kCases) {
        TFakeVendorConnection Fake(c.pVendor, c.sConnection);
        const TTableQuery Query = SetupTableQuery(
            Fake.Connection(), QString::fromUtf8(c.pTable), c.bIsTable, Condition, NoKeys, c.nMax);
        EXPECT_EQ(Query.sSql, QString::fromUtf8(c.pSql)) << c.pSql;
    }

    // A negative limit is the option's.
    const TOptionRestorer Restorer;
    // The option is global to the process, so it is changed after the restorer has been created.
    GlobalOption().DBMaxRecords = 7;
    TFakeVendorConnection Fake(&Postgres);
    EXPECT_EQ(SetupTableQuery(Fake.Connection(), QStringLiteral("T"), true, Condition, NoKeys, -1).sSql,
        QStringLiteral("SELECT * FROM T limit 7"));
}

TEST(SortKeysTest, AddMultiColumnsReadsListsAndRoundTrips)
{
    // Brackets and quotes around a name are removed before it is quoted anew, and asc is dropped
    // because it is the default. A direction must be set apart from the name by white space, a tab
    // included, so adesc stays a name. Empty entries and a lone desc vanish. A comma splits even
    // inside quotes: "a,b" yields two names, each keeping one stray quote that is then doubled.
    const struct
    {
        const char *pList;
        const char *pOrderBy;
    } kCases[] = {
        { "A, B desc, [C] asc", "\"A\", \"B\" desc, \"C\"" },
        { "x desc", "\"x\" desc" },
        { "adesc", "\"adesc\"" },
        { "\"a,b\"", "\"\"\"a\", \"b\"\"\"" },
        { " , desc, id\tDESC ,", "\"id\" desc" },
        { "\"a\"\"b\" desc", "\"a\"\"b\" desc" },
    };
    for (const auto &c : kCases) {
        TSortKeys Keys;
        Keys.AddMultiColumns(QString::fromUtf8(c.pList));
        const QString sOrderBy = Keys.OrderByString(QStringLiteral("\""), QStringLiteral("\""));
        EXPECT_EQ(sOrderBy, QString::fromUtf8(c.pOrderBy)) << c.pList;
        // The doubled quote must survive a second reading: the generated text is parsed again and
        // has to give the name a"b, not a""b.
        if (QString::fromUtf8(c.pList).contains(u"a\"\"b")) {
            TSortKeys Again;
            Again.AddMultiColumns(sOrderBy);
            EXPECT_EQ(Again.Items(0)->ColumnName, QStringLiteral("a\"b"));
        }
    }
}

TEST(SortKeysTest, AddTopInvertsMovesAndDropsThe16th)
{
    TSortKeys Keys;
    Keys.AddTop(QStringLiteral("a"), false);
    // Names match without regard to case, so this finds the key already on top and inverts it
    // instead of adding a second one.
    Keys.AddTop(QStringLiteral("A"), false);
    ASSERT_EQ(Keys.ItemCount(), 1);
    EXPECT_TRUE(Keys.Items(0)->Desc);
    Keys.AddTop(QStringLiteral("b"), false);
    // The key a lies below b by now. It moves back to the top ascending, and b keeps its place
    // behind it.
    Keys.AddTop(QStringLiteral("a"), false);
    EXPECT_EQ(Keys.OrderByString(QString(), QString()), QStringLiteral("a, b"));

    Keys.Clear();
    // Each new key goes in front, so after 16 calls c1 is the last one and falls off, leaving c16
    // down to c2.
    for (int i = 1; i <= 16; ++i)
        Keys.AddTop(QStringLiteral("c%1").arg(i), false);
    EXPECT_EQ(Keys.ItemCount(), 15);
    EXPECT_EQ(Keys.Items(0)->ColumnName, QStringLiteral("c16"));
    EXPECT_EQ(Keys.Items(14)->ColumnName, QStringLiteral("c2"));
    EXPECT_EQ(Keys.Items(15), nullptr);
}

TEST(TableConditionTest, CopyToCopiesEverything)
{
    TTableCondition Source;
    Source.AddItem(QStringLiteral("a")).Upper = QStringLiteral("9");
    Source.SetWhere(QStringLiteral("a > 1"));
    Source.SetFullTableName(QStringLiteral("t_p1"));
    Source.SetFullTableNameList({ QStringLiteral("t"), QStringLiteral("t_p1") });
    TTableCondition Target;
    // The old item must be gone after the copy. If CopyTo appended, the count below would be 2.
    Target.AddItem(QStringLiteral("old"));
    Source.CopyTo(Target);
    const TTableCondition Copy(Source);
    // The assignment into a used object and the copy constructor have to give the same result, so
    // both go through the same checks.
    for (const TTableCondition *p : std::initializer_list<const TTableCondition *> { &Target, &Copy }) {
        ASSERT_EQ(p->Count(), 1);
        EXPECT_EQ(p->Items(0).ColumnName, QStringLiteral("a"));
        EXPECT_EQ(p->Items(0).Upper, QStringLiteral("9"));
        EXPECT_EQ(p->Where(), QStringLiteral("a > 1"));
        EXPECT_EQ(p->FullTableName(), QStringLiteral("t_p1"));
        EXPECT_EQ(p->FullTableNameList().size(), 2);
    }
}

TEST(ConditionTextTest, OnlyConditionsPass)
{
    // Clause words such as from, where, group and order count only in the open text; inside
    // parentheses, strings, comments, brackets or double quotes they are ignored. The flag decides
    // where a string ends. With backslash escapes, 'it\'s' is one string. Without them, the string
    // in 'it\'s from' ends right after the backslash, so the from behind it stands in the open and
    // the text is refused.
    const struct
    {
        const char *pText;
        bool bBackSlash;
        bool bPass;
    } kCases[] = {
        { "a in (select x from t)", false, true },
        { "x = 'order'", false, true },
        { "-- from\na = 1", false, true },
        { "/* group */ a = [from] and b = \"where\"", false, true },
        { "a = 'it\\'s' and b = 1", true, true },
        { "a = 'it\\'s from'", false, false },
        { "a = 1 order by b", false, false },
        { "WHERE a=1", false, false },
        { "a = 1 union select 1", false, false },
        { "a = 1 into x", false, false },
        { "", false, true },
    };
    for (const auto &c : kCases)
        EXPECT_EQ(IsConditionOnlyText(QString::fromUtf8(c.pText), TSqlQuoteRules(c.bBackSlash)), c.bPass) << c.pText;
}
