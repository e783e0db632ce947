/*
 * Feeds canned catalog rows to the SQL Server vendor operations and checks the objects built from
 * them. The fixture supplies the operations, a fake server of a chosen version and the last SQL
 * sent; answers and failures are matched by a piece of the statement's text. Because a canned
 * answer ignores the where clause, filters are checked on the SQL and grouping on the resulting
 * lists. Version 15.0 goes to the sys views and 8.0 to INFORMATION_SCHEMA. Within a test the
 * answers stay in force, so the order of the steps matters, above all where a failure is added
 * later.
 */
#include "SqlServerVendorFixture.h"
#include "db/connection/ColumnList.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"
#include "db/connection/TriggerList.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>


TEST(SqlServerText, TypeTextsAndDefaults)
{
    // With bNew the length of nvarchar is in bytes, so 100 is shown as nvarchar(50); without it
    // the length is already in characters and 50 stays 50. A length of -1 becomes max. The
    // reported size stays the raw length, except that decimal and float report their precision. A
    // reported scale of -1 means that the type has none.
    struct
    {
        const char *sType;
        int nLength, nPrecision, nScale;
        bool bNew;
        const char *sText;
        int nSize, nScaleOut;
    } cases[] = {
        { "nvarchar", 100, 0, 0, true, "nvarchar(50)", 100, -1 },
        { "nvarchar", -1, 0, 0, true, "nvarchar(max)", -1, -1 },
        { "nvarchar", 50, 0, 0, false, "nvarchar(50)", 50, -1 },
        { "varbinary", -1, 0, 0, true, "varbinary(max)", -1, -1 },
        { "char", 3, 0, 0, true, "char(3)", 3, -1 },
        { "decimal", 9, 10, 2, true, "decimal(10, 2)", 10, 2 },
        { "float", 8, 53, 0, true, "float(53)", 53, -1 },
        { "int", 4, 10, 0, true, "int", 4, -1 },
    };
    for (const auto &c : cases) {
        // Both start at 0, so an expected -1 can only come from the call itself.
        std::int32_t nSize = 0;
        std::int32_t nScale = 0;
        EXPECT_EQ(TDBVendorOp_SQLServer::ColumnTypeText(
                      QLatin1String(c.sType), c.nLength, c.nPrecision, c.nScale, c.bNew, nSize, nScale),
            QLatin1String(c.sText));
        EXPECT_EQ(nSize, c.nSize) << c.sType;
        EXPECT_EQ(nScale, c.nScaleOut) << c.sType;
    }
    // The second column is the result of stripping repeatedly, the third of stripping once:
    // "((0))" gives "0" or "(0)". A pair goes only if its first parenthesis is closed by the last
    // one. In "(1)+(2)" the first closes early, so cutting the ends would leave the broken text
    // "1)+(2". A lone "(" and an empty string come back unchanged.
    const struct
    {
        const char *sIn;
        const char *sAll;
        const char *sOnce;
    } strips[] = {
        { "((0))", "0", "(0)" },
        { "(getdate())", "getdate()", "getdate()" },
        { "(1)+(2)", "(1)+(2)", "(1)+(2)" },
        { "('a')+('b')", "('a')+('b')", "('a')+('b')" },
        { "([a]>(0))", "[a]>(0)", "[a]>(0)" },
        { "(", "(", "(" },
        { "", "", "" },
    };
    for (const auto &c : strips) {
        EXPECT_EQ(TDBVendorOp_SQLServer::StripOuterParentheses(QLatin1String(c.sIn), true), QLatin1String(c.sAll));
        EXPECT_EQ(TDBVendorOp_SQLServer::StripOuterParentheses(QLatin1String(c.sIn), false), QLatin1String(c.sOnce));
    }
}

TEST_F(SqlServerVendorTest, ColumnDetailsOfBothGenerations)
{
    TFakeVendorConnection &fake = Server("15.0");
    // The four rows cover an identity column, a halved Unicode length, a default in double
    // parentheses and a computed column.
    fake.Server().AnswerQuery(QStringLiteral("sys.all_columns"),
        TextRows({ "COLUMN_NAME", "DATA_TYPE", "LENGTH", "PRECISION", "SCALE", "IS_NULLABLE", "COLUMN_DEFAULT",
                     "COMPUTE_COLUMN", "is_identity", "COLUMN_COMMENT" },
            { { "id", "int", 4, 10, 0, 0, QVariant(), QVariant(), 1, "key" },
                { "name", "nvarchar", 100, 0, 0, 1, "('x')", QVariant(), 0, QVariant() },
                { "price", "decimal", 9, 10, 2, 1, "((0))", QVariant(), 0, QVariant() },
                { "total", "money", 8, 19, 4, 1, QVariant(), "([Price]*[Qty])", 0, QVariant() } }));
    fake.Server().AnswerQuery(QStringLiteral("kc.type = 'PK'"), TextRows({ "table_name", "col_name" }, { { "t", "id" } }));
    const auto list = m_VendorOp.CreateTableColumnDetailList(fake.Connection(), QStringLiteral("t"));
    // The bare name "t" was completed with the schema dbo, and both parts reach the statement as
    // N'' literals.
    EXPECT_TRUE(fake.Server().Sqls().filter(QStringLiteral("sys.all_columns")).value(0).contains(
        QLatin1String("where ts.name = N'dbo' and t.name = N't' order by c.column_id")));
    ASSERT_EQ(list->Count(), 4);
    // The identity flag is appended to the type text.
    EXPECT_EQ(list->GetColumnInfo(0)->DataType(), QStringLiteral("int identity"));
    EXPECT_TRUE(list->GetColumnInfo(0)->IsNotNull());
    EXPECT_EQ(list->GetColumnInfo(0)->DBComment(), QStringLiteral("key"));
    EXPECT_EQ(list->GetColumnInfo(1)->DataType(), QStringLiteral("nvarchar(50)"));
    // The size keeps the 100 bytes of the catalog although the type text above says 50.
    EXPECT_EQ(list->GetColumnInfo(1)->nSize(), 100);
    EXPECT_EQ(list->GetColumnInfo(1)->Size(), QStringLiteral("100"));
    EXPECT_EQ(list->GetColumnInfo(1)->DefalutValue(), QStringLiteral("'x'"));
    EXPECT_EQ(list->GetColumnInfo(2)->DefalutValue(), QStringLiteral("0"));
    EXPECT_EQ(list->GetColumnInfo(2)->nScale(), 2);
    // A computed column loses its own type: "money" is replaced by this fixed text, and
    // IsVirtualColumn() tells it apart.
    EXPECT_EQ(list->GetColumnInfo(3)->DataType(), QStringLiteral("<Virtual column>"));
    EXPECT_TRUE(list->GetColumnInfo(3)->IsVirtualColumn());
    // The formula keeps its outer parentheses, unlike the defaults above, which lose theirs.
    EXPECT_EQ(list->GetColumnInfo(3)->VirtualColumnDef(), QStringLiteral("([Price]*[Qty])"));
    EXPECT_EQ(list->PrimaryKeys(), QStringLiteral("id"));
    // Kept in a local because the reference on the next line points into it.
    const std::vector<TFakeStatement> statements = fake.Server().Statements();
    const TFakeStatement &keys = statements.back();
    // The key query is the last one sent and passes its names as bound parameters, while the
    // column query writes them into the text. The count is asserted first because the elements are
    // then indexed.
    ASSERT_EQ(keys.Params.size(), 2U);
    EXPECT_EQ(keys.Params[0].Value, QStringLiteral("dbo"));
    EXPECT_EQ(keys.Params[0].Size, 255);

    // Old servers (and unreadable versions) read INFORMATION_SCHEMA.
    for (const char *sVersion : { "8.0", "x" }) {
        TFakeVendorConnection &old = Server(sVersion);
        // Here the length is already in characters, so 50 is not halved, and nullability arrives
        // as "YES" where the newer rows carry 0 or 1.
        old.Server().AnswerQuery(QStringLiteral("INFORMATION_SCHEMA.COLUMNS"),
            TextRows({ "COLUMN_NAME", "DATA_TYPE", "LENGTH", "PRECISION", "SCALE", "IS_NULLABLE", "COLUMN_DEFAULT",
                         "COMPUTE_COLUMN", "is_identity", "COLUMN_COMMENT" },
                { { "name", "nvarchar", 50, QVariant(), QVariant(), "YES", QVariant(), QVariant(), 0, QVariant() } }));
        const auto oldList = m_VendorOp.CreateTableColumnDetailList(old.Connection(), QStringLiteral("dbo.t"));
        ASSERT_EQ(oldList->Count(), 1) << sVersion;
        EXPECT_EQ(oldList->GetColumnInfo(0)->DataType(), QStringLiteral("nvarchar(50)"));
        EXPECT_FALSE(oldList->GetColumnInfo(0)->IsNotNull());
        // The name "dbo.t" carries its schema, so there is no need to ask the server for the
        // current one.
        EXPECT_TRUE(old.Server().Sqls().filter(QStringLiteral("SCHEMA_NAME()")).isEmpty());
    }
}

TEST_F(SqlServerVendorTest, TablesViewsSynonymsAndSystemObjects)
{
    TFakeVendorConnection &fake = Server("15.0");
    // The view row is supplied although the statement below leaves views out; it still reaches the
    // list, so rows are not filtered again after the query.
    fake.Server().AnswerQuery(QStringLiteral("sys.tables"),
        TextRows({ "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE", "IS_SYSTEM" },
            { { "dbo", "Orders", "USER_TABLE", 0 }, { "dbo", "syn", "SYNONYM", 0 }, { "sys", "objects", "VIEW", 1 } }));
    const auto list = m_VendorOp.CreateTableList(fake.Connection(), QStringLiteral("dbo"), true, false);
    // With this pair of flags the statement leaves out sys.views but still reads sys.synonyms.
    EXPECT_FALSE(LastSql().contains(QLatin1String("sys.views")));
    EXPECT_TRUE(LastSql().contains(QLatin1String("sys.synonyms")));
    EXPECT_TRUE(LastSql().contains(QLatin1String("where S.name = N'dbo'")));
    ASSERT_EQ(list->Count(), 3);
    // The key of an entry is the full name in brackets, not the bare table name.
    EXPECT_EQ(list->TableList().Strings(0), QStringLiteral("[dbo].[Orders]"));
    EXPECT_TRUE(list->GetTableInfo(1)->IsSynonym());
    EXPECT_TRUE(list->GetTableInfo(2)->IsView());
    EXPECT_TRUE(list->GetTableInfo(2)->IsSystem());
    EXPECT_FALSE(list->GetTableInfo(0)->IsSystem());

    TFakeVendorConnection &old = Server("8.0");
    m_VendorOp.CreateTableList(old.Connection(), QStringLiteral("o'k"), false, false);
    // Compared as a whole because the spacing and the order of the conditions are fixed too. The
    // quote in o'k is doubled, and leaving out views becomes a condition on TABLE_TYPE.
    EXPECT_EQ(LastSql(), QStringLiteral("select TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE from INFORMATION_SCHEMA.TABLES"
                                        " where 1=1 and TABLE_SCHEMA = N'o''k' and TABLE_TYPE <> 'VIEW'"
                                        " order by TABLE_SCHEMA, TABLE_NAME"));
}

TEST_F(SqlServerVendorTest, KeysIndexesConstraintsAndTriggers)
{
    TFakeVendorConnection &fake = Server();
    // Rows with the same index name are gathered into one index. PK_t lists b before a, which
    // shows that columns are not sorted by name, and i1 is an included column with ordinal 0.
    fake.Server().AnswerQuery(QStringLiteral("sys.indexes"),
        TextRows({ "INDEX_NAME", "COLUMN_NAME", "ORDINAL_POSITION", "IS_DESC", "IS_UNIQUE", "IS_PRIMARY_KEY",
                     "IS_INCLUDED_COLUMN" },
            { { "PK_t", "b", 1, 0, 1, 1, 0 }, { "PK_t", "a", 2, 0, 1, 1, 0 }, { "ix", "k1", 1, 0, 0, 0, 0 },
                { "ix", "k2", 2, 1, 0, 0, 0 }, { "ix", "i1", 0, 0, 0, 0, 1 } }));
    const auto indexes = m_VendorOp.CreateIndexList(fake.Connection(), QStringLiteral("dbo.t"));
    ASSERT_EQ(indexes->Count(), 2);
    EXPECT_EQ(indexes->GetIndexInfo(0)->ColumnNameList(), QStringLiteral("b,a"));
    // The included column comes after the keys, so its ordinal 0 does not move it to the front.
    EXPECT_EQ(indexes->GetIndexInfo(1)->ColumnNameList(), QStringLiteral("k1,k2,i1"));
    const TNamedList &columns = indexes->GetIndexInfo(1)->ColumnList();
    // The list stores its objects under a general pointer type, so the cast relies on these
    // entries really being TIndexColumnProperties.
    const auto props = [&](int i) { return std::static_pointer_cast<TIndexColumnProperties>(columns.Objects(i)); };
    EXPECT_FALSE(props(0)->IsInclude);
    EXPECT_TRUE(props(1)->IsDescending);
    EXPECT_TRUE(props(2)->IsInclude);

    // The key query failing, the first primary index answers.
    fake.Server().FailOn(QStringLiteral("kc.type = 'PK'"), QStringLiteral("denied"));
    // The result comes from the sys.indexes answer set at the start of this test, which therefore
    // has to be still working at this point.
    EXPECT_EQ(m_VendorOp.GetTablePrimaryKey(fake.Connection(), QStringLiteral("dbo.t")), QStringLiteral("b,a"));

    // UQ_c and UQ_d follow each other with the same type and the same positions, so only the name
    // separates them. The check row has neither position nor column and carries its text in
    // DEFINITION.
    fake.Server().AnswerQuery(QStringLiteral("sys.key_constraints KC"),
        TextRows({ "CONSTRAINT_NAME", "CONSTRAINT_TYPE", "CONSTRAINT_TYPE_POS", "POSITION", "COLUMN_NAME", "DEFINITION" },
            { { "PK_t", "PK", 1, 1, "b", QVariant() }, { "PK_t", "PK", 1, 2, "a", QVariant() },
                { "UQ_c", "UQ", 2, 1, "c1", QVariant() }, { "UQ_c", "UQ", 2, 2, "c2", QVariant() },
                { "UQ_d", "UQ", 2, 1, "d1", QVariant() }, { "UQ_d", "UQ", 2, 2, "d2", QVariant() },
                { "CK_a", "CK", 3, QVariant(), QVariant(), "([a]>(0))" } }));
    const auto constraints = m_VendorOp.CreateConstraintList(fake.Connection(), QStringLiteral("dbo.t"));
    ASSERT_EQ(constraints->Count(), 4);
    EXPECT_EQ(constraints->GetConstraintInfo(0)->ConstraintType, QStringLiteral("PRIMARY KEY"));
    EXPECT_EQ(constraints->GetConstraintInfo(0)->ConstraintContents, QStringLiteral("b,a"));
    EXPECT_EQ(constraints->GetConstraintInfo(1)->ConstraintContents, QStringLiteral("c1,c2"));
    EXPECT_EQ(constraints->GetConstraintInfo(2)->ConstraintContents, QStringLiteral("d1,d2"));
    EXPECT_EQ(constraints->GetConstraintInfo(3)->ConstraintType, QStringLiteral("CHECK"));
    // Only the outer pair is removed from "([a]>(0))"; the parentheses around 0 belong to the
    // expression.
    EXPECT_EQ(constraints->GetConstraintInfo(3)->ConstraintContents, QStringLiteral("[a]>(0)"));

    // Same-named keys of two schemas stay two keys; NO ACTION reads empty.
    fake.Server().AnswerQuery(QStringLiteral("REFERENTIAL_CONSTRAINTS"),
        TextRows({ "CONSTRAINT_NAME", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "REFERENCED_TABLE_SCHEMA",
                     "REFERENCED_TABLE_NAME", "REFERENCED_COLUMN_NAME", "DELETE_RULE", "UPDATE_RULE" },
            { { "FK_x", "a", "c", "p1", "a", "p", "id1", "CASCADE", "NO ACTION" },
                { "FK_x", "a", "c", "p2", "a", "p", "id2", "CASCADE", "NO ACTION" },
                { "FK_x", "b", "c", "p1", "b", "p", "id1", "NO ACTION", "SET NULL" } }));
    // The schema argument is empty, so the schema is taken from the qualified name "a.c", as the
    // where clause below shows.
    const auto keys = m_VendorOp.CreateFkList(fake.Connection(), QString(), QStringLiteral("a.c"));
    EXPECT_TRUE(LastSql().contains(QLatin1String(" where RC.TABLE_SCHEMA = N'a' and RC.TABLE_NAME = N'c' order by")));
    // Three rows make two keys: the first two share name and schema and are joined column by
    // column, while the third differs only in its schema. Grouping by FK_x alone would merge them
    // all.
    ASSERT_EQ(keys->Count(), 2);
    EXPECT_EQ(keys->GetFkInfo(0)->FkColumns, QStringLiteral("p1,p2"));
    EXPECT_EQ(keys->GetFkInfo(0)->PkColumns, QStringLiteral("id1,id2"));
    EXPECT_EQ(keys->GetFkInfo(0)->DeleteRule, QStringLiteral("CASCADE"));
    EXPECT_EQ(keys->GetFkInfo(0)->UpdateRule, QString());
    EXPECT_EQ(keys->GetFkInfo(1)->FkSchemaName, QStringLiteral("b"));
    EXPECT_EQ(keys->GetFkInfo(1)->UpdateRule, QStringLiteral("SET NULL"));

    // The events come as one comma-separated text. The empty part between the two commas has to be
    // passed over without setting a flag.
    fake.Server().AnswerQuery(QStringLiteral("sys.triggers"),
        TextRows({ "TRIGGER_SCHEMA", "TRIGGER_NAME", "EVENT_OBJECT_SCHEMA", "EVENT_OBJECT_TABLE", "ACTION_ORIENTATION",
                     "ACTION_TIMING", "EVENT_MANIPULATION" },
            { { "dbo", "trg", "dbo", "t", "STATEMENT", "INSTEAD OF", "INSERT,,DELETE" } }));
    const auto triggers = m_VendorOp.CreateTriggerList(fake.Connection(), QStringLiteral("dbo.t"));
    ASSERT_EQ(triggers->Count(), 1);
    EXPECT_EQ(triggers->GetTriggerInfo(0)->Timing, ttInsteadOf);
    EXPECT_TRUE(triggers->GetTriggerInfo(0)->UseInsert && triggers->GetTriggerInfo(0)->UseDelete);
    EXPECT_FALSE(triggers->GetTriggerInfo(0)->UseUpdate);

    // A failing catalog query leaves the driver's answer, never a partial list.
    fake.Server().FailOn(QStringLiteral("sys.indexes"), QStringLiteral("denied"));
    // Clears earlier calls so that the comparison below sees just the one made by this fallback.
    fake.Server().ProviderCalls.clear();
    EXPECT_EQ(m_VendorOp.CreateIndexList(fake.Connection(), QStringLiteral("dbo.t"))->Count(), 0);
    EXPECT_EQ(fake.Server().ProviderCalls, QStringList { QStringLiteral("CreateIndexList(dbo.t)") });
}

// Columns of several tables come in a single answer and have to be dealt out by TABLE_NAME, and
// the keys likewise by table_name. One query for keys and one for columns serve the whole schema.
TEST_F(SqlServerVendorTest, AWholeSchemaInTwoStatements)
{
    TFakeVendorConnection &fake = Server();
    fake.Server().AnswerQuery(QStringLiteral("kc.type = 'PK'"),
        TextRows({ "table_name", "col_name" }, { { "a", "id" }, { "b", "k2" }, { "b", "k1" } }));
    fake.Server().AnswerQuery(QStringLiteral("sys.all_columns"),
        TextRows({ "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "LENGTH", "PRECISION", "SCALE", "IS_NULLABLE",
                     "COLUMN_DEFAULT", "COMPUTE_COLUMN", "is_identity", "COLUMN_COMMENT" },
            { { "a", "id", "int", 4, 10, 0, 0, QVariant(), QVariant(), 0, QVariant() },
                { "b", "k2", "int", 4, 10, 0, 0, QVariant(), QVariant(), 0, QVariant() },
                { "b", "k1", "int", 4, 10, 0, 0, QVariant(), QVariant(), 0, QVariant() } }));
    // Removes anything recorded before the call, since the number of statements is itself under
    // test.
    fake.Server().ClearStatements();
    const TColumnListDictionary dictionary
        = m_VendorOp.CreateSchemaColumnListDictionary(fake.Connection(), QStringLiteral("dbo"), false, true);
    // Asking table by table would already send more than two statements for the two tables here.
    EXPECT_EQ(fake.Server().Sqls().size(), 2);
    ASSERT_EQ(dictionary.size(), 2);
    // The rows hold the bare name "b", but the dictionary is keyed by the bracketed full name. The
    // key keeps the order k2, k1 and is not sorted.
    EXPECT_EQ(dictionary.value(QStringLiteral("[dbo].[b]"))->PrimaryKeys(), QStringLiteral("k2,k1"));
    EXPECT_EQ(dictionary.value(QStringLiteral("[dbo].[b]"))->Count(), 2);
    // Reflects the last argument of the call, and holds even though the comment column is null in
    // these rows.
    EXPECT_TRUE(dictionary.value(QStringLiteral("[dbo].[a]"))->WithComment());
}

TEST_F(SqlServerVendorTest, ProceduresObjectsAndProperties)
{
    TFakeVendorConnection &fake = Server();
    // Procedures come from the driver's own list here. The handler builds a new list for each call
    // because it hands over ownership through the unique_ptr.
    fake.Server().OnProcedureList = [](const QString &) {
        auto list = std::make_unique<TProcList>();
        list->AddProcInfo(QStringLiteral("dbo.MyProc;1"), QStringLiteral("dbo"), QStringLiteral("MyProc;1"), QString(),
            ptProcedure, true, QString(), QString());
        return list;
    };
    const auto procs = m_VendorOp.CreateProcedureList(fake.Connection(), QStringLiteral("dbo"));
    ASSERT_EQ(procs->Count(), 1);
    // The driver's suffix ";1" is removed from the name, and the key is rebuilt in brackets from
    // "dbo.MyProc;1".
    EXPECT_EQ(procs->ProcList().Strings(0), QStringLiteral("[dbo].[MyProc]"));
    EXPECT_EQ(procs->GetProcInfo(0)->ProcName(), QStringLiteral("MyProc"));

    // One failing administration query is skipped.
    fake.Server().FailOn(QStringLiteral("is_fixed_role = 0"), QStringLiteral("denied"));
    fake.Server().AnswerQuery(QStringLiteral("sys.server_principals"),
        TextRows({ "OBJECT_NAME", "OBJECT_TYPE" }, { { "sa", "SQL_LOGIN" } }));
    const auto admin = m_VendorOp.CreateAdminObjectList(fake.Connection());
    // The entry comes from the server principals query, so the failure of the database role query
    // neither raised nor emptied the list.
    ASSERT_EQ(admin->Count(), 1);
    EXPECT_EQ(admin->GetObjectInfo(0)->ObjectTypeName, QStringLiteral("SQL_LOGIN"));

    // Two queries feed one property list. The columns of the object's own row come first, each as
    // column name, equals sign and value, so object_id 42 becomes "object_id=42". The extended
    // properties follow, with the name taken from the row's property_name.
    fake.Server().AnswerQuery(QStringLiteral("from sys.tables O"), TextRows({ "name", "object_id" }, { { "t", 42 } }));
    fake.Server().AnswerQuery(QStringLiteral("sys.extended_properties"),
        TextRows({ "property_name", "property_value" }, { { "MS_Description", "orders" } }));
    EXPECT_EQ(m_VendorOp.CreateExtendPropertyList(fake.Connection(), QStringLiteral("dbo.t"), QStringLiteral("TABLE")),
        (QStringList { "name=t", "object_id=42", "MS_Description=orders" }));
}
