/*
 * Answers questions about tables, columns, constraints, indexes and routines by running one query
 * per question against the product's own catalog. CreateNativeMetaDataSource picks the product's
 * set of queries and pairs it with the caller's runner. CreateMetaData then looks up the kind,
 * wraps its query as a subquery, adds the restrictions as parameters and copies the matching rows
 * into a TNativeMetaData. Rows are copied by position, so the queries of all products must deliver
 * the same columns in the same order. Nothing is cached between calls, and a filled listing no
 * longer needs the data set it came from.
 */
#include "db/connection/native/NativeMetaData.h"

#include "core/DataSet.h"
#include "core/VelqError.h"
#include "sql/KqExParameters.h"

#include <QRegularExpression>

namespace {

// One metadata kind of a product: a query whose first columns are the
// listing's columns under their own names (aliases without quotes, so every
// product folds them alike), ordered by sOrder over its output columns.
struct TKindQuery
{
    // The index of a name here is also the index of the column in the select list: CreateMetaData
    // reads fields 0 to size - 1 and filters by the same index. Adding or moving a column means
    // changing this list and the select of each product together.
    QStringList Columns;
    // Has to be valid as a subquery, because it ends up inside "select * from (...) m". It may
    // select more columns than are listed, but only after the listed ones, so that the positions
    // still agree.
    QString sSql;
    // Placed after the outer "order by", so it can name only output columns of sSql. That includes
    // the trailing ones (ORD, SPEC, KIND), which exist for sorting and are not copied into the
    // listing.
    QString sOrder;
};

// TABLE_TYPE is the one column whose restriction is a list. It is compared in code with the exact
// texts the queries produce: TABLE, VIEW and, for PostgreSQL, MATERIALIZED VIEW.
const QStringList kTablesColumns { QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
    QStringLiteral("TABLE_TYPE") };
// Positions 3 to 6 (DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE) are passed to
// SplitDeclaredType as plain numbers, so moving one of these columns means changing that call as
// well.
const QStringList kColumnsColumns { QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
    QStringLiteral("COLUMN_NAME"), QStringLiteral("DATA_TYPE"), QStringLiteral("DATA_LENGTH"),
    QStringLiteral("DATA_PRECISION"), QStringLiteral("DATA_SCALE"), QStringLiteral("NULLABLE") };
const QStringList kConstraintsColumns { QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
    QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("CONSTRAINT_TYPE") };
// One row per column of a constraint. The listing has no position column, so the place of a column
// in its key is told only by the order of the rows, which the queries fix through ORD.
const QStringList kConstraintColumnsColumns { QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
    QStringLiteral("CONSTRAINT_NAME"), QStringLiteral("COLUMN_NAME") };
// UNIQUE holds the text TRUE or FALSE rather than a database boolean, so the products give the
// same values. The word is reserved in SQL, which is why the SQLite, MySQL and Firebird queries
// quote this one alias.
const QStringList kIndexesColumns { QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
    QStringLiteral("INDEX_SCHEMA"), QStringLiteral("INDEX_NAME"), QStringLiteral("UNIQUE") };
// DESCENDING is TRUE for a key column kept in descending order (Firebird
// orders a whole index one way).
const QStringList kIndexColumnsColumns { QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
    QStringLiteral("INDEX_SCHEMA"), QStringLiteral("INDEX_NAME"), QStringLiteral("COLUMN_NAME"),
    QStringLiteral("DESCENDING") };
const QStringList kProceduresColumns { QStringLiteral("PROCEDURE_SCHEMA"), QStringLiteral("PROCEDURE_NAME") };
// DIRECTION is text as well. Besides the input and output modes, the MySQL query gives RESULT for
// the return value of a function.
const QStringList kProcedureParametersColumns { QStringLiteral("PROCEDURE_SCHEMA"), QStringLiteral("PROCEDURE_NAME"),
    QStringLiteral("PARAMETER_NAME"), QStringLiteral("DIRECTION"), QStringLiteral("DATA_TYPE") };

// PostgreSQL: the system catalog, which answers fast for large schemas.
QHash<QString, TKindQuery> PostgreSQLKinds()
{
    // The type modifier is stored 4 too high: varchar(20) has 24, so the length is 24 - 4 = 20;
    // numeric(10,2) has 655366, less 4 is 655362, whose upper 16 bits give precision 10 and lower
    // 16 bits scale 2. Keys are unnested with ordinality to keep the order of the key, not of the
    // table. Ordinality counts from 1 but indoption from 0, hence u.pos - 1. An index expression
    // has attribute number 0, joins no column and gives no row. Sorting by SPEC keeps the
    // parameters of overloaded routines apart.
    return {
        { QStringLiteral("tables"),
            { kTablesColumns,
                "select n.nspname as TABLE_SCHEMA, c.relname as TABLE_NAME, case c.relkind when 'v' then 'VIEW' "
                "when 'm' then 'MATERIALIZED VIEW' else 'TABLE' end as TABLE_TYPE from pg_catalog.pg_class c "
                "join pg_catalog.pg_namespace n on n.oid = c.relnamespace where c.relkind in ('r', 'p', 'v', 'm', "
                "'f')",
                "TABLE_SCHEMA, TABLE_NAME" } },
        { QStringLiteral("columns"),
            { kColumnsColumns,
                "select n.nspname as TABLE_SCHEMA, c.relname as TABLE_NAME, a.attname as COLUMN_NAME, "
                "case when t.typtype = 'd' then bt.typname else t.typname end as DATA_TYPE, case when a.atttypmod > 4 "
                "and t.typname in ('varchar', 'bpchar') then "
                "a.atttypmod - 4 end as DATA_LENGTH, case when a.atttypmod > 4 and t.typname = 'numeric' then "
                "((a.atttypmod - 4) >> 16) & 65535 end as DATA_PRECISION, case when a.atttypmod > 4 and t.typname = "
                "'numeric' then (a.atttypmod - 4) & 65535 end as DATA_SCALE, case when a.attnotnull then 'NO' else "
                "'YES' end as NULLABLE, a.attnum as ORD from pg_catalog.pg_attribute a join pg_catalog.pg_class c on "
                "c.oid = a.attrelid join pg_catalog.pg_namespace n on n.oid = c.relnamespace join pg_catalog.pg_type "
                "t on t.oid = a.atttypid left join pg_catalog.pg_type bt on bt.oid = t.typbasetype where a.attnum > "
                "0 and not a.attisdropped",
                "TABLE_SCHEMA, TABLE_NAME, ORD" } },
        { QStringLiteral("constraints"),
            { kConstraintsColumns,
                "select n.nspname as TABLE_SCHEMA, c.relname as TABLE_NAME, k.conname as CONSTRAINT_NAME, case "
                "k.contype when 'p' then 'PRIMARY KEY' when 'u' then 'UNIQUE' when 'f' then 'FOREIGN KEY' when 'c' "
                "then 'CHECK' else 'OTHER' end as CONSTRAINT_TYPE from pg_catalog.pg_constraint k join "
                "pg_catalog.pg_class c on c.oid = k.conrelid join pg_catalog.pg_namespace n on n.oid = "
                "c.relnamespace",
                "TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME" } },
        { QStringLiteral("constraintcolumns"),
            { kConstraintColumnsColumns,
                "select n.nspname as TABLE_SCHEMA, c.relname as TABLE_NAME, k.conname as CONSTRAINT_NAME, a.attname "
                "as COLUMN_NAME, u.pos as ORD from pg_catalog.pg_constraint k join pg_catalog.pg_class c on c.oid = "
                "k.conrelid join pg_catalog.pg_namespace n on n.oid = c.relnamespace cross join lateral "
                "unnest(k.conkey) with ordinality as u(attnum, pos) join pg_catalog.pg_attribute a on a.attrelid = "
                "c.oid and a.attnum = u.attnum",
                "TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, ORD" } },
        { QStringLiteral("indexes"),
            { kIndexesColumns,
                "select n.nspname as TABLE_SCHEMA, c.relname as TABLE_NAME, n.nspname as INDEX_SCHEMA, i.relname as "
                "INDEX_NAME, case when x.indisunique then 'TRUE' else 'FALSE' end as UNIQUE from pg_catalog.pg_index "
                "x join pg_catalog.pg_class c on c.oid = x.indrelid join pg_catalog.pg_class i on i.oid = "
                "x.indexrelid join pg_catalog.pg_namespace n on n.oid = c.relnamespace",
                "TABLE_SCHEMA, TABLE_NAME, INDEX_NAME" } },
        { QStringLiteral("indexcolumns"),
            { kIndexColumnsColumns,
                "select n.nspname as TABLE_SCHEMA, c.relname as TABLE_NAME, n.nspname as INDEX_SCHEMA, i.relname as "
                "INDEX_NAME, a.attname as COLUMN_NAME, case when x.indoption[u.pos - 1] & 1 = 1 then 'TRUE' else "
                "'FALSE' end as DESCENDING, u.pos as ORD from pg_catalog.pg_index x join "
                "pg_catalog.pg_class c on c.oid = x.indrelid join pg_catalog.pg_class i on i.oid = x.indexrelid join "
                "pg_catalog.pg_namespace n on n.oid = c.relnamespace cross join lateral "
                "unnest(x.indkey) with ordinality as u(attnum, pos) join pg_catalog.pg_attribute a on a.attrelid = "
                "c.oid and a.attnum = u.attnum",
                "TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, ORD" } },
        { QStringLiteral("procedures"),
            { kProceduresColumns,
                "select n.nspname as PROCEDURE_SCHEMA, p.proname as PROCEDURE_NAME from pg_catalog.pg_proc p join "
                "pg_catalog.pg_namespace n on n.oid = p.pronamespace",
                "PROCEDURE_SCHEMA, PROCEDURE_NAME" } },
        { QStringLiteral("procedureparameters"),
            { kProcedureParametersColumns,
                "select p.specific_schema as PROCEDURE_SCHEMA, r.routine_name as PROCEDURE_NAME, p.parameter_name "
                "as PARAMETER_NAME, case p.parameter_mode when 'INOUT' then 'IN/OUT' else p.parameter_mode end as "
                "DIRECTION, p.data_type as DATA_TYPE, p.specific_name as "
                "SPEC, p.ordinal_position as ORD from information_schema.parameters p join "
                "information_schema.routines r on r.specific_schema = p.specific_schema and r.specific_name = "
                "p.specific_name",
                "PROCEDURE_SCHEMA, PROCEDURE_NAME, SPEC, ORD" } },
    };
}

// SQLite: one database without schemas; the key of a table is listed as the
// index "autoindex0", which the catalog takes for the primary key.
QHash<QString, TKindQuery> SQLiteKinds()
{
    return {
        { QStringLiteral("tables"),
            { kTablesColumns,
                "select '' as TABLE_SCHEMA, name as TABLE_NAME, upper(type) as TABLE_TYPE from sqlite_master where "
                "type in ('table', 'view') and name not like 'sqlite\\_%' escape '\\'",
                "TABLE_NAME" } },
        { QStringLiteral("columns"),
            { kColumnsColumns,
                "select '' as TABLE_SCHEMA, m.name as TABLE_NAME, p.name as COLUMN_NAME, p.type as DATA_TYPE, '' as "
                "DATA_LENGTH, '' as DATA_PRECISION, '' as DATA_SCALE, case when p.\"notnull\" = 0 then 'YES' else "
                "'NO' end as NULLABLE, p.cid as ORD from sqlite_master m join pragma_table_info(m.name) p where "
                "m.type in ('table', 'view')",
                "TABLE_NAME, ORD" } },
        { QStringLiteral("constraints"),
            { kConstraintsColumns,
                "select '' as TABLE_SCHEMA, m.name as TABLE_NAME, '' as CONSTRAINT_NAME, 'PRIMARY KEY' as "
                "CONSTRAINT_TYPE from sqlite_master m where m.type = 'table' and exists (select 1 from "
                "pragma_table_info(m.name) p where p.pk > 0) union all select '', m.name, i.name, 'UNIQUE' from "
                "sqlite_master m join pragma_index_list(m.name) i where m.type = 'table' and i.origin = 'u'",
                "TABLE_NAME, CONSTRAINT_TYPE, CONSTRAINT_NAME" } },
        { QStringLiteral("constraintcolumns"),
            { kConstraintColumnsColumns,
                "select '' as TABLE_SCHEMA, m.name as TABLE_NAME, 'autoindex0' as CONSTRAINT_NAME, p.name as "
                "COLUMN_NAME, p.pk as ORD from sqlite_master m join pragma_table_info(m.name) p where m.type = "
                "'table' and p.pk > 0 union all select '', m.name, i.name, c.name, c.seqno from sqlite_master m "
                "join pragma_index_list(m.name) i join pragma_index_info(i.name) c where m.type = 'table' and "
                "i.origin = 'u'",
                "TABLE_NAME, CONSTRAINT_NAME, ORD" } },
        { QStringLiteral("indexes"),
            { kIndexesColumns,
                "select '' as TABLE_SCHEMA, m.name as TABLE_NAME, '' as INDEX_SCHEMA, 'autoindex0' as INDEX_NAME, "
                "'TRUE' as \"UNIQUE\" from sqlite_master m where m.type = 'table' and exists (select 1 from "
                "pragma_table_info(m.name) p where p.pk > 0) union all select '', m.name, '', i.name, case when "
                "i.\"unique\" then 'TRUE' else 'FALSE' end from sqlite_master m join pragma_index_list(m.name) i "
                "where m.type = 'table' and i.origin <> 'pk'",
                "TABLE_NAME, INDEX_NAME" } },
        { QStringLiteral("indexcolumns"),
            { kIndexColumnsColumns,
                "select '' as TABLE_SCHEMA, m.name as TABLE_NAME, '' as INDEX_SCHEMA, 'autoindex0' as INDEX_NAME, "
                "p.name as COLUMN_NAME, 'FALSE' as DESCENDING, p.pk as ORD from sqlite_master m join "
                "pragma_table_info(m.name) p where m.type = 'table' and p.pk > 0 union all select '', m.name, '', "
                "i.name, c.name, case when c.\"desc\" then 'TRUE' else 'FALSE' end, c.seqno from sqlite_master m "
                "join pragma_index_list(m.name) i join pragma_index_xinfo(i.name) c where m.type = 'table' and "
                "i.origin <> 'pk' and c.key = 1",
                "TABLE_NAME, INDEX_NAME, ORD" } },
    };
}

// MySQL and MariaDB: the information schema, databases as schemas. Its names
// compare without regard to case; the listing narrows them exactly.
QHash<QString, TKindQuery> MySQLKinds()
{
    // The pattern '%VIEW' takes in both VIEW and SYSTEM VIEW; other types become TABLE. The
    // statistics view has one row per index column, so indexes needs the distinct: an index over
    // (a, b) has two rows there and is listed once, while indexcolumns keeps both, ordered by
    // seq_in_index. A parameter at position 0 is the return value of a function and has no mode,
    // so it is given the direction RESULT.
    return {
        { QStringLiteral("tables"),
            { kTablesColumns,
                "select table_schema as TABLE_SCHEMA, table_name as TABLE_NAME, case when table_type like '%VIEW' "
                "then 'VIEW' else 'TABLE' end as TABLE_TYPE from information_schema.tables",
                "TABLE_SCHEMA, TABLE_NAME" } },
        { QStringLiteral("columns"),
            { kColumnsColumns,
                "select table_schema as TABLE_SCHEMA, table_name as TABLE_NAME, column_name as COLUMN_NAME, "
                "data_type as DATA_TYPE, character_maximum_length as DATA_LENGTH, numeric_precision as "
                "DATA_PRECISION, numeric_scale as DATA_SCALE, is_nullable as NULLABLE, ordinal_position as ORD from "
                "information_schema.columns",
                "TABLE_SCHEMA, TABLE_NAME, ORD" } },
        { QStringLiteral("constraints"),
            { kConstraintsColumns,
                "select table_schema as TABLE_SCHEMA, table_name as TABLE_NAME, constraint_name as CONSTRAINT_NAME, "
                "constraint_type as CONSTRAINT_TYPE from information_schema.table_constraints",
                "TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME" } },
        { QStringLiteral("constraintcolumns"),
            { kConstraintColumnsColumns,
                "select table_schema as TABLE_SCHEMA, table_name as TABLE_NAME, constraint_name as CONSTRAINT_NAME, "
                "column_name as COLUMN_NAME, ordinal_position as ORD from information_schema.key_column_usage",
                "TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, ORD" } },
        { QStringLiteral("indexes"),
            { kIndexesColumns,
                "select distinct table_schema as TABLE_SCHEMA, table_name as TABLE_NAME, index_schema as "
                "INDEX_SCHEMA, index_name as INDEX_NAME, case when non_unique = 0 then 'TRUE' else 'FALSE' end as "
                "`UNIQUE` from information_schema.statistics",
                "TABLE_SCHEMA, TABLE_NAME, INDEX_NAME" } },
        { QStringLiteral("indexcolumns"),
            { kIndexColumnsColumns,
                "select table_schema as TABLE_SCHEMA, table_name as TABLE_NAME, index_schema as INDEX_SCHEMA, "
                "index_name as INDEX_NAME, column_name as COLUMN_NAME, case when collation = 'D' then 'TRUE' else "
                "'FALSE' end as DESCENDING, seq_in_index as ORD from information_schema.statistics",
                "TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, ORD" } },
        { QStringLiteral("procedures"),
            { kProceduresColumns,
                "select routine_schema as PROCEDURE_SCHEMA, routine_name as PROCEDURE_NAME from "
                "information_schema.routines",
                "PROCEDURE_SCHEMA, PROCEDURE_NAME" } },
        { QStringLiteral("procedureparameters"),
            { kProcedureParametersColumns,
                "select specific_schema as PROCEDURE_SCHEMA, specific_name as PROCEDURE_NAME, parameter_name as "
                "PARAMETER_NAME, case when ordinal_position = 0 then 'RESULT' else parameter_mode end as DIRECTION, "
                "data_type as DATA_TYPE, ordinal_position as ORD from information_schema.parameters",
                "PROCEDURE_SCHEMA, PROCEDURE_NAME, ORD" } },
    };
}

// Firebird: the system tables, without schemas; system relations are left
// out. Names and the texts of CASE expressions (fixed-length text there) are
// trimmed of their padding.
QString FirebirdTypeName(const char *sField)
{
    // Builds a select expression, not a query; sField is the alias under which the caller joined
    // rdb$fields, and arg() puts it in place of each %1. The subtype is tested first because
    // NUMERIC and DECIMAL are stored as integers: field type 8 with subtype 1 gives NUMERIC, while
    // type 8 with subtype 0 falls through to INTEGER. The outer trim matters for restrictions too,
    // since a padded name would fail the exact comparison in CreateMetaData.
    return QStringLiteral(
        "trim(case when %1.rdb$field_type in (7, 8, 16) and %1.rdb$field_sub_type = 1 then 'NUMERIC' when "
        "%1.rdb$field_type in (7, 8, 16) and %1.rdb$field_sub_type = 2 then 'DECIMAL' else case %1.rdb$field_type "
        "when 7 then 'SMALLINT' when 8 then 'INTEGER' when 16 then 'BIGINT' when 10 then 'FLOAT' when 27 then "
        "'DOUBLE PRECISION' when 12 then 'DATE' when 13 then 'TIME' when 35 then 'TIMESTAMP' when 14 then 'CHAR' "
        "when 37 then 'VARCHAR' when 261 then 'BLOB' when 23 then 'BOOLEAN' else 'UNKNOWN' end end)")
        .arg(QLatin1String(sField));
}

QHash<QString, TKindQuery> FirebirdKinds()
{
    // The cast gives the schema columns a character type and width of their own, against which a
    // restriction on TABLE_SCHEMA is compared. The index queries use it twice through the same %1.
    const QString sNoSchema = QStringLiteral("cast('' as varchar(63))");
    // Firebird stores scales as negative numbers, so NUMERIC(10,2) has -2 and the minus sign turns
    // it into 2. A column is nullable unless its own null flag or, when that is null, the flag of
    // its domain is 1. Constraint columns are found through the index behind the constraint, so a
    // CHECK constraint, which has none, gives no rows there. Parameter numbers start again for
    // outputs, so KIND sorts first and puts the inputs (0) before the outputs (1).
    return {
        { QStringLiteral("tables"),
            { kTablesColumns,
                QStringLiteral(
                    "select %1 as TABLE_SCHEMA, trim(r.rdb$relation_name) as TABLE_NAME, trim(case "
                    "when r.rdb$view_blr is null then 'TABLE' else 'VIEW' end) as TABLE_TYPE from rdb$relations r "
                    "where coalesce(r.rdb$system_flag, 0) = 0")
                    .arg(sNoSchema),
                QStringLiteral("TABLE_NAME") } },
        { QStringLiteral("columns"),
            { kColumnsColumns,
                QStringLiteral(
                    "select %1 as TABLE_SCHEMA, trim(rf.rdb$relation_name) as TABLE_NAME, "
                    "trim(rf.rdb$field_name) as COLUMN_NAME, %2 as DATA_TYPE, f.rdb$character_length as "
                    "DATA_LENGTH, f.rdb$field_precision as DATA_PRECISION, -f.rdb$field_scale as DATA_SCALE, "
                    "trim(case when coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) = 1 then 'NO' else 'YES' "
                    "end) as NULLABLE, rf.rdb$field_position as ORD from rdb$relation_fields rf join rdb$fields f "
                    "on f.rdb$field_name = rf.rdb$field_source")
                    .arg(sNoSchema, FirebirdTypeName("f")),
                QStringLiteral("TABLE_NAME, ORD") } },
        { QStringLiteral("constraints"),
            { kConstraintsColumns,
                QStringLiteral("select %1 as TABLE_SCHEMA, trim(c.rdb$relation_name) as TABLE_NAME, "
                               "trim(c.rdb$constraint_name) as CONSTRAINT_NAME, trim(c.rdb$constraint_type) as "
                               "CONSTRAINT_TYPE from rdb$relation_constraints c")
                    .arg(sNoSchema),
                QStringLiteral("TABLE_NAME, CONSTRAINT_NAME") } },
        { QStringLiteral("constraintcolumns"),
            { kConstraintColumnsColumns,
                QStringLiteral(
                    "select %1 as TABLE_SCHEMA, trim(c.rdb$relation_name) as TABLE_NAME, "
                    "trim(c.rdb$constraint_name) as CONSTRAINT_NAME, trim(s.rdb$field_name) as COLUMN_NAME, "
                    "s.rdb$field_position as ORD from rdb$relation_constraints c join rdb$index_segments s on "
                    "s.rdb$index_name = c.rdb$index_name")
                    .arg(sNoSchema),
                QStringLiteral("TABLE_NAME, CONSTRAINT_NAME, ORD") } },
        { QStringLiteral("indexes"),
            { kIndexesColumns,
                QStringLiteral("select %1 as TABLE_SCHEMA, trim(i.rdb$relation_name) as TABLE_NAME, %1 as "
                               "INDEX_SCHEMA, trim(i.rdb$index_name) as INDEX_NAME, trim(case when "
                               "i.rdb$unique_flag = 1 then 'TRUE' else 'FALSE' end) as \"UNIQUE\" from rdb$indices i")
                    .arg(sNoSchema),
                QStringLiteral("TABLE_NAME, INDEX_NAME") } },
        { QStringLiteral("indexcolumns"),
            { kIndexColumnsColumns,
                QStringLiteral("select %1 as TABLE_SCHEMA, trim(i.rdb$relation_name) as TABLE_NAME, %1 as "
                               "INDEX_SCHEMA, trim(i.rdb$index_name) as INDEX_NAME, trim(s.rdb$field_name) as "
                               "COLUMN_NAME, trim(case when i.rdb$index_type = 1 then 'TRUE' else 'FALSE' end) as "
                               "DESCENDING, s.rdb$field_position as ORD from rdb$indices i join rdb$index_segments s "
                               "on s.rdb$index_name = i.rdb$index_name")
                    .arg(sNoSchema),
                QStringLiteral("TABLE_NAME, INDEX_NAME, ORD") } },
        { QStringLiteral("procedures"),
            { kProceduresColumns,
                QStringLiteral("select %1 as PROCEDURE_SCHEMA, trim(p.rdb$procedure_name) as PROCEDURE_NAME from "
                               "rdb$procedures p")
                    .arg(sNoSchema),
                QStringLiteral("PROCEDURE_NAME") } },
        { QStringLiteral("procedureparameters"),
            { kProcedureParametersColumns,
                QStringLiteral(
                    "select %1 as PROCEDURE_SCHEMA, trim(pp.rdb$procedure_name) as PROCEDURE_NAME, "
                    "trim(pp.rdb$parameter_name) as PARAMETER_NAME, trim(case pp.rdb$parameter_type when 0 "
                    "then 'IN' else 'OUT' end) as DIRECTION, %2 as DATA_TYPE, pp.rdb$parameter_type as KIND, "
                    "pp.rdb$parameter_number as ORD from rdb$procedure_parameters pp join rdb$fields f on "
                    "f.rdb$field_name = pp.rdb$field_source")
                    .arg(sNoSchema, FirebirdTypeName("f")),
                QStringLiteral("PROCEDURE_NAME, KIND, ORD") } },
    };
}

// The declared type of a SQLite column split as the listing gives types:
// "NUMERIC(10,2)" is NUMERIC with precision 10 and scale 2, "VARCHAR(20)" is
// VARCHAR of length 20.
void SplitDeclaredType(QStringList &Row, int nType, int nLength, int nPrecision, int nScale)
{
    // Static, so the pattern is compiled once and not per row. It is anchored only at the start:
    // text after the closing bracket is dropped together with the brackets, and a bracket without
    // digits, as in "VARCHAR(MAX)", does not match.
    static const QRegularExpression kDeclared(
        QStringLiteral("^\\s*([^(]*?)\\s*\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    const QRegularExpressionMatch match = kDeclared.match(Row.at(nType));
    // A type without a size, such as "INTEGER", keeps its text, and its length, precision and
    // scale stay as the query gave them.
    if (!match.hasMatch())
        return;
    Row[nType] = match.captured(1);
    // The first number goes into both length and precision, since the pattern does not tell
    // character types from numeric ones. "NUMERIC(10,2)" gives length 10, precision 10 and scale
    // 2; "VARCHAR(20)" gives length 20, precision 20 and an empty scale, because the third group
    // took no part in the match.
    Row[nLength] = match.captured(2);
    Row[nPrecision] = match.captured(2);
    Row[nScale] = match.captured(3);
}

// Strips one pair of enclosing double quotes and turns each doubled quote inside into a single
// one: "a""b" in quotes becomes a"b. A value with a quote at one end only, or a lone quote
// character, comes back unchanged, which is what the size check is for.
QString Unquoted(const QString &sValue)
{
    if (sValue.size() >= 2 && sValue.startsWith(u'"') && sValue.endsWith(u'"'))
        return sValue.mid(1, sValue.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return sValue;
}

// Serves each product with the same code; what differs lies in the query table given to the
// constructor, apart from two SQLite cases that depend on m_ProviderType. A call changes no
// member, so listings do not affect one another.
class TSqlMetaDataSource : public INativeMetaDataSource
{
public:
    TSqlMetaDataSource(
        TInternalDBProviderType ProviderType, QHash<QString, TKindQuery> Kinds, TNativeQueryRunner Runner)
        : m_ProviderType(ProviderType)
        , m_Kinds(std::move(Kinds))
        , m_Runner(std::move(Runner))
    {
    }

    // Restrictions are applied twice, first as SQL conditions to keep the result small, then row
    // by row in code for exactness. Errors from the runner are not caught here and reach the
    // caller.
    TNativeMetaData CreateMetaData(const QString &sKind, const QStringList &ssRestrictions) override
    {
        // Kind names are matched with regard to case, so "Tables" is not found and raises.
        const auto it = m_Kinds.constFind(sKind);
        if (it == m_Kinds.constEnd())
            throw EVelqError(QStringLiteral("metadata kind not supported: ") + sKind);
        // Refers to the entry inside m_Kinds instead of copying it. This holds because the hash is
        // not changed after construction.
        const TKindQuery &kind = *it;

        // Restrictions on the listing's columns narrow the query; the types
        // of a table listing are a list and are sorted out below.
        QString sWhere;
        // Stays empty when no TABLE_TYPE restriction is given, which means that all types pass. If
        // the restriction occurs more than once, the last one with a value replaces the earlier
        // lists.
        QStringList ssTypes;
        // Column index and wanted value of each restriction that went into the SQL, kept for the
        // comparison in the row loop.
        std::vector<std::pair<int, QString>> lstExact;
        TKqExParameters params;
        for (const QString &sLine : ssRestrictions) {
            // The line is cut at its first '=' only, so a value may itself contain one:
            // "TABLE_NAME=a=b" gives the name TABLE_NAME and the value a=b.
            const QString sName = sLine.section(u'=', 0, 0);
            const QString sValue = Unquoted(sLine.section(u'=', 1));
            // Tested after unquoting, so a pair of quotes with nothing inside narrows nothing
            // either. Callers can pass a fixed set of lines and leave the unknown values blank.
            if (sValue.isEmpty())
                continue;
            // SQLite calls its one database "main"; the listings leave its
            // schema empty, so a name qualified that way means the same.
            if (m_ProviderType == iptSQLite && sName.endsWith(QLatin1String("_SCHEMA"))
                && sValue.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0)
                continue;
            if (sName == QLatin1String("TABLE_TYPE")) {
                // Split at commas without trimming, so "TABLE,VIEW" names two types, while in
                // "TABLE, VIEW" the second keeps its blank and equals no type.
                ssTypes = sValue.split(u',');
                continue;
            }
            // Also decides what may enter the SQL text: sName is appended below only if it equals
            // one of the listing's own column names. Other names are skipped without an error and
            // narrow nothing.
            const int nColumn = static_cast<int>(kind.Columns.indexOf(sName));
            if (nColumn < 0)
                continue;
            // Named by count, so the parameters are p1, p2 and so on even if the same column is
            // restricted twice. The value travels as a parameter and needs no escaping.
            const QString sParam = QStringLiteral("p%1").arg(params.ParamCount() + 1);
            params.AddParam(sParam, ftWideString, 0, sValue, pdInput);
            // With TABLE_SCHEMA and TABLE_NAME given, this grows to " where TABLE_SCHEMA = :p1 and
            // TABLE_NAME = :p2". Conditions are joined by "and", so two different values for one
            // column match no row.
            sWhere += (sWhere.isEmpty() ? QLatin1String(" where ") : QLatin1String(" and ")) + sName
                + QLatin1String(" = :") + sParam;
            lstExact.emplace_back(nColumn, sValue);
        }
        // The subquery is what lets the conditions and the order use the aliases, which SQL does
        // not allow in the where clause of the select that defines them. It also applies the
        // conditions to both halves of a union.
        const QString sSql = QLatin1String("select * from (") + kind.sSql + QLatin1String(") m") + sWhere
            + QLatin1String(" order by ") + kind.sOrder;
        // Without conditions the runner gets a null pointer instead of an empty parameter list.
        // The parameters are declared before the data set and so outlive it.
        std::unique_ptr<TDataSet> dataSet = m_Runner(sSql, params.ParamCount() > 0 ? &params : nullptr);

        const int nColumns = static_cast<int>(kind.Columns.size());
        // -1 for each kind except "tables", so a TABLE_TYPE restriction has no effect on the
        // others.
        const int nType = static_cast<int>(kind.Columns.indexOf(QStringLiteral("TABLE_TYPE")));
        // SQLite keeps the declared type as one text, so its columns query leaves length,
        // precision and scale blank for SplitDeclaredType to fill.
        const bool bSplitTypes = m_ProviderType == iptSQLite && sKind == QLatin1String("columns");
        TNativeMetaData listing(kind.Columns);
        for (; !dataSet->Eof(); dataSet->Next()) {
            QStringList row;
            for (int i = 0; i < nColumns; ++i) {
                // Fields are taken by position, because products fold the unquoted aliases to
                // different cases.
                const TField *field = dataSet->Fields(i);
                row << (field->IsNull() ? QString() : field->AsString());
            }
            // Products that compare names without regard to case still
            // answer exactly.
            const bool bMatches = std::all_of(lstExact.cbegin(), lstExact.cend(),
                [&row](const std::pair<int, QString> &Exact) { return row.at(Exact.first) == Exact.second; });
            // The type test applies only if the kind has that column and a list was given. With
            // "TABLE,VIEW" a row of type MATERIALIZED VIEW is skipped here.
            if (!bMatches || (nType >= 0 && !ssTypes.isEmpty() && !ssTypes.contains(row.at(nType))))
                continue;
            // Comes after the comparison, because a DATA_TYPE restriction was matched in the SQL
            // against the undivided text. Splitting earlier would make a row found by
            // "VARCHAR(20)" fail the second check.
            if (bSplitTypes)
                SplitDeclaredType(row, 3, 4, 5, 6);
            listing.AddRow(row);
        }
        return listing;
    }

private:
    TInternalDBProviderType m_ProviderType;
    // Keyed by the lower-case kind name; a kind the product cannot list simply has no entry.
    QHash<QString, TKindQuery> m_Kinds;
    TNativeQueryRunner m_Runner;
};

} // namespace

// Only the name-to-position map is built here. The cursor starts at row 0, so a reader tests Eof
// first and calls Next after each row, not before the first.
TNativeMetaData::TNativeMetaData(const QStringList &ssColumns)
{
    for (qsizetype i = 0; i < ssColumns.size(); ++i)
        m_Columns.insert(ssColumns.at(i), static_cast<int>(i));
}

// The number of values is not checked against the columns; Value copes with a row that is too
// short.
void TNativeMetaData::AddRow(const QStringList &Values)
{
    m_lstRows.push_back(Values);
}

// Needs a current row, so test Eof before calling. The column is looked up first, so an unknown
// name raises EVelqError even in an empty listing.
QString TNativeMetaData::Value(const QString &sColumn) const
{
    const auto it = m_Columns.constFind(sColumn);
    if (it == m_Columns.constEnd())
        throw EVelqError(QStringLiteral("Field '%1' not found").arg(sColumn));
    // The checked at() throws std::out_of_range, not EVelqError, when the cursor stands past the
    // last row.
    const QStringList &row = m_lstRows.at(static_cast<std::size_t>(m_nRow));
    return *it < row.size() ? row.at(*it) : QString();
}

// The runner is moved into the source and called for each listing, so whatever it captures must
// live as long as the source does.
std::unique_ptr<INativeMetaDataSource> CreateNativeMetaDataSource(
    TInternalDBProviderType ProviderType, TNativeQueryRunner Runner)
{
    switch (ProviderType) {
    case iptPostgreSQL:
        return std::make_unique<TSqlMetaDataSource>(ProviderType, PostgreSQLKinds(), std::move(Runner));
    case iptSQLite:
        return std::make_unique<TSqlMetaDataSource>(ProviderType, SQLiteKinds(), std::move(Runner));
    case iptMySQL:
        return std::make_unique<TSqlMetaDataSource>(ProviderType, MySQLKinds(), std::move(Runner));
    case iptInterbase:
        return std::make_unique<TSqlMetaDataSource>(ProviderType, FirebirdKinds(), std::move(Runner));
    // Raised when the source is created, before any query runs.
    default:
        throw EVelqError(QStringLiteral("no catalog metadata for this product"));
    }
}
