/*
 * Checks what the PostgreSQL vendor operations read from the catalog: columns, tables, partitions,
 * schemas, keys, indexes and comments. Canned rows are registered under a fragment of the expected
 * SQL, so a call gets them only if its query contains that text; the fragment thereby checks the
 * schema and table names too. Several tests then make a catalog query fail, or lower the server
 * version, to reach a fallback. Registered answers stay in force through such steps, while
 * ClearStatements empties the recorded SQL so that later checks see only the next call.
 */
#include "PostgreSQLFake.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/IndexList.h"
#include "db/connection/TableList.h"
#include "settings/KqOption.h"

namespace {

// A row of the column query; null members are NULL.
struct TCatalogColumn
{
    // The tests fill the members by position, so a new one belongs at the end; inserted earlier,
    // it would shift the values of the existing rows.
    const char *sTable;
    const char *sName;
    const char *sDataType;
    // Stored the opposite way round from the catalog's is_nullable: true is sent as "NO".
    bool bNotNull = false;
    const char *sLength = nullptr;
    const char *sPrecision = nullptr;
    const char *sRadix = nullptr;
    const char *sScale = nullptr;
    const char *sDatetimePrecision = nullptr;
    const char *sIntervalType = nullptr;
    const char *sDefault = nullptr;
    // The default makes a short row an ordinary column; a generated one has to say "ALWAYS" and
    // give its expression.
    const char *sGenerated = "NEVER";
    const char *sGenerationExpression = nullptr;
    const char *sComment = nullptr;
};

// A null pointer becomes an invalid QVariant, which stands for NULL, while an empty string remains
// a value.
QVariant V(const char *s)
{
    return s ? QVariant(QString::fromUtf8(s)) : QVariant();
}

TCannedResult ColumnRows(std::initializer_list<TCatalogColumn> Rows)
{
    TCannedResult result;
    for (const char *sColumn : { "table_name", "column_name", "data_type", "is_nullable", "character_maximum_length",
             "numeric_precision", "numeric_precision_radix", "numeric_scale", "datetime_precision", "interval_type",
             "column_default", "is_generated", "generation_expression", "column_comment" })
        result.Column(QLatin1String(sColumn));
    for (const TCatalogColumn &c : Rows) {
        // Cells are tied to columns by position, so these fourteen values must keep the order of
        // the names above.
        result.Row({ V(c.sTable), V(c.sName), V(c.sDataType), V(c.bNotNull ? "NO" : "YES"), V(c.sLength),
            V(c.sPrecision), V(c.sRadix), V(c.sScale), V(c.sDatetimePrecision), V(c.sIntervalType), V(c.sDefault),
            V(c.sGenerated), V(c.sGenerationExpression), V(c.sComment) });
    }
    return result;
}

// Builds an answer for any other catalog query. The values of a row must follow the order of
// Columns.
TCannedResult Rows(const QStringList &Columns, const QList<QVariantList> &Values)
{
    TCannedResult result;
    for (const QString &sColumn : Columns)
        result.Column(sColumn);
    for (const QVariantList &row : Values)
        result.Row(row);
    return result;
}

// Serves both as the key for canned rows and as the text searched for in recorded SQL. The names
// are inserted without escaping, so it suits only names without quotes or backslashes.
QString ColumnQueryOf(const char *sSchema, const char *sTable)
{
    return QStringLiteral("ns.nspname = '%1' and a.attnum > 0 and c.relname = '%2'")
        .arg(QLatin1String(sSchema), QLatin1String(sTable));
}

} // namespace

TEST_F(PostgreSQLFakeTest, ColumnTypeTextsFollowTheCatalog)
{
    // Each row exercises one rule of the type text. The numeric rows differ in precision and
    // scale, two integer types have a nextval default, and the two intervals differ in precision
    // and interval type.
    Server().AnswerQuery(ColumnQueryOf("public", "t"),
        ColumnRows({
            { "t", "id", "integer", true, nullptr, "32", "2", "0", nullptr, nullptr, "nextval('t_id_seq'::regclass)" },
            { "t", "name", "character varying", false, "20", nullptr, nullptr, nullptr, nullptr, nullptr,
                "'a:b'::character varying", "NEVER", nullptr, "the name" },
            { "t", "amount", "numeric", false, nullptr, "10", "10", "2" },
            { "t", "n10", "numeric", false, nullptr, "10", "10", "0" },
            { "t", "num", "numeric" },
            { "t", "at", "timestamp with time zone", false, nullptr, nullptr, nullptr, nullptr, "3" },
            { "t", "iv", "interval", false, nullptr, nullptr, nullptr, nullptr, "6" },
            { "t", "iv2", "interval", false, nullptr, nullptr, nullptr, nullptr, "3", "DAY TO SECOND" },
            { "t", "small", "smallint", false, nullptr, "16", "2", "0", nullptr, nullptr, "nextval('s'::regclass)" },
            { "t", "twice", "integer", false, nullptr, "32", "2", "0", nullptr, nullptr, "(id * 2)", "ALWAYS",
                "(id * 2)" },
            { "t", "c", "text", false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "'x'::text || ':'" },
            { "t", "geom", "geometry" },
        }));
    Server().AnswerQuery(QStringLiteral("tc.table_name = 't'"), Rows({ QStringLiteral("COLUMN_NAME") }, { { "id" } }));
    // The row for geom has only the bare type name; the shape and the SRID come from this second
    // lookup, which turns "geometry" into "geometry(POINT,4326)".
    Server().AnswerQuery(QStringLiteral("from geometry_columns where f_table_schema = 'public' and f_table_name = 't' "
                                        "and f_geometry_column = 'geom'"),
        Rows({ QStringLiteral("type"), QStringLiteral("srid") }, { { "POINT", "4326" } }));

    // The unquoted T is folded to lower case, which is why the answers are registered for t.
    const auto list = m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("public.T"));
    // A nextval default turns integer into serial and smallint into smallserial, and is then left
    // out of the default. A cast is cut from a default, but the single colon inside 'a:b' does not
    // end it. A precision of 3 goes after the first word of the timestamp type, while 6 on a plain
    // interval is not shown.
    const struct
    {
        const char *sName;
        const char *sType;
        // Character length or numeric precision, so 32 for integer; 0 where the catalog gives
        // neither.
        int nSize;
        // -1 means that no scale applies, whereas 0 is a real scale, as in numeric(10). The
        // integers report -1 although the catalog row says 0.
        int nScale;
        const char *sDefault;
        // Only the serial id gets a field type here; even smallserial stays ftUnknown.
        TFieldType FieldType;
    } expected[] = {
        { "id", "serial", 32, -1, "", ftAutoInc },
        { "name", "character varying(20)", 20, -1, "'a:b'", ftUnknown },
        { "amount", "numeric(10, 2)", 10, 2, "", ftUnknown },
        { "n10", "numeric(10)", 10, 0, "", ftUnknown },
        { "num", "numeric", 0, -1, "", ftUnknown },
        { "at", "timestamp(3) with time zone", 0, -1, "", ftUnknown },
        { "iv", "interval", 0, -1, "", ftUnknown },
        { "iv2", "interval DAY TO SECOND (3)", 0, -1, "", ftUnknown },
        { "small", "smallserial", 16, -1, "", ftUnknown },
        { "twice", "<Virtual column>", 32, -1, "(id * 2)", ftUnknown },
        { "c", "text", 0, -1, "'x'", ftUnknown },
        { "geom", "geometry(POINT,4326)", 0, -1, "", ftUnknown },
    };
    // Stops the test on a different count, because the loop pairs both lists by index.
    ASSERT_EQ(list->Count(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto &e = expected[i];
        const auto column = list->GetColumnInfo(qsizetype(i));
        EXPECT_EQ(column->Name(), QLatin1String(e.sName));
        EXPECT_EQ(column->DataType(), QLatin1String(e.sType)) << e.sName;
        EXPECT_EQ(column->nSize(), e.nSize) << e.sName;
        EXPECT_EQ(column->Size(), QString::number(e.nSize)) << e.sName;
        EXPECT_EQ(column->nScale(), e.nScale) << e.sName;
        EXPECT_EQ(column->DefalutValue(), QLatin1String(e.sDefault)) << e.sName;
        EXPECT_EQ(column->NDataType(), e.FieldType) << e.sName;
    }
    EXPECT_TRUE(list->GetColumnInfo(0)->IsNotNull());
    EXPECT_FALSE(list->GetColumnInfo(1)->IsNotNull());
    EXPECT_EQ(list->GetColumnInfo(1)->DBComment(), QStringLiteral("the name"));
    // Index 9 is the column "twice". Its expression is available here and also as its default
    // value.
    EXPECT_TRUE(list->GetColumnInfo(9)->IsVirtualColumn());
    EXPECT_EQ(list->GetColumnInfo(9)->VirtualColumnDef(), QStringLiteral("(id * 2)"));
    EXPECT_EQ(list->PrimaryKeys(), QStringLiteral("id"));
    EXPECT_TRUE(list->WithComment());

    // A quoted name keeps its case.
    Server().ClearStatements();
    // No rows are registered for T, so the check looks at the SQL text and not at the returned
    // list.
    m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("public.\"T\""));
    EXPECT_TRUE(Server().Sqls().first().contains(ColumnQueryOf("public", "T")));
}

TEST_F(PostgreSQLFakeTest, ColumnsOfANameWithoutSchemaComeFromTheFirstSchemaOfThePathThatHasThem)
{
    // Supplies the name for "$user" in the path. Scott is looked up as schema scott, and "first"
    // has no rows, so the search moves past it.
    Server().AnswerQuery(QStringLiteral("select user"), Value(QStringLiteral("Scott")));
    SearchPath(QStringLiteral("first, \"$user\", public"));
    Server().AnswerQuery(ColumnQueryOf("scott", "t"), ColumnRows({ { "t", "g", "geography" } }));
    Server().AnswerQuery(ColumnQueryOf("public", "t"), ColumnRows({ { "t", "other", "text" } }));
    const auto list = m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("T"));
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetColumnInfo(0)->Name(), QStringLiteral("g"));
    // The follow-up lookup uses the schema where the column was found, not the empty one from the
    // caller. Comparing the whole list also proves that it is sent once.
    EXPECT_EQ(Server().Sqls().filter(QStringLiteral("geography_columns")),
        QStringList { QStringLiteral("select type, srid from geography_columns where f_table_schema = 'scott' and "
                                     "f_table_name = 't' and f_geography_column = 'g'") });
    // The search stops at the first schema with rows, so public is not queried although it has an
    // answer ready.
    EXPECT_TRUE(Server().Sqls().filter(ColumnQueryOf("public", "t")).isEmpty());
}

TEST_F(PostgreSQLFakeTest, ColumnQueryRetriesWithoutTheIntervalTypeThenFallsBack)
{
    Server().AnswerQuery(ColumnQueryOf("s", "t"), ColumnRows({ { "t", "a", "integer" } }));
    Server().FailOn(QStringLiteral("AS interval_type\r\n"), QStringLiteral("no function _pg_interval_type"));
    EXPECT_EQ(m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("s.t"))->Count(), 1);
    // Statement 0 is the failed attempt and 1 the retry, which comments out the interval type and
    // keeps the rest of the query.
    const QString sRetry = Server().Sqls().at(1);
    EXPECT_TRUE(sRetry.contains(QLatin1String("/* , information_schema._pg_interval_type")));
    EXPECT_TRUE(sRetry.contains(QLatin1String("AS interval_type */")));

    // A catalog that cannot be read at all: the probe query's fields, typed
    // from the old catalog columns.
    Server().ClearStatements();
    // Unlike the key above, this function is in the retry as well, so both attempts fail and the
    // fallback is reached.
    Server().FailOn(QStringLiteral("information_schema._pg_char_max_length"), QStringLiteral("no such function"));
    // The condition 0=1 yields no rows, only the field descriptions.
    Server().AnswerQuery(QStringLiteral("select * from s.t where 0=1"),
        TCannedResult()
            .Column(QStringLiteral("id"), ftInteger)
            .Column(QStringLiteral("name"), ftString, 20)
            .Column(QStringLiteral("amount"), ftFloat));
    // atttypmod carries an offset of 4, and -1 means no modifier. For varchar, 24 - 4 = 20. For
    // numeric, 655366 - 4 = 655362, whose upper 16 bits give precision 10 and lower 16 bits give
    // scale 2.
    Server().AnswerQuery(QStringLiteral("a.atttypmod, a.attnotnull"),
        Rows({ QStringLiteral("relname"), QStringLiteral("attname"), QStringLiteral("attlen"),
                 QStringLiteral("typname"), QStringLiteral("atttypmod"), QStringLiteral("attnotnull") },
            { { "t", "id", "4", "int4", "-1", "t" }, { "t", "name", "-1", "varchar", "24", "f" },
                { "t", "amount", "-1", "numeric", QString::number((10 << 16) + 2 + 4), "f" } }));
    const auto list = m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("s.t"));
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetColumnInfo(0)->DataType(), QStringLiteral("int4"));
    EXPECT_TRUE(list->GetColumnInfo(0)->IsNotNull());
    EXPECT_EQ(list->GetColumnInfo(1)->DataType(), QStringLiteral("varchar(20)"));
    EXPECT_EQ(list->GetColumnInfo(2)->DataType(), QStringLiteral("numeric(10,2)"));
    // The fallback reads no comments, and the list says so, so that missing comments are not taken
    // for empty ones.
    EXPECT_FALSE(list->WithComment());
}

TEST_F(PostgreSQLFakeTest, TablesKnowTheirPartitions)
{
    const QStringList tableColumns { QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
        QStringLiteral("TABLE_TYPE") };
    // The kind decides the object: p is a partitioned table, r a plain table, v a view and m a
    // materialized view. The padded "v " must still count as a view.
    Server().AnswerQuery(QStringLiteral("t.relkind in ('r', 'v', 'm', 'f', 'p') and ns.nspname = 'public'"),
        Rows(tableColumns,
            { { "public", "Meas", "p" }, { "public", "meas_1", "r" }, { "public", "meas_2", "r" },
                { "public", "meas_3", "r" }, { "public", "v", "v " }, { "public", "mv", "m" } }));
    // The last row names a parent that is not in the table list. It must be skipped without adding
    // an entry, so the count below stays 6.
    Server().AnswerQuery(QStringLiteral("pg_get_partkeydef(p_tb.oid) IS NOT NULL and pn.nspname = 'public'"),
        Rows({ QStringLiteral("parent_table_schema"), QStringLiteral("parent_table_name"),
                 QStringLiteral("table_schema"), QStringLiteral("table_name") },
            { { "public", "Meas", "public", "meas_1" }, { "public", "Meas", "public", "meas_2" },
                { "public", "Meas", "public", "meas_3" }, { "public", "gone", "public", "meas_9" } }));
    auto list = m_VendorOp.CreateTableList(Conn(), QStringLiteral("public"), false, false);
    ASSERT_EQ(list->Count(), 6);
    const auto parent = list->GetTableInfo(0);
    // Only names that need it are quoted: Meas has an upper-case letter, meas_1 has none. Parent
    // and child links use the same quoted form.
    EXPECT_EQ(list->TableList().Strings(0), QStringLiteral("public.\"Meas\""));
    EXPECT_TRUE(parent->IsPartitionParent());
    EXPECT_EQ(*parent->PartitionChildList(),
        QStringList(
            { QStringLiteral("public.meas_1"), QStringLiteral("public.meas_2"), QStringLiteral("public.meas_3") }));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(list->GetTableInfo(i)->PartitionParentName(), QStringLiteral("public.\"Meas\""));
    EXPECT_TRUE(list->GetTableInfo(4)->IsView());
    EXPECT_TRUE(list->GetTableInfo(5)->IsMaterializedView());
    EXPECT_FALSE(list->GetTableInfo(5)->IsView());

    // No partitions before version 10.
    Server().sRDBMSVersion = QStringLiteral("9.6.2");
    Server().ClearStatements();
    list = m_VendorOp.CreateTableList(Conn(), QStringLiteral("public"), false, false);
    // One statement means that the partition query was not even sent; the table rows are still
    // answered as before.
    EXPECT_EQ(Server().Sqls().size(), 1);
    EXPECT_FALSE(list->GetTableInfo(0)->IsPartitionParent());
    EXPECT_FALSE(m_VendorOp.CreateChildPartitionList(Conn(), QStringLiteral("public.\"Meas\"")).has_value());

    // An unreadable catalog: the driver's list.
    Server().FailOn(QStringLiteral("pg_catalog.pg_class"), QStringLiteral("denied"));
    // The returned list is not examined; the recorded provider call shows that the work was handed
    // on with the schema name.
    m_VendorOp.CreateTableList(Conn(), QStringLiteral("public"), true, false);
    EXPECT_EQ(Server().ProviderCalls, QStringList { QStringLiteral("CreateTableList(public)") });
}

TEST_F(PostgreSQLFakeTest, ChildPartitionsOfOneTable)
{
    const QStringList columns { QStringLiteral("parent_table_schema"), QStringLiteral("parent_table_name"),
        QStringLiteral("table_schema"), QStringLiteral("table_name") };
    // The caller writes "Meas" in quotes, but the catalog is asked for the bare name with its case
    // kept.
    Server().AnswerQuery(QStringLiteral("and pn.nspname = 'public' and p_tb.relname = 'Meas'"),
        Rows(columns, { { "public", "Meas", "public", "m1" }, { "public", "Meas", "Other", "m2" } }));
    // A child may live in another schema than its parent, so each is qualified with its own.
    // Schema and table are quoted separately, giving "Other".m2.
    EXPECT_EQ(m_VendorOp.CreateChildPartitionList(Conn(), QStringLiteral("public.\"Meas\"")),
        QStringList({ QStringLiteral("public.m1"), QStringLiteral("\"Other\".m2") }));
    // Without rows the result has no value, which differs from an empty list.
    EXPECT_FALSE(m_VendorOp.CreateChildPartitionList(Conn(), QStringLiteral("public.plain")).has_value());
}

TEST_F(PostgreSQLFakeTest, SchemasLeaveTemporaryOnesOutUnlessAsked)
{
    // The fake returns the same rows whatever the filter, so the effect of the option shows only
    // in the SQL compared at the end.
    Server().AnswerQuery(
        QStringLiteral("from pg_namespace"), Rows({ QStringLiteral("nspname") }, { { "pg_catalog" }, { "public" } }));
    GlobalOption().PgSQLEnumTempSchema = false;
    EXPECT_EQ(
        m_VendorOp.CreateSchemaList(Conn()), QStringList({ QStringLiteral("pg_catalog"), QStringLiteral("public") }));
    GlobalOption().PgSQLEnumTempSchema = true;
    m_VendorOp.CreateSchemaList(Conn());
    // The option is global and outlives the test, so it is set back to false.
    GlobalOption().PgSQLEnumTempSchema = false;
    EXPECT_EQ(Server().Sqls(),
        QStringList({ QStringLiteral("select nspname from pg_namespace where not nspname ~ 'pg_temp_\\d+' and not "
                                     "nspname ~ 'pg_toast_temp_\\d+' order by nspname"),
            QStringLiteral("select nspname from pg_namespace order by nspname") }));
}

TEST_F(PostgreSQLFakeTest, PrimaryKeysComeFromTheConstraintCatalog)
{
    // The rows come as b, a to show that the key keeps the order of the query and is not sorted by
    // name.
    Server().AnswerQuery(QStringLiteral("tc.table_schema = 's' and tc.table_name = 't'"),
        Rows({ QStringLiteral("COLUMN_NAME") }, { { "b" }, { "a" } }));
    EXPECT_EQ(m_VendorOp.GetTablePrimaryKey(Conn(), QStringLiteral("s.t")), QStringLiteral("b,a"));
    // Without a schema the name is not resolved through the search path: the query asks for an
    // empty schema, finds no rows and returns an empty key.
    EXPECT_EQ(m_VendorOp.GetTablePrimaryKey(Conn(), QStringLiteral("t")), QString());
    EXPECT_TRUE(Server().Sqls().last().contains(QLatin1String("tc.table_schema = '' and tc.table_name = 't'")));

    // Without that catalog, the key's column numbers name the table's fields.
    Server().FailOn(QStringLiteral("information_schema.table_constraints"), QStringLiteral("denied"));
    // indkey holds column numbers counted from 1. "3 1" picks the third and first field of the
    // probe query, giving c,a.
    Server().AnswerQuery(QStringLiteral("i.indisprimary = true"), Rows({ QStringLiteral("indkey") }, { { "3 1" } }));
    Server().AnswerQuery(QStringLiteral("select * from s.t where 0=1"),
        TCannedResult().Column(QStringLiteral("a")).Column(QStringLiteral("b")).Column(QStringLiteral("c")));
    EXPECT_EQ(m_VendorOp.GetTablePrimaryKey(Conn(), QStringLiteral("s.t")), QStringLiteral("c,a"));
}

TEST_F(PostgreSQLFakeTest, IndexesWithExpressionsAndOptions)
{
    // Supplies the schema for a table name given without one; the index query below must then ask
    // for app.
    Server().AnswerQuery(QStringLiteral("current_schema()"), Value(QStringLiteral("app")));
    // The constraint is T_UQ but the index is t_uq, so the two names have to be matched without
    // regard to case.
    Server().AnswerQuery(
        QStringLiteral("TC.CONSTRAINT_TYPE='UNIQUE'"), Rows({ QStringLiteral("CONSTRAINT_NAME") }, { { "T_UQ" } }));
    // One row per index column. The rows of t_part share a name and form one index, and only the
    // first carries the DDL, so the empty text in the second must not wipe out the option.
    Server().AnswerQuery(QStringLiteral("order by c.relname, ic.relname, a.attnum"),
        Rows({ QStringLiteral("INDEX_NAME"), QStringLiteral("COLUMN_NAME"), QStringLiteral("ISNUNIQUE"),
                 QStringLiteral("ISPRIMARY"), QStringLiteral("DDL") },
            {
                { "t_expr", "(a + b)", "false", "false", "CREATE INDEX t_expr ON app.t USING btree (((a + b)))" },
                { "t_part", "name", "true", "false",
                    "CREATE UNIQUE INDEX t_part ON app.t USING btree (name) INCLUDE (amount) WHERE (amount > "
                    "(0)::numeric)" },
                { "t_part", "amount", "true", "false", "" },
                { "t_pkey", "id", "true", "true", "CREATE UNIQUE INDEX t_pkey ON app.t USING btree (id)" },
                { "t_uq", "code", "true", "false", "CREATE UNIQUE INDEX t_uq ON app.t USING btree (code)" },
            }));
    const auto list = m_VendorOp.CreateIndexList(Conn(), QStringLiteral("t"));
    EXPECT_TRUE(Server()
                    .Sqls()
                    .filter(QStringLiteral("ic.relname"))
                    .first()
                    .contains(QLatin1String("ns.nspname = 'app' and c.relname = 't'")));
    // Five rows give four indexes, because the two of t_part are merged.
    ASSERT_EQ(list->Count(), 4);
    const auto expr = list->GetIndexInfo(0);
    EXPECT_EQ(expr->ColumnList().Keys(), QStringList { QStringLiteral("(a + b)") });
    EXPECT_FALSE(expr->IsUnique());
    // The column list of this DDL has nested parentheses; the option starts only after the one
    // that closes the list, and here nothing follows.
    EXPECT_EQ(expr->Option(), QString());
    const auto partial = list->GetIndexInfo(1);
    EXPECT_EQ(partial->ColumnList().Keys(), QStringList({ QStringLiteral("name"), QStringLiteral("amount") }));
    // Everything after the column list is kept as one text. The included column also appears among
    // the keys above, because the catalog returns a row for it.
    EXPECT_EQ(partial->Option(), QStringLiteral("INCLUDE (amount) WHERE (amount > (0)::numeric)"));
    EXPECT_TRUE(partial->IsUnique());
    // A unique index is not by itself a unique constraint; that takes an entry in the constraint
    // query, which only t_uq has.
    EXPECT_FALSE(partial->IsUniqueConstraint());
    EXPECT_TRUE(list->GetIndexInfo(2)->IsPrimaryKey());
    EXPECT_TRUE(list->GetIndexInfo(2)->IsUnique());
    EXPECT_TRUE(list->GetIndexInfo(3)->IsUniqueConstraint());

    // An unreadable index catalog gives what was read: nothing.
    Server().FailOn(QStringLiteral("from pg_index i"), QStringLiteral("denied"));
    // A failure here is swallowed and leaves an empty list, unlike the comment and schema
    // dictionary queries, which throw.
    EXPECT_EQ(m_VendorOp.CreateIndexList(Conn(), QStringLiteral("app.t"))->Count(), 0);
}

TEST_F(PostgreSQLFakeTest, TableAndColumnComments)
{
    Server().AnswerQuery(QStringLiteral("obj_description(c.oid, 'pg_class') is not null and ns.nspname = 'public'"),
        Rows({ QStringLiteral("SCHEMA_NAME"), QStringLiteral("TABLE_NAME"), QStringLiteral("TABLE_COMMENT") },
            { { "public", "t", "tables" }, { "public", "Mixed", "mixed" } }));
    const auto tables = m_VendorOp.CreateTableCommentList(Conn(), QStringLiteral("public"));
    EXPECT_EQ(tables->Count(), 2);
    // The dictionary is keyed by the qualified name, quoted where needed, so Mixed has to be
    // looked up with its quotes.
    EXPECT_EQ(tables->Get(QStringLiteral("public.t")), QStringLiteral("tables"));
    EXPECT_EQ(tables->Get(QStringLiteral("public.\"Mixed\"")), QStringLiteral("mixed"));

    // The name for "$user" comes from the connection string here and keeps its case, as the
    // 'Scott' in the first query shows.
    Conn().SetConnectionString(QStringLiteral("__ConnectionType=Internal;User ID=Scott"));
    SearchPath(QStringLiteral("\"$user\", public"));
    Server().AnswerQuery(QStringLiteral("ns.nspname = 'public' and c.relname = 't' and a.attnum > 0"),
        Rows({ QStringLiteral("COLUMN_NAME"), QStringLiteral("COLUMN_COMMENT") }, { { "id", "key" } }));
    const auto columns = m_VendorOp.CreateTableColumnComment(Conn(), QStringLiteral("t"));
    EXPECT_EQ(columns->Count(), 1);
    EXPECT_EQ(columns->Get(QStringLiteral("id")), QStringLiteral("key"));
    // Two queries, one per schema of the path: Scott gives no rows, so public is asked next.
    EXPECT_EQ(Server().Sqls().filter(QStringLiteral("col_description")).size(), 2);
    EXPECT_TRUE(Server()
                    .Sqls()
                    .filter(QStringLiteral("col_description"))
                    .first()
                    .contains(QLatin1String("ns.nspname = 'Scott'")));

    Server().FailOn(QStringLiteral("obj_description"), QStringLiteral("denied"));
    EXPECT_THROW(m_VendorOp.CreateTableCommentList(Conn(), QString()), EVelqError);
}

TEST_F(PostgreSQLFakeTest, SchemaColumnDictionaryReadsTheSchemaAtOnce)
{
    // No table condition stands between the schema and the constraint type, so the keys of the
    // whole schema come from one query.
    Server().AnswerQuery(QStringLiteral("tc.table_schema = 'app' and tc.constraint_type"),
        Rows({ QStringLiteral("TABLE_NAME"), QStringLiteral("COLUMN_NAME") },
            { { "Mixed", "k" }, { "t", "a" }, { "t", "b" } }));
    // The ordering must follow the schema condition directly, so a query limited to one table
    // would not get these rows.
    Server().AnswerQuery(QStringLiteral("ns.nspname = 'app' and a.attnum > 0\r\norder by c.relname"),
        ColumnRows({ { "Mixed", "k", "integer", true, nullptr, "32", "2", "0", nullptr, nullptr, "nextval('s')" },
            { "t", "a", "text" }, { "t", "b", "text" }, { "u", "x", "text" } }));
    const TColumnListDictionary dictionary
        = m_VendorOp.CreateSchemaColumnListDictionary(Conn(), QStringLiteral("app"), false, false);
    // Four column rows fall into three tables, grouped by table name.
    ASSERT_EQ(dictionary.size(), 3);
    const auto mixed = dictionary.value(QStringLiteral("app.\"Mixed\""));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->PrimaryKeys(), QStringLiteral("k"));
    EXPECT_EQ(mixed->GetColumnInfo(0)->DataType(), QStringLiteral("serial"));
    // The type text is serial as in the detail list, but the field type is not set to ftAutoInc on
    // this path.
    EXPECT_EQ(mixed->GetColumnInfo(0)->NDataType(), ftUnknown);
    EXPECT_EQ(dictionary.value(QStringLiteral("app.t"))->Count(), 2);
    // Keys are assigned by table name in row order; a table without key rows, such as u, gets an
    // empty text.
    EXPECT_EQ(dictionary.value(QStringLiteral("app.t"))->PrimaryKeys(), QStringLiteral("a,b"));
    EXPECT_EQ(dictionary.value(QStringLiteral("app.u"))->PrimaryKeys(), QString());
    EXPECT_TRUE(dictionary.value(QStringLiteral("app.u"))->WithComment());

    // The ordering clause belongs to the schema-wide column query. Its failure reaches the caller
    // as an exception, with no retry result or partial dictionary.
    Server().FailOn(QStringLiteral("order by c.relname"), QStringLiteral("denied"));
    EXPECT_THROW(m_VendorOp.CreateSchemaColumnListDictionary(Conn(), QStringLiteral("app"), false, false), EVelqError);
}

TEST_F(PostgreSQLFakeTest, NamesReachCatalogSqlOnlyAsLiterals)
{
    // Inside a quoted identifier a single quote is an ordinary character, so this is one table
    // name that has to survive as a whole.
    const QString sEvil = QStringLiteral("x' or '1'='1");
    m_VendorOp.CreateTableColumnDetailList(Conn(), QStringLiteral("s.\"") + sEvil + u'"');
    m_VendorOp.CreateIndexList(Conn(), QStringLiteral("s.\"") + sEvil + u'"');
    m_VendorOp.CreateTableList(Conn(), QStringLiteral("a\\b"), true, true);
    // Goes through every statement recorded, so follow-up queries and fallbacks are covered as
    // well as the first ones.
    for (const QString &sSql : Server().Sqls()) {
        EXPECT_FALSE(sSql.contains(QLatin1String("'x' or"))) << sSql.toStdString();
        EXPECT_FALSE(sSql.contains(QLatin1String("= 'a\\b'"))) << sSql.toStdString();
    }
    // The checks above would also hold if no name were sent at all, so these require the escaped
    // forms: each quote doubled, and a backslash doubled within an E'' literal.
    EXPECT_FALSE(Server().Sqls().filter(QStringLiteral("'x'' or ''1''=''1'")).isEmpty());
    EXPECT_FALSE(Server().Sqls().filter(QStringLiteral("E'a\\\\b'")).isEmpty());
}
