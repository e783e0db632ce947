/*
 * Reads schemas, tables, columns, keys, indexes and comments from the PostgreSQL catalog and turns
 * the rows into the program's list objects. One column query and one index query each serve both a
 * single table and a whole schema, so the two routes read their rows alike. Rows come sorted, and
 * the loops open a new table, parent or index when the name changes, which makes the order by
 * clauses part of the logic. Some methods have a second route, an _old method or the base class,
 * for when the first one throws.
 */
#include "core/DataSet.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/PostgreSQLSupport.h"
#include "settings/KqOption.h"
#include "sql/SqlDialect.h"
#include "sql/SqlScanner.h"

#include <QHash>

#include <algorithm>

namespace {

// Leaves out per-session schemas such as pg_temp_3 and pg_toast_temp_3. nspname has no alias here,
// so the text fits any query in which pg_namespace is the one table with that column.
const QLatin1String kTempSchemaFilter("not nspname ~ 'pg_temp_\\d+' and not nspname ~ 'pg_toast_temp_\\d+'");

// The session user in lower case, asked only when needed.
std::function<QString()> SessionUser(TKqExConnection &Connection)
{
    // The lambda holds the connection by reference, so it must not outlive it, and each call sends
    // the query again.
    return [&Connection] {
        return AsciiLowerCase(Connection.Query1(QStringLiteral("select user")));
    };
}

// The columns of one table, or of all relations of a schema. The interval
// type column is cut out for servers without its support function.
QString ColumnQuery(const QString &sSchemaLiteral, const QString &sTableLiteral)
{
    // The argument list shared by the information_schema helper functions below. It resolves a
    // domain to its base type, so a column of a domain over varchar(20) still reports the length
    // 20.
    const QLatin1String kTrueType(
        "(information_schema._pg_truetypid(a.*, t.*), information_schema._pg_truetypmod(a.*, t.*))");
    // format_type() gets NULL as modifier and returns a bare name such as "character varying";
    // AddCatalogColumn adds the length. Types outside pg_catalog give their typname, the form
    // AddGeometryType compares with. A dropped column keeps its pg_attribute row with type 0, so
    // the inner join to pg_type removes it. information_schema.columns is left-joined because it
    // hides columns on which the user has no rights.
    QString sSql
        = QLatin1String(
              "select c.relname as table_name, a.attname as column_name, a.attnum as ordinal_position, "
              "a.attlen,\r\n"
              "  case when t.typtype = 'd' then\r\n"
              "    case when ndt.nspname = 'pg_catalog' then format_type(t.typbasetype, NULL) else t.typname "
              "end\r\n"
              "  else\r\n"
              "    case when nt.nspname = 'pg_catalog' then format_type(a.atttypid, NULL) else t.typname end\r\n"
              "  end as data_type,\r\n"
              "  case when a.attnotnull then 'NO' else 'YES' end as is_nullable,\r\n"
              "  information_schema._pg_char_max_length")
        + kTrueType + QLatin1String(" as character_maximum_length,\r\n  information_schema._pg_numeric_precision")
        + kTrueType + QLatin1String(" as numeric_precision,\r\n  information_schema._pg_numeric_precision_radix")
        + kTrueType + QLatin1String(" as numeric_precision_radix,\r\n  information_schema._pg_numeric_scale")
        + kTrueType + QLatin1String(" as numeric_scale,\r\n  information_schema._pg_datetime_precision") + kTrueType
        + QLatin1String(" as datetime_precision\r\n  , information_schema._pg_interval_type") + kTrueType
        + QLatin1String(" AS interval_type\r\n"
                        "  , pg_get_expr(ad.adbin, ad.adrelid) as column_default,\r\n"
                        "  col.is_generated, col.generation_expression,\r\n"
                        "  col_description(c.oid, a.attnum) as column_comment\r\n"
                        "from pg_attribute a\r\n"
                        "  inner join pg_class c on c.oid = a.attrelid\r\n"
                        "  inner join pg_namespace ns on ns.oid = c.relnamespace\r\n"
                        "  inner join pg_type t on t.oid = a.atttypid\r\n"
                        "  left join pg_namespace nt on nt.oid = t.typnamespace\r\n"
                        "  left join pg_type dt on t.typtype = 'd' and dt.oid = t.typbasetype\r\n"
                        "  left join pg_namespace ndt on ndt.oid = dt.typnamespace\r\n"
                        "  left join pg_attrdef ad on ad.adrelid = a.attrelid and ad.adnum = a.attnum\r\n"
                        "  left join information_schema.columns col on col.table_schema = ")
        // The schema as a literal inside the join lets the server filter the
        // view before joining; joined on the name column it computes the view
        // for every schema of the database.
        + sSchemaLiteral
        + QLatin1String("\r\n"
                        "    and col.table_name = c.relname and col.column_name = a.attname\r\n"
                        "where ns.nspname = ")
        + sSchemaLiteral + QLatin1String(" and a.attnum > 0");
    // Without a table the rows must be sorted by relation first: CreateSchemaColumnListDictionary
    // begins a new list whenever the name changes.
    if (sTableLiteral.isEmpty())
        return sSql + QLatin1String("\r\norder by c.relname, a.attnum");
    return sSql + QLatin1String(" and c.relname = ") + sTableLiteral + QLatin1String("\r\norder by a.attnum");
}

// Turns the interval part into an SQL comment that runs from the comma before the function to the
// alias after it. Both search texts must match ColumnQuery letter for letter, the capital AS
// included, so a change to one needs the same change in the other.
QString WithoutIntervalType(QString sSql)
{
    sSql.replace(QLatin1String(", information_schema._pg_interval_type"),
        QLatin1String("/* , information_schema._pg_interval_type"));
    sSql.replace(QLatin1String("AS interval_type"), QLatin1String("AS interval_type */"));
    return sSql;
}

// Partitions that are plain tables, with their partitioned parent.
QString PartitionQuery(const QString &sCondition)
{
    // pg_get_partkeydef() is null for a table that is not partitioned, which leaves out the
    // parents of plain inheritance. A child that is itself partitioned has relkind 'p' and is left
    // out too. sCondition must open with " and ", since it follows the where clause directly. The
    // sort keeps the children of one parent together. Both callers first check for server version
    // 10, where declarative partitioning begins.
    return QLatin1String("select pn.nspname as parent_table_schema, p_tb.relname as parent_table_name,\r\n"
                         "  cn.nspname as table_schema, c_tb.relname as table_name,\r\n"
                         "  pg_get_partkeydef(p_tb.oid) as partition_key,\r\n"
                         "  pg_get_expr(c_tb.relpartbound, c_tb.oid) as partition_expression\r\n"
                         "from pg_class p_tb\r\n"
                         "  inner join pg_namespace pn on pn.oid = p_tb.relnamespace\r\n"
                         "  inner join pg_inherits i on i.inhparent = p_tb.oid\r\n"
                         "  inner join pg_class c_tb on c_tb.oid = i.inhrelid\r\n"
                         "  inner join pg_namespace cn on cn.oid = c_tb.relnamespace\r\n"
                         "where c_tb.relkind = 'r' and pg_get_partkeydef(p_tb.oid) IS NOT NULL")
        + sCondition + QLatin1String("\r\norder by 1, 2, 3, 4");
}

} // namespace

// ---- Schemas and tables

QStringList TDBVendorOp_PostgreSQL::CreateSchemaList(TKqExConnection &Connection)
{
    QString sSql = QStringLiteral("select nspname from pg_namespace ");
    if (!GlobalOption().PgSQLEnumTempSchema)
        sSql += QLatin1String("where ") + kTempSchemaFilter + u' ';
    sSql += QLatin1String("order by nspname");
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
    QStringList schemas;
    for (; !dataSet->Eof(); dataSet->Next())
        schemas << dataSet->Fields(0)->AsString();
    return schemas;
}

// The partition step lies inside the same try as the table query, so its failure also discards the
// list built so far and hands over to the base class. bEnumSysTable and bEnumView are passed on to
// that fallback; the query here does not look at them.
std::unique_ptr<TTableList> TDBVendorOp_PostgreSQL::CreateTableList(
    TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView)
{
    try {
        auto list = std::make_unique<TTableList>();
        QHash<QString, std::shared_ptr<TTableInfo>> byName;
        QString sSql = QStringLiteral("select ns.nspname as TABLE_SCHEMA, t.relname as TABLE_NAME, t.relkind as "
                                      "TABLE_TYPE\r\n"
                                      "from pg_catalog.pg_class t\r\n"
                                      "  inner join pg_catalog.pg_namespace ns on ns.oid = t.relnamespace\r\n"
                                      "where t.relkind in ('r', 'v', 'm', 'f', 'p')");
        // A schema named by the caller is taken as it is, even a temporary one. The filter applies
        // just when all schemas are listed.
        if (!sSchema.isEmpty())
            sSql += QLatin1String(" and ns.nspname = ") + QuoteSqlString(sSchema);
        else if (!GlobalOption().PgSQLEnumTempSchema)
            sSql += QLatin1String(" and ") + kTempSchemaFilter;
        sSql += QLatin1String("\r\norder by ns.nspname, t.relname");
        {
            // The enclosing block ends this result set before the version check and the partition
            // query.
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
            for (; !dataSet->Eof(); dataSet->Next()) {
                const QString sSchemaName = dataSet->Fields(0)->AsString();
                const QString sTableName = dataSet->Fields(1)->AsString();
                // relkind is a single letter: v marks a view and m a materialized view. Ordinary,
                // foreign and partitioned tables (r, f and p) set neither flag.
                const QString sKind = dataSet->Fields(2)->AsString().trimmed();
                const QString sFullName = Connection.SafedFullObjectName(sSchemaName, sTableName);
                // Keeps the entry at hand so that the partition step can complete it. The key
                // comes from Connection.SafedFullObjectName, and the lookups below must build
                // theirs with the same call.
                byName.insert(sFullName,
                    list->AddTableInfo(sFullName, sSchemaName, sTableName, sKind == QLatin1String("v"),
                        sKind == QLatin1String("m"), false, false, true));
            }
        }
        if (GetRDBMSMajorVersionNo(Connection) >= 10) {
            // Restricts the parents, not the children, because a partition may live in another
            // schema than its parent.
            const QString sCondition
                = sSchema.isEmpty() ? QString() : QLatin1String(" and pn.nspname = ") + QuoteSqlString(sSchema);
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(PartitionQuery(sCondition));
            QString sPrevParent;
            std::shared_ptr<TTableInfo> parent;
            for (; !dataSet->Eof(); dataSet->Next()) {
                const QString sParent
                    = Connection.SafedFullObjectName(dataSet->Fields(0)->AsString(), dataSet->Fields(1)->AsString());
                const QString sChild
                    = Connection.SafedFullObjectName(dataSet->Fields(2)->AsString(), dataSet->Fields(3)->AsString());
                // Rows are sorted by parent, so a change of name marks the next one, and its child
                // list is set up once, before the first append. A parent that is not in the list
                // leaves the pointer null, and its rows are not appended anywhere.
                if (sParent != sPrevParent) {
                    sPrevParent = sParent;
                    parent = byName.value(sParent);
                    if (parent)
                        parent->AssiginPartitionChildList();
                }
                if (parent)
                    parent->PartitionChildList()->append(sChild);
                // The link upwards is set just for a child that is in the list itself. With one
                // schema listed, a partition from another schema still appears under its parent
                // but has no entry to mark.
                if (const std::shared_ptr<TTableInfo> child = byName.value(sChild))
                    child->SetPartitionParentName(sParent);
            }
        }
        return list;
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("PostgreSQL table list : ") + ExceptionMessage(e));
        return TDBVendorOp::CreateTableList(Connection, sSchema, bEnumSysTable, bEnumView);
    }
}

// No value covers both a server before version 10 and a table for which no partitions are found.
// The caller cannot tell these apart and never receives an empty list.
std::optional<QStringList> TDBVendorOp_PostgreSQL::CreateChildPartitionList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    if (GetRDBMSMajorVersionNo(Connection) < 10)
        return std::nullopt;
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet_Meta(PartitionQuery(QLatin1String(" and pn.nspname = ") + QuoteSqlString(sSchema)
            + QLatin1String(" and p_tb.relname = ") + QuoteSqlString(sTable)));
    QStringList children;
    for (; !dataSet->Eof(); dataSet->Next())
        children << Connection.SafedFullObjectName(dataSet->Fields(2)->AsString(), dataSet->Fields(3)->AsString());
    if (children.isEmpty())
        return std::nullopt;
    return children;
}

// ---- Columns

std::unique_ptr<TDataSet> TDBVendorOp_PostgreSQL::OpenColumnQuery(
    TKqExConnection &Connection, const QString &sSchema, const QString &sTable)
{
    // An empty table name is passed on without quoting, because ColumnQuery takes an empty literal
    // as the sign for the whole schema; once quoted it would no longer be empty.
    const QString sSql = ColumnQuery(QuoteSqlString(sSchema), sTable.isEmpty() ? QString() : QuoteSqlString(sTable));
    // Any failure leads to the second try, not just a missing interval function. An error in the
    // second query goes to the caller.
    try {
        return Connection.CreateResultSet_Meta(sSql);
    } catch (const std::exception &) {
        return Connection.CreateResultSet_Meta(WithoutIntervalType(sSql));
    }
}

// Turns one row of ColumnQuery into one column entry. The order of the steps matters: modifiers
// are added to the type first, the serial test then compares the finished type, and a generated
// column replaces it last.
void TDBVendorOp_PostgreSQL::AddCatalogColumn(TColumnList &Columns, const TDataSet &DataSet)
{
    const QString sDatetimePrecision = PgFieldText(DataSet, QStringLiteral("datetime_precision"));
    const bool bDatetimePrecision = !PgFieldIsNull(DataSet, QStringLiteral("datetime_precision"));
    QString sType = PgFieldText(DataSet, QStringLiteral("data_type"));
    // The precision belongs inside the name: "timestamp with time zone" with precision 3 becomes
    // "timestamp(3) with time zone".
    if (bDatetimePrecision) {
        if (sType == QLatin1String("timestamp with time zone"))
            sType = QLatin1String("timestamp(") + sDatetimePrecision + QLatin1String(") with time zone");
        else if (sType == QLatin1String("timestamp without time zone"))
            sType = QLatin1String("timestamp(") + sDatetimePrecision + QLatin1String(") without time zone");
        else if (sType == QLatin1String("timestamp"))
            sType = QLatin1String("timestamp(") + sDatetimePrecision + u')';
    }
    // An interval names its fields before the precision, so DAY TO SECOND with precision 3 gives
    // "interval DAY TO SECOND (3)". Six is the server's default and is left out.
    if (sType == QLatin1String("interval")) {
        if (!PgFieldIsNull(DataSet, QStringLiteral("interval_type")))
            sType += u' ' + PgFieldText(DataSet, QStringLiteral("interval_type"));
        if (bDatetimePrecision && sDatetimePrecision != QLatin1String("6"))
            sType += QLatin1String(" (") + sDatetimePrecision + u')';
    }

    // The first branch that fits wins. varchar(20) gives "character varying(20)" and size 20.
    // numeric(10,2) gives "numeric(10, 2)", size 10 and scale 2. numeric(10,0) falls through to
    // the last branch and gives "numeric(10)" with scale 0. Where none fits, as for text, the size
    // stays 0 and the scale -1.
    std::int32_t nSize = 0;
    std::int32_t nScale = -1;
    const QString sPrecision = PgFieldText(DataSet, QStringLiteral("numeric_precision"));
    const QString sScale = PgFieldText(DataSet, QStringLiteral("numeric_scale"));
    if (!PgFieldIsNull(DataSet, QStringLiteral("character_maximum_length"))) {
        const QString sLength = PgFieldText(DataSet, QStringLiteral("character_maximum_length"));
        sType += u'(' + sLength + u')';
        nSize = sLength.toInt();
    } else if (!PgFieldIsNull(DataSet, QStringLiteral("numeric_scale")) && sScale.toInt() != 0) {
        sType += u'(' + sPrecision + QLatin1String(", ") + sScale + u')';
        nSize = sPrecision.toInt();
        nScale = sScale.toInt();
    } else if (!PgFieldIsNull(DataSet, QStringLiteral("numeric_precision"))) {
        nSize = sPrecision.toInt();
        // Radix 2 means the precision counts bits, as for integer with its 32. Such a number goes
        // into the size but not into the name, which must stay bare for the serial comparison
        // below to match.
        if (PgFieldText(DataSet, QStringLiteral("numeric_precision_radix")) != QLatin1String("2")) {
            sType += u'(' + sPrecision + u')';
            nScale = 0;
        }
    }

    const bool bNotNull = PgFieldText(DataSet, QStringLiteral("is_nullable")) == QLatin1String("NO");
    QString sDefault;
    // A default that RemoveTypeCast fails on is dropped, so that the column itself is still
    // listed.
    try {
        sDefault = RemoveTypeCast(PgFieldText(DataSet, QStringLiteral("column_default")));
    } catch (const std::exception &) {
        sDefault.clear();
    }
    // An integer column whose default is nextval('t_id_seq') is shown as "serial" without a
    // default, since the serial type implies the sequence. On a type that is not in the table, the
    // nextval() default stays as it is.
    if (sDefault.startsWith(QLatin1String("nextval("), Qt::CaseInsensitive)) {
        static const struct
        {
            QLatin1String sInteger;
            QLatin1String sSerial;
        } kSerials[] = {
            { QLatin1String("integer"), QLatin1String("serial") },
            { QLatin1String("bigint"), QLatin1String("bigserial") },
            { QLatin1String("smallint"), QLatin1String("smallserial") },
        };
        for (const auto &serial : kSerials) {
            if (sType == serial.sInteger) {
                sType = serial.sSerial;
                sDefault.clear();
                break;
            }
        }
    }

    bool bVirtual = false;
    QString sVirtualDef;
    // The marker text replaces the real type, which the list no longer holds afterwards.
    // GetTableSource therefore asks the catalog for it again when it writes the statement.
    if (PgFieldText(DataSet, QStringLiteral("is_generated")) == QLatin1String("ALWAYS")) {
        bVirtual = true;
        sVirtualDef = PgFieldText(DataSet, QStringLiteral("generation_expression"));
        sType = QStringLiteral("<Virtual column>");
    }
    // The size goes in twice, as text and as a number, and is 0 when the server reported none.
    Columns.AddColumnInfo(PgFieldText(DataSet, QStringLiteral("column_name")), sType, ftUnknown, QString::number(nSize),
        nSize, nScale, bNotNull, sDefault, bVirtual, sVirtualDef,
        PgFieldText(DataSet, QStringLiteral("column_comment")));
}

// Completes a bare PostGIS type with its shape and reference system: "geometry" with POINT and
// 4326 becomes "geometry(POINT,4326)". Other types return at once without a query, so callers can
// pass columns of any type. If the lookup fails or finds no row, the bare type stays.
void TDBVendorOp_PostgreSQL::AddGeometryType(
    TKqExConnection &Connection, TColumnInfo &Column, const QString &sSchema, const QString &sTable)
{
    const bool bGeography = Column.DataType() == QLatin1String("geography");
    if (!bGeography && Column.DataType() != QLatin1String("geometry"))
        return;
    const QLatin1String sKind = bGeography ? QLatin1String("geography") : QLatin1String("geometry");
    try {
        // sKind forms both the view name and the name of its column field: geometry_columns goes
        // with f_geometry_column, and geography_columns with f_geography_column.
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select type, srid from ") + sKind + QLatin1String("_columns where f_table_schema = ")
            + QuoteSqlString(sSchema) + QLatin1String(" and f_table_name = ") + QuoteSqlString(sTable)
            + QLatin1String(" and f_") + sKind + QLatin1String("_column = ") + QuoteSqlString(Column.Name()));
        if (dataSet->Eof())
            return;
        const QString sGeometryType = dataSet->Fields(0)->AsString();
        const QString sSrid = dataSet->Fields(1)->AsString();
        // The unconstrained form of each kind says nothing more.
        const QLatin1String sPlainSrid = bGeography ? QLatin1String("4326") : QLatin1String("0");
        if (sGeometryType == QLatin1String("GEOMETRY") && sSrid == sPlainSrid)
            return;
        Column.SetDataType(Column.DataType() + u'(' + sGeometryType + u',' + sSrid + u')');
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("PostGIS column type : ") + ExceptionMessage(e));
    }
}

std::unique_ptr<TColumnList> TDBVendorOp_PostgreSQL::CreateTableColumnDetailList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    // An unquoted name is folded to lower case as the server does it. A quote anywhere in the name
    // keeps all of it as given, so both parts must then already have the right case.
    const QString sName = sFullTableName.contains(u'"') ? sFullTableName : AsciiLowerCase(sFullTableName);
    try {
        QString sSchema;
        QString sTable;
        Connection.SepalateFullObjectName(sName, sSchema, sTable);
        const QStringList schemas = SchemasToTry(Connection, sSchema, SessionUser(Connection));
        auto list = std::make_unique<TColumnList>();
        QString sFoundSchema;
        // The first schema that yields a column wins and the rest are not asked, so the columns of
        // two tables with the same name cannot mix. The geometry lookup below needs that same
        // schema.
        for (const QString &sTrySchema : schemas) {
            const std::unique_ptr<TDataSet> dataSet = OpenColumnQuery(Connection, sTrySchema, sTable);
            for (; !dataSet->Eof(); dataSet->Next())
                AddCatalogColumn(*list, *dataSet);
            if (list->Count() > 0) {
                sFoundSchema = sTrySchema;
                break;
            }
        }
        for (qsizetype i = 0; i < list->Count(); ++i) {
            TColumnInfo &column = *list->GetColumnInfo(i);
            if (column.DataType().startsWith(QLatin1String("serial"))
                || column.DataType().startsWith(QLatin1String("bigserial")))
                column.SetNDataType(ftAutoInc);
            else
                AddGeometryType(Connection, column, sFoundSchema, sTable);
        }
        // The key is looked up by name, not through sFoundSchema. An exception from here also
        // gives up the columns already read and takes the old route.
        list->SetPrimaryKeys(GetTablePrimaryKey(Connection, sName));
        list->SetWithComment(true);
        return list;
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("PostgreSQL columns : ") + ExceptionMessage(e));
        return CreateTableColumnDetailList_old(Connection, sName);
    }
}

// Takes the columns from CreateTableColumnList and overwrites just their type and not-null flag.
// Catalog rows and list entries are paired by position, so both must run in the same column order;
// the shorter of the two ends the loop. Dropped columns do not shift the pairing, since the inner
// join to pg_type removes them.
std::unique_ptr<TColumnList> TDBVendorOp_PostgreSQL::CreateTableColumnDetailList_old(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    std::unique_ptr<TColumnList> list = CreateTableColumnList(Connection, sFullTableName);
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    const QStringList schemas = SchemasToTry(Connection, sSchema, SessionUser(Connection));
    for (const QString &sTrySchema : schemas) {
        try {
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
                QLatin1String("select c.relname, a.attname, a.attlen, t.typname, a.atttypmod, a.attnotnull\r\n"
                              "from pg_attribute a\r\n"
                              "  inner join pg_class c on c.oid = a.attrelid\r\n"
                              "  inner join pg_type t on t.oid = a.atttypid\r\n"
                              "  inner join pg_namespace ns on ns.oid = c.relnamespace\r\n"
                              "where ns.nspname = ")
                + QuoteSqlString(sTrySchema) + QLatin1String(" and c.relname = ") + QuoteSqlString(sTable)
                + QLatin1String(" and a.attnum > 0\r\norder by a.attnum"));
            for (qsizetype k = 0; !dataSet->Eof() && k < list->Count(); dataSet->Next(), ++k) {
                TColumnInfo &column = *list->GetColumnInfo(k);
                const QString sTypeName = PgFieldText(*dataSet, QStringLiteral("typname"));
                bool bOk = false;
                // The server stores these modifiers with 4 added. varchar(20) has 24 and gives 20.
                // numeric(10,2) has 10 * 65536 + 2 + 4 = 655366; less 4, the division by 65536
                // gives 10 and the remainder 2.
                int nMod = PgFieldText(*dataSet, QStringLiteral("atttypmod")).toInt(&bOk) - 4;
                if (!bOk)
                    nMod = 0;
                QString sType = sTypeName;
                static const char16_t *const kSized[]
                    = { u"bit varying", u"varbit", u"character varying", u"varchar", u"character", u"char" };
                if (std::any_of(std::begin(kSized), std::end(kSized),
                        [&sTypeName](const char16_t *s) { return SameTextAscii(sTypeName, s); }))
                    sType += u'(' + QString::number(nMod) + u')';
                else if (SameTextAscii(sTypeName, u"numeric") || SameTextAscii(sTypeName, u"decimal"))
                    sType += u'(' + QString::number(nMod / 65536) + u',' + QString::number(nMod % 65536) + u')';
                column.SetDataType(sType);
                column.SetIsNotNull(PgFieldFlag(*dataSet, QStringLiteral("attnotnull")));
            }
        } catch (const std::exception &e) {
            // A schema that fails is logged and the next one tried. If none works, the list goes
            // back with the types it came with.
            Connection.Logger().WriteDebug(QLatin1String("PostgreSQL columns (old) : ") + ExceptionMessage(e));
        }
    }
    return list;
}

// Does for a whole schema what CreateTableColumnDetailList does for one table, with one query for
// the keys and one for the columns; only spatial columns cost a further query each. The keys are
// read first because each table's list receives them when it is created. Neither query has a
// fallback for its keys or rows here, so an error that remains goes to the caller.
TColumnListDictionary TDBVendorOp_PostgreSQL::CreateSchemaColumnListDictionary(
    TKqExConnection &Connection, const QString &sSchemaName, bool, bool)
{
    const QString sSchemaLiteral = QuoteSqlString(sSchemaName);
    const QString sQuote = QStringLiteral("\"");
    QHash<QString, QString> primaryKeys;
    {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select tc.table_name AS TABLE_NAME, kcu.column_name AS COLUMN_NAME\r\n"
                          "from information_schema.table_constraints tc\r\n"
                          "  inner join information_schema.key_column_usage kcu\r\n"
                          "    on kcu.constraint_catalog = tc.constraint_catalog\r\n"
                          "    and kcu.constraint_schema = tc.constraint_schema\r\n"
                          "    and kcu.constraint_name = tc.constraint_name\r\n"
                          "where tc.table_schema = ")
            + sSchemaLiteral
            + QLatin1String(" and tc.constraint_type = 'PRIMARY KEY'\r\n"
                            "order by tc.table_name, kcu.ordinal_position"));
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sKey = SafedFullObjectName(sSchemaName, dataSet->Fields(0)->AsString(), sQuote, sQuote, true);
            // The first key column of a table finds an empty entry and later ones are added after
            // a comma, so rows for a and b give "a,b". Sorting by ordinal_position keeps the order
            // of the key, which may differ from the order of the columns.
            QString &sColumns = primaryKeys[sKey];
            if (!sColumns.isEmpty())
                sColumns += u',';
            sColumns += dataSet->Fields(1)->AsString();
        }
    }

    TColumnListDictionary dictionary;
    const std::unique_ptr<TDataSet> dataSet = OpenColumnQuery(Connection, sSchemaName, QString());
    QString sPrevTable;
    std::shared_ptr<TColumnList> columns;
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sTable = PgFieldText(*dataSet, QStringLiteral("table_name"));
        // The new list enters the dictionary while still empty; the shared pointer lets this row
        // and the following ones fill it. Its key must be built exactly as in the primary key
        // loop, or the lookup there finds nothing.
        if (!columns || sTable != sPrevTable) {
            sPrevTable = sTable;
            const QString sKey = SafedFullObjectName(sSchemaName, sTable, sQuote, sQuote, true);
            columns = std::make_shared<TColumnList>();
            columns->SetPrimaryKeys(primaryKeys.value(sKey));
            columns->SetWithComment(true);
            dictionary.insert(sKey, columns);
        }
        AddCatalogColumn(*columns, *dataSet);
        // AddCatalogColumn has just appended one entry, so the last one belongs to this row.
        TColumnInfo &column = *columns->GetColumnInfo(columns->Count() - 1);
        AddGeometryType(Connection, column, sSchemaName, sTable);
    }
    return dictionary;
}

// ---- Keys and indexes

void TDBVendorOp_PostgreSQL::TableOnSearchPath(
    TKqExConnection &Connection, const QString &sFullTableName, QString &sSchema, QString &sTable)
{
    // Hands both parts of the name back through sSchema and sTable. A schema in the name wins and
    // saves the query. If no visible relation has that name, sSchema stays empty and the callers'
    // queries find no rows.
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    if (!sSchema.isEmpty())
        return;
    // Only the first table of that name on the search path is visible.
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        QLatin1String("select n.nspname from pg_catalog.pg_class c\r\n"
                      "  inner join pg_catalog.pg_namespace n on n.oid = c.relnamespace\r\n"
                      "where c.relname = ")
        + QuoteSqlString(sTable) + QLatin1String(" and pg_catalog.pg_table_is_visible(c.oid)"));
    if (!dataSet->Eof())
        sSchema = dataSet->Fields(0)->AsString();
}

// Returns the key columns in key order, joined by commas as in "id,seq", or an empty string for a
// table without a primary key. The try covers just the opening of the query. The old route
// resolves the name itself, so it gets sFullTableName and not the parts found here.
QString TDBVendorOp_PostgreSQL::GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    TableOnSearchPath(Connection, sFullTableName, sSchema, sTable);
    std::unique_ptr<TDataSet> dataSet;
    try {
        dataSet
            = Connection.CreateResultSet_Meta(QLatin1String("select kcu.column_name as COLUMN_NAME\r\n"
                                                            "from information_schema.table_constraints tc\r\n"
                                                            "  inner join information_schema.key_column_usage kcu\r\n"
                                                            "    on kcu.constraint_catalog = tc.constraint_catalog\r\n"
                                                            "    and kcu.constraint_schema = tc.constraint_schema\r\n"
                                                            "    and kcu.constraint_name = tc.constraint_name\r\n"
                                                            "where tc.table_schema = ")
                + QuoteSqlString(sSchema) + QLatin1String(" and tc.table_name = ") + QuoteSqlString(sTable)
                + QLatin1String(" and tc.constraint_type = 'PRIMARY KEY'\r\norder by kcu.ordinal_position"));
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("PostgreSQL primary key : ") + ExceptionMessage(e));
        return GetTablePrimaryKey_old(Connection, sFullTableName);
    }
    QStringList columns;
    for (; !dataSet->Eof(); dataSet->Next())
        columns << dataSet->Fields(0)->AsString();
    return columns.join(u',');
}

QString TDBVendorOp_PostgreSQL::GetTablePrimaryKey_old(TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    TableOnSearchPath(Connection, sFullTableName, sSchema, sTable);
    // Reads pg_index in place of information_schema. A table has at most one index with
    // indisprimary set, so the first row is enough.
    const std::unique_ptr<TDataSet> keys
        = Connection.CreateResultSet_Meta(QLatin1String("select i.indkey from pg_index i\r\n"
                                                        "  inner join pg_class c on c.oid = i.indrelid\r\n"
                                                        "  inner join pg_namespace ns on ns.oid = c.relnamespace\r\n"
                                                        "where ns.nspname = ")
            + QuoteSqlString(sSchema) + QLatin1String(" and c.relname = ") + QuoteSqlString(sTable)
            + QLatin1String(" and i.indisprimary = true"));
    if (keys->Eof())
        return QString();
    // indkey arrives as column numbers in key order with blanks between them, such as "2 1".
    const QStringList numbers = keys->Fields(0)->AsString().split(u' ', Qt::SkipEmptyParts);
    // The condition 0=1 lets no row through; the query is run for its field names alone.
    const std::unique_ptr<TDataSet> probe = Connection.CreateResultSet(
        QLatin1String("select * from ") + SafedSqlObjectName(Connection, sFullTableName) + QLatin1String(" where 0=1"));
    QStringList columns;
    for (const QString &sNumber : numbers) {
        const int nColumn = sNumber.toInt();
        if (nColumn >= 1 && nColumn <= probe->FieldCount())
            columns << probe->Fields(nColumn - 1)->FieldName();
    }
    return columns.join(u',');
}

namespace {

// Unique-constraint names by table, of one table or of the whole schema.
QHash<QString, QStringList> PgUniqueConstraints(
    TDBVendorOp &Op, TKqExConnection &Connection, const QString &sSchema, const QString &sTable)
{
    // PgIndexes needs these names because the server gives the index behind a unique constraint
    // the name of that constraint. A match thus tells it from an index made by "create unique
    // index". The map is keyed by sTable when one was asked for, otherwise by the name in the row.
    // A failure is logged, and the names read so far are still returned.
    QHash<QString, QStringList> constraints;
    try {
        QString sSql
            = QLatin1String("select TC.TABLE_NAME, TC.CONSTRAINT_NAME from information_schema.TABLE_CONSTRAINTS "
                            "TC where TC.TABLE_SCHEMA=")
            + Op.QuoteSqlString(sSchema);
        if (!sTable.isEmpty())
            sSql += QLatin1String(" and TC.TABLE_NAME=") + Op.QuoteSqlString(sTable);
        const std::unique_ptr<TDataSet> dataSet
            = Connection.CreateResultSet_Meta(sSql + QLatin1String(" and TC.CONSTRAINT_TYPE='UNIQUE'"));
        for (; !dataSet->Eof(); dataSet->Next()) {
            constraints[sTable.isEmpty() ? PgFieldText(*dataSet, QStringLiteral("TABLE_NAME")) : sTable]
                << PgFieldText(*dataSet, QStringLiteral("CONSTRAINT_NAME"));
        }
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("PostgreSQL unique constraints : ") + ExceptionMessage(e));
    }
    return constraints;
}

// The indexes of one table, or of every table of the schema when sTable is
// empty, into one list per table name. A failure part-way keeps the indexes
// read so far.
QHash<QString, std::shared_ptr<TIndexList>> PgIndexes(
    TDBVendorOp &Op, TKqExConnection &Connection, const QString &sSchema, const QString &sTable)
{
    const QHash<QString, QStringList> uniqueConstraints = PgUniqueConstraints(Op, Connection, sSchema, sTable);
    QHash<QString, std::shared_ptr<TIndexList>> lists;
    try {
        // indkey and indoption count from 0 while attnum counts from 1, hence the - 1. A 0 in
        // indkey marks an expression, whose text comes from pg_get_indexdef(). The lowest bit of
        // indoption means descending. It has no entry for INCLUDE columns, so the subscript gives
        // null there and coalesce() turns that into false.
        QString sSql
            = QLatin1String("select c.relname as TABLE_NAME, ic.relname as INDEX_NAME,\r\n"
                            "  case when i.indkey[a.attnum - 1] = 0\r\n"
                            "    then pg_get_indexdef(i.indexrelid, a.attnum::int, true) else a.attname end as "
                            "COLUMN_NAME,\r\n"
                            "  i.indisunique as ISNUNIQUE, i.indisprimary as ISPRIMARY, ids.indexdef as DDL,\r\n"
                            "  coalesce(i.indoption[a.attnum - 1] & 1 = 1, false) as ISDESC\r\n"
                            "from pg_index i\r\n"
                            "  inner join pg_class ic on ic.oid = i.indexrelid\r\n"
                            "  inner join pg_attribute a on a.attrelid = i.indexrelid\r\n"
                            "  inner join pg_class c on c.oid = i.indrelid\r\n"
                            "  inner join pg_namespace ns on ns.oid = c.relnamespace\r\n"
                            "  inner join pg_indexes ids on ids.schemaname = ns.nspname\r\n"
                            "    and ids.tablename = c.relname and ids.indexname = ic.relname\r\n"
                            "where ns.nspname = ")
            + Op.QuoteSqlString(sSchema);
        if (!sTable.isEmpty())
            sSql += QLatin1String(" and c.relname = ") + Op.QuoteSqlString(sTable);
        const std::unique_ptr<TDataSet> dataSet
            = Connection.CreateResultSet_Meta(sSql + QLatin1String("\r\norder by c.relname, ic.relname, a.attnum"));
        QString sPrevTable;
        QString sPrevIndex;
        std::shared_ptr<TIndexList> list;
        std::shared_ptr<TIndexInfo> index;
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sRowTable = sTable.isEmpty() ? PgFieldText(*dataSet, QStringLiteral("TABLE_NAME")) : sTable;
            const QString sIndex = PgFieldText(*dataSet, QStringLiteral("INDEX_NAME"));
            const QString sColumn = PgFieldText(*dataSet, QStringLiteral("COLUMN_NAME"));
            // The sort by table, index and position lets one pass build everything: a new table
            // name opens a list, a new index name opens an index, and each row adds one column.
            // Resetting the index makes the first row of a table open one in the new list instead
            // of adding to the previous list.
            if (!list || sRowTable != sPrevTable) {
                sPrevTable = sRowTable;
                list = std::make_shared<TIndexList>();
                lists.insert(sRowTable, list);
                index.reset();
            }
            if (!index || sIndex != sPrevIndex) {
                sPrevIndex = sIndex;
                // The column goes in as one entry: an expression may hold
                // blanks and commas.
                index = list->AddIndexInfo(sIndex, TNamedList(), PgFieldFlag(*dataSet, QStringLiteral("ISPRIMARY")),
                    PgFieldFlag(*dataSet, QStringLiteral("ISNUNIQUE")),
                    IndexOfText(uniqueConstraints.value(sRowTable), sIndex, false) >= 0);
                const QString sDdl = PgFieldText(*dataSet, QStringLiteral("DDL"));
                // The column list opens at the first "(" outside the quoted
                // index, schema and table names, which may hold one too.
                const int nOpen = FindKeywordPos(sDdl, 1, int(sDdl.size()), QStringLiteral("("), kPgQuoting);
                // Positions count from 1, and one past the end means that no bracket was found.
                // The whole DDL then serves as the option text.
                if (nOpen > sDdl.size()) {
                    index->SetOption(sDdl);
                } else {
                    // Keeps what follows the column list. For "CREATE INDEX ix ON public.t USING
                    // btree (a) WHERE (b > 0)" the option is "WHERE (b > 0)". The - 1 turns the
                    // position counted from 1 into the one that mid() counts from 0.
                    const int nAfter
                        = SkipBlanksAndComments(sDdl, SkipBracketGroup(sDdl, nOpen, false, true, kPgQuoting, false));
                    index->SetOption(sDdl.mid(nAfter - 1));
                }
            }
            // Runs for every row, the first one of an index included, because AddIndexInfo was
            // given an empty column list. An index on two columns gets its second column from the
            // next row.
            index->ColumnList().AddObject(
                sColumn, TIndexColumnProperties::Ordered(PgFieldFlag(*dataSet, QStringLiteral("ISDESC"))));
        }
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("PostgreSQL indexes : ") + ExceptionMessage(e));
    }
    return lists;
}

} // namespace

// A name without a schema is looked up in the current schema. If that cannot be determined, the
// caller gets an empty list and not an exception.
std::unique_ptr<TIndexList> TDBVendorOp_PostgreSQL::CreateIndexList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    auto list = std::make_unique<TIndexList>();
    try {
        if (sSchema.isEmpty())
            sSchema = GetCurrentSchema(Connection);
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("PostgreSQL indexes : ") + ExceptionMessage(e));
        return list;
    }
    // With a table given, PgIndexes uses sTable itself as the key, so this lookup must use the
    // same spelling. The hash is a temporary and nothing else keeps the list, so its contents can
    // be moved out. A table without indexes has no entry, and the list stays empty.
    if (const std::shared_ptr<TIndexList> found = PgIndexes(*this, Connection, sSchema, sTable).value(sTable))
        *list = std::move(*found);
    return list;
}

// The keys are built with the same call, quotes and flag as in CreateSchemaColumnListDictionary,
// so one name finds a table in both dictionaries. A table without indexes has no entry here, and a
// failure inside PgIndexes shows up as missing entries.
TIndexListDictionary TDBVendorOp_PostgreSQL::CreateSchemaIndexListDictionary(
    TKqExConnection &Connection, const QString &sSchemaName)
{
    const QString sQuote = QStringLiteral("\"");
    TIndexListDictionary dictionary;
    const QHash<QString, std::shared_ptr<TIndexList>> lists = PgIndexes(*this, Connection, sSchemaName, QString());
    for (auto it = lists.cbegin(); it != lists.cend(); ++it)
        dictionary.insert(SafedFullObjectName(sSchemaName, it.key(), sQuote, sQuote, true), it.value());
    return dictionary;
}

// ---- Comments

std::unique_ptr<TCommentDictionary> TDBVendorOp_PostgreSQL::CreateTableCommentList(
    TKqExConnection &Connection, const QString &sSchema)
{
    // obj_description() with 'pg_class' covers every kind of relation, so comments on views and
    // indexes are in the result as well. Relations without a comment are left out and not stored
    // with an empty text. An empty sSchema reads all schemas.
    QString sSql = QStringLiteral("select ns.nspname as SCHEMA_NAME, c.relname as TABLE_NAME,\r\n"
                                  "  obj_description(c.oid, 'pg_class') as TABLE_COMMENT\r\n"
                                  "from pg_class c\r\n"
                                  "  inner join pg_namespace ns on ns.oid = c.relnamespace\r\n"
                                  "where obj_description(c.oid, 'pg_class') is not null");
    if (!sSchema.isEmpty())
        sSql += QLatin1String(" and ns.nspname = ") + QuoteSqlString(sSchema);
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
    auto comments = std::make_unique<TCommentDictionary>();
    for (; !dataSet->Eof(); dataSet->Next()) {
        comments->Put(Connection.SafedFullObjectName(dataSet->Fields(0)->AsString(), dataSet->Fields(1)->AsString()),
            dataSet->Fields(2)->AsString());
    }
    return comments;
}

std::unique_ptr<TCommentDictionary> TDBVendorOp_PostgreSQL::CreateTableColumnComment(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    // The user name comes from the connection string here, which costs no query, and it is not
    // folded to lower case as in SessionUser.
    const QStringList schemas = SchemasToTry(Connection, sSchema,
        [&Connection] { return GetConnectionStringValue(Connection.ConnectionString(), QStringLiteral("User ID")); });
    auto comments = std::make_unique<TCommentDictionary>();
    for (const QString &sTrySchema : schemas) {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select a.attname as COLUMN_NAME, col_description(c.oid, a.attnum) as COLUMN_COMMENT\r\n"
                          "from pg_attribute a\r\n"
                          "  inner join pg_class c on c.oid = a.attrelid\r\n"
                          "  inner join pg_namespace ns on ns.oid = c.relnamespace\r\n"
                          "where ns.nspname = ")
            + QuoteSqlString(sTrySchema) + QLatin1String(" and c.relname = ") + QuoteSqlString(sTable)
            + QLatin1String(" and a.attnum > 0 and col_description(c.oid, a.attnum) is not null\r\n"
                            "order by a.attnum"));
        for (; !dataSet->Eof(); dataSet->Next())
            comments->Put(dataSet->Fields(0)->AsString(), dataSet->Fields(1)->AsString());
        // The search ends at the first schema that yields a comment; one whose table has none does
        // not stop it. Entries are keyed by the bare column name, so going on after a hit would
        // mix the comments of two tables.
        if (comments->Count() > 0)
            break;
    }
    return comments;
}
