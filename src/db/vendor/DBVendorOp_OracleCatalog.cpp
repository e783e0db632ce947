/*
 * Queries Oracle's data dictionary and turns the rows into the program's own lists. A statement is
 * put together from the view prefix that OraclePrefix gives, opened through OpenOracleCatalog and
 * walked until Eof. The server's major version decides which views and columns the text may name.
 * The column readers, for one table or a whole schema, share ColumnStatement, LengthSemantics and
 * AddOracleColumnRow, so a change to the row shape reaches both. Primary keys come from a separate
 * statement and are handed on as column names joined by commas.
 */
#include "core/DataSet.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/OracleSupport.h"
#include "sql/SqlScanner.h"

// Schemas, tables and columns read from the data dictionary. Names pass as
// bind parameters wherever a statement can take them.

namespace {

// The primary-key statement of one table, or of every table of a schema
// (keyed by table), laid out in lines ended by CR LF.
QString PrimaryKeyStatement(const QString &sPrefix, bool bOneTable)
{
    // The select list depends on how the caller reads it. GetTablePrimaryKey takes field 0, so
    // COLUMN_NAME must stay first in the one-table form; the schema form is read by field name.
    QStringList ss { QStringLiteral("select") };
    if (bOneTable)
        ss << QStringLiteral("  CC.COLUMN_NAME ");
    else
        ss << QStringLiteral("  C.TABLE_NAME ") << QStringLiteral("  , CC.COLUMN_NAME ");
    // A constraint name is unique within its owner, not across the database, so the join needs
    // OWNER as well as CONSTRAINT_NAME.
    ss << QStringLiteral("from") << QLatin1String("  ") + sPrefix + QLatin1String("_CONSTRAINTS C ")
       << QLatin1String("  , ") + sPrefix + QLatin1String("_CONS_COLUMNS CC ") << QStringLiteral("where")
       << QStringLiteral("  CC.OWNER = C.OWNER ") << QStringLiteral("  and CC.TABLE_NAME=C.TABLE_NAME ")
       << QStringLiteral("  and CC.CONSTRAINT_NAME = C.CONSTRAINT_NAME ")
       << QStringLiteral("  and C.OWNER = :pSchemaName ");
    // This adds a second placeholder: callers of the one-table form must pass a table bind beside
    // the schema bind.
    if (bOneTable)
        ss << QStringLiteral("  and C.TABLE_NAME = :pTableName ");
    // Type P keeps unique keys (U), checks (C) and foreign keys (R) out of the result.
    ss << QStringLiteral("  and C.CONSTRAINT_TYPE='P' ") << QStringLiteral("order by");
    // POSITION puts the columns of a composite key in their declared order. In the schema form
    // TABLE_NAME comes first, so that the rows of one table stand together.
    if (bOneTable)
        ss << QStringLiteral("  CC.POSITION");
    else
        ss << QStringLiteral("  C.TABLE_NAME") << QStringLiteral("  , CC.POSITION");
    return ss.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

// The filter that leaves the system schemas' own objects out.
QString NoSystemOwners(bool bTables)
{
    // Both fragments open with " and", so the statement they are added to must already have a
    // where clause. Two forms exist because the views' dictionary view has no TABLESPACE_NAME
    // column to test.
    return bTables ? QStringLiteral(" and (OWNER not in ('SYS', 'SYSTEM') or (OWNER <> 'SYSTEM' and OWNER <> 'SYSAUX'"
                                    " and TABLESPACE_NAME is not null) )")
                   : QStringLiteral(" and (OWNER not in ('SYS', 'SYSTEM') or (OWNER <> 'SYSTEM' and OWNER <> 'SYSAUX'"
                                    " and OWNER is not null) )");
}

} // namespace

// ---- Schemas and tables

QStringList TDBVendorOp_Oracle::CreateSchemaList(TKqExConnection &Connection)
{
    // PUBLIC is no user account, so the union adds it by hand; without it the public synonyms
    // would have no schema to appear under. The order by sorts the whole union, PUBLIC included.
    const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection,
        QLatin1String("select USERNAME as SCHEMA_NAME from ") + OraclePrefix(Connection)
            + QLatin1String("_USERS union select 'PUBLIC' from dual order by SCHEMA_NAME"));
    QStringList ssSchemas;
    for (; !dataSet->Eof(); dataSet->Next())
        ssSchemas << OracleText(*dataSet, QStringLiteral("SCHEMA_NAME"));
    return ssSchemas;
}

// Collects one or more statements and reads them into a single list. Their fields must keep one
// order, name, owner, type, status, tablespace, because the loop at the end reads by position and
// not by name.
std::unique_ptr<TTableList> TDBVendorOp_Oracle::CreateTableList(
    TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView)
{
    const QString sPrefix = OraclePrefix(Connection);
    // An empty schema means no owner filter, so objects of all schemas visible through the view
    // prefix are listed.
    const bool bSchema = !sSchema.isEmpty();
    QStringList ssStatements;
    if (GetRDBMSMajorVersionNo(Connection) < 10) {
        QString sSql = QLatin1String("select OBJECT_NAME, OWNER, OBJECT_TYPE, \"STATUS\", 'x' as TABLESPACE_NAME from ")
            + sPrefix + QLatin1String("_OBJECTS where OBJECT_TYPE in ('TABLE', 'SYNONYM'")
            + (bEnumView ? QLatin1String(", 'VIEW'") : QLatin1String(""))
            + QLatin1String(
                ") and (OWNER <> 'PUBLIC' or OBJECT_NAME <> 'CROSS')"
                " and ((OBJECT_TYPE <> 'SYNONYM') or (OBJECT_NAME not like '%/%' and OBJECT_NAME <> 'CROSS'))"
                " and (SUBSTR(OBJECT_NAME, 1, 4) <> 'BIN$' or (SUBSTR(OBJECT_NAME, LENGTH(OBJECT_NAME) - 3,"
                " 4) <> '==$0'))");
        // Here the owner stands in the text as a quoted literal; the statements for version 10 and
        // later use the :pSchemaName placeholder instead.
        if (bSchema)
            sSql += QLatin1String(" and OWNER = '") + DoubleSingleQuotes(sSchema) + u'\'';
        ssStatements << sSql;
    } else {
        // Two kinds of table are dropped here. Names that begin with BIN$ and also end in ==$0
        // belong to the recycle bin; BIN$X alone would stay. A materialized view has a table of
        // the same name, which would otherwise show up twice, once as TABLE and once as
        // MATERIALIZED VIEW.
        QString sTables = QLatin1String("select TABLE_NAME as OBJECT_NAME, OWNER, 'TABLE' as OBJECT_TYPE, 'VALID' as"
                                        " \"STATUS\", TABLESPACE_NAME from ")
            + sPrefix
            + QLatin1String("_TABLES where (SUBSTR(TABLE_NAME, 1, 4) <> 'BIN$' or (SUBSTR(TABLE_NAME,"
                            " LENGTH(TABLE_NAME) - 3, 4) <> '==$0')) and (OWNER, TABLE_NAME) not in (select OWNER,"
                            " MVIEW_NAME from ")
            + sPrefix + QLatin1String("_MVIEWS)");
        if (bSchema)
            sTables += QLatin1String(" and OWNER = :pSchemaName");
        if (!bEnumSysTable)
            sTables += NoSystemOwners(true);
        ssStatements << sTables;
        if (bEnumView) {
            // The idle condition 0=0 gives the statement a where clause when there is no schema,
            // so that the system filter can follow with its " and".
            const QString sWhere
                = (bSchema ? QLatin1String(" where OWNER = :pSchemaName") : QLatin1String(" where 0=0"))
                + (bEnumSysTable ? QString() : NoSystemOwners(false));
            ssStatements << QLatin1String("select VIEW_NAME, OWNER, 'VIEW', 'VALID', 'x' as TABLESPACE_NAME from ")
                    + sPrefix + QLatin1String("_VIEWS") + sWhere;
            ssStatements << QLatin1String(
                                "select MVIEW_NAME, OWNER, 'MATERIALIZED VIEW', 'VALID', 'x' as TABLESPACE_NAME from ")
                    + sPrefix + QLatin1String("_MVIEWS") + sWhere;
        }
        // Synonyms are read whether or not views are wanted. Names with a slash, such as those
        // Oracle makes for Java classes, are left out.
        QString sSynonyms
            = QLatin1String("select SYNONYM_NAME, OWNER, 'SYNONYM', 'VALID', 'x' as TABLESPACE_NAME from ") + sPrefix
            + QLatin1String("_SYNONYMS where (SYNONYM_NAME not like '%/%')  and (OWNER <> 'PUBLIC' or SYNONYM_NAME <>"
                            " 'CROSS')");
        if (bSchema)
            sSynonyms += QLatin1String(" and OWNER = :pSchemaName");
        if (!bEnumSysTable)
            sSynonyms += QLatin1String(" and OWNER not in ('SYS', 'SYSTEM')");
        ssStatements << sSynonyms;
    }

    auto list = std::make_unique<TTableList>();
    for (const QString &sSql : ssStatements) {
        // The schema bind goes along even where the text has no :pSchemaName, as with an empty
        // schema or a server before version 10, so OpenOracleCatalog has to accept a bind that the
        // statement does not name.
        const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection, sSql, { SchemaBind(sSchema) });
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sName = OracleText(*dataSet, 0);
            const QString sOwner = OracleText(*dataSet, 1);
            // Trimmed because blank padding would make the comparisons with the type names below
            // fail.
            const QString sType = OracleText(*dataSet, 2).trimmed();
            const QString sTableSpace = AsciiUpperCase(OracleText(*dataSet, 4));
            // The filler 'x' matters here: it becomes "X", which is neither SYSTEM, SYSAUX nor
            // empty, so views, synonyms and rows from old servers are not marked as system
            // objects. A SYS table in tablespace SYSTEM, or with no tablespace name, is marked;
            // one in USERS is not.
            const bool bSystem = (sOwner == QLatin1String("SYS") || sOwner == QLatin1String("SYSTEM"))
                && (sTableSpace == QLatin1String("SYSTEM") || sTableSpace == QLatin1String("SYSAUX")
                    || sTableSpace.isEmpty());
            list->AddTableInfo(Connection.SafedFullObjectName(sOwner, sName), sOwner, sName,
                sType == QLatin1String("VIEW"), sType == QLatin1String("MATERIALIZED VIEW"),
                sType == QLatin1String("SYNONYM"), bSystem,
                OracleText(*dataSet, 3).trimmed() == QLatin1String("VALID"));
        }
    }
    return list;
}

// ---- Columns

QString TDBVendorOp_Oracle::ColumnStatement(TKqExConnection &Connection, int nVersion, bool bWholeSchema)
{
    // The four select lists give the same field names whatever the version, with literals in place
    // of columns the server lacks: DEFAULT_ON_NULL is read from 12 on, VIRTUAL_COLUMN from 11,
    // CHAR_LENGTH and CHAR_USED from 9. A field added to one list belongs in the others too.
    const QString sPrefix = OraclePrefix(Connection);
    const QString sTableName = bWholeSchema ? QStringLiteral("ATC.TABLE_NAME, ") : QString();
    QString sSql;
    if (nVersion >= 12) {
        sSql = QLatin1String("select ") + sTableName
            + QLatin1String(
                "ATC.COLUMN_NAME, ATC.DATA_TYPE, ATC.CHAR_LENGTH as LENGTH, ATC.CHAR_USED,     "
                "ATC.DATA_LENGTH as DATA_LENGTH, ATC.DATA_PRECISION, ATC.DATA_SCALE, ATC.NULLABLE, "
                "ATC.DATA_DEFAULT, ATC.DEFAULT_ON_NULL,             ATC.VIRTUAL_COLUMN, ACC.COMMENTS from ");
    } else if (nVersion == 11) {
        sSql = QLatin1String("select ") + sTableName
            + QLatin1String("ATC.COLUMN_NAME, ATC.DATA_TYPE, ATC.CHAR_LENGTH as LENGTH, ATC.CHAR_USED,     "
                            "ATC.DATA_LENGTH as DATA_LENGTH, ATC.DATA_PRECISION, ATC.DATA_SCALE, ATC.NULLABLE, "
                            "ATC.DATA_DEFAULT, 'NO' as DEFAULT_ON_NULL,       ATC.VIRTUAL_COLUMN, ACC.COMMENTS from ");
    } else if (nVersion >= 9) {
        sSql = QLatin1String("select ") + sTableName
            + QLatin1String("ATC.COLUMN_NAME, ATC.DATA_TYPE, ATC.CHAR_LENGTH as LENGTH, ATC.CHAR_USED,     "
                            "ATC.DATA_LENGTH as DATA_LENGTH, ATC.DATA_PRECISION, ATC.DATA_SCALE, ATC.NULLABLE, "
                            "ATC.DATA_DEFAULT, 'NO' as DEFAULT_ON_NULL, 'NO' as VIRTUAL_COLUMN, ACC.COMMENTS from ");
    } else {
        // Before version 9 the length in bytes serves as LENGTH too, and CHAR_USED is NULL.
        sSql = QLatin1String("select ") + sTableName
            + QLatin1String("ATC.COLUMN_NAME, ATC.DATA_TYPE, ATC.DATA_LENGTH as LENGTH, NULL as CHAR_USED, "
                            "ATC.DATA_LENGTH as DATA_LENGTH, ATC.DATA_PRECISION, ATC.DATA_SCALE, ATC.NULLABLE, "
                            "ATC.DATA_DEFAULT, 'NO' as DEFAULT_ON_NULL, 'NO' as VIRTUAL_COLUMN, ACC.COMMENTS from ");
    }
    // The left join keeps columns that have no comment row. This piece ends inside the where
    // clause, so whatever is appended must start with " and" or be the order by.
    const QString sComments = sPrefix
        + QLatin1String("_COL_COMMENTS ACC on ACC.OWNER = ATC.OWNER AND ACC.TABLE_NAME = ATC.TABLE_NAME AND "
                        "ACC.COLUMN_NAME = ATC.COLUMN_NAME where ATC.OWNER = :pSchemaName");
    const QString sOneTable = bWholeSchema ? QString() : QStringLiteral(" and ATC.TABLE_NAME = :pTableName");
    // COLUMN_ID gives the table's own column order. CreateSchemaColumnListDictionary also relies
    // on TABLE_NAME coming first, since it starts a new list when the name changes.
    const QString sOrder = bWholeSchema ? QStringLiteral(" order by ATC.TABLE_NAME, ATC.COLUMN_ID")
                                        : QStringLiteral(" order by ATC.COLUMN_ID");
    // Hidden columns exist from version 11 on (the one-table statement of
    // version 11 and later, and the whole schema's from 11 on).
    if (nVersion >= 11)
        return sSql + sPrefix + QLatin1String("_TAB_COLS ATC    left join ") + sComments + sOneTable
            + QLatin1String(" and ATC.HIDDEN_COLUMN = 'NO'") + sOrder;
    return sSql + sPrefix + QLatin1String("_TAB_COLUMNS ATC left join ") + sComments + sOneTable + sOrder;
}

// Tells whether character lengths count bytes or characters in this session. A server before
// version 9, an empty answer and a failed query all give BYTE, so trouble with this setting does
// not stop a column listing.
QString TDBVendorOp_Oracle::LengthSemantics(TKqExConnection &Connection, int nVersion)
{
    if (nVersion < 9)
        return QStringLiteral("BYTE");
    try {
        const QString sSemantics = AsciiUpperCase(Connection.Query1(
            QStringLiteral("select VALUE from v$nls_parameters where PARAMETER='NLS_LENGTH_SEMANTICS'")));
        if (!sSemantics.isEmpty())
            return sSemantics;
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("Oracle: length semantics taken as BYTE: ") + ExceptionMessage(e));
    }
    return QStringLiteral("BYTE");
}

std::unique_ptr<TColumnList> TDBVendorOp_Oracle::CreateTableColumnDetailList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    // Oracle stores unquoted names in upper case, so scott.emp is looked up as SCOTT.EMP. A name
    // that holds a double quote is passed on unchanged.
    const QString sFullName = sFullTableName.contains(u'"') ? sFullTableName : AsciiUpperCase(sFullTableName);
    QString sSchema;
    QString sTable;
    SplitOracleName(*this, Connection, sFullName, true, sSchema, sTable);
    const int nVersion = GetRDBMSMajorVersionNo(Connection);
    const QString sColumns = ColumnStatement(Connection, nVersion, false);

    auto list = std::make_unique<TColumnList>();
    list->SetWithComment(true);
    std::unique_ptr<TDataSet> dataSet
        = OpenOracleCatalog(Connection, sColumns, { SchemaBind(sSchema), TableBind(sTable) });
    // No rows can mean that the name is a synonym. Synonyms over a database link are skipped,
    // since their target's columns are not in this dictionary. If no synonym matches, dataSet
    // stays at its end and the caller gets an empty list, not null.
    if (dataSet->Eof()) {
        // One synonym step: the owner's own synonym first, then a public one.
        const QString sSynonyms = QLatin1String("select TABLE_OWNER, TABLE_NAME from ") + OraclePrefix(Connection)
            + QLatin1String("_SYNONYMS where OWNER = ");
        std::unique_ptr<TDataSet> synonym = OpenOracleCatalog(Connection,
            sSynonyms + QLatin1String(":pSchemaName and SYNONYM_NAME = :pTableName and DB_LINK is null"),
            { SchemaBind(sSchema), TableBind(sTable) });
        if (synonym->Eof())
            synonym = OpenOracleCatalog(Connection,
                sSynonyms + QLatin1String("'PUBLIC' and SYNONYM_NAME = :pTableName and DB_LINK is null"),
                { TableBind(sTable) });
        if (!synonym->Eof()) {
            const QString sTargetSchema = OracleText(*synonym, QStringLiteral("TABLE_OWNER"));
            const QString sTargetTable = OracleText(*synonym, QStringLiteral("TABLE_NAME"));
            dataSet = OpenOracleCatalog(Connection, sColumns, { SchemaBind(sTargetSchema), TableBind(sTargetTable) });
        }
    }
    // Read once before the loop, so the extra query is not repeated per column.
    const QString sSemantics = LengthSemantics(Connection, nVersion);
    for (; !dataSet->Eof(); dataSet->Next())
        AddOracleColumnRow(Connection, *list, *dataSet, sSemantics);
    list->SetPrimaryKeys(GetTablePrimaryKey(Connection, sFullName));
    return list;
}

// Works in two passes: the key columns of the whole schema are gathered into a hash first, then
// the columns are read and each new table picks its key from there. This takes two catalog
// statements instead of two per table.
TColumnListDictionary TDBVendorOp_Oracle::CreateSchemaColumnListDictionary(
    TKqExConnection &Connection, const QString &sSchemaName, bool, bool)
{
    const QString sPrefix = OraclePrefix(Connection);
    QHash<QString, QString> keys;
    {
        const std::unique_ptr<TDataSet> dataSet
            = OpenOracleCatalog(Connection, PrimaryKeyStatement(sPrefix, false), { SchemaBind(sSchemaName) });
        for (; !dataSet->Eof(); dataSet->Next()) {
            // This spelling must agree with the one Connection.SafedFullObjectName gives in the
            // second pass. Where they differ, keys.value finds nothing and the table is left
            // without its primary key.
            const QString sKey = SafedFullObjectName(sSchemaName, OracleText(*dataSet, QStringLiteral("TABLE_NAME")),
                QuoteCharStart(), QuoteCharEnd(), true);
            // The hash makes an empty entry on first use, and later rows append to it: ORDER_ID,
            // then LINE_NO, become "ORDER_ID,LINE_NO".
            QString &sColumns = keys[sKey];
            if (!sColumns.isEmpty())
                sColumns += u',';
            sColumns += OracleText(*dataSet, QStringLiteral("COLUMN_NAME"));
        }
    }

    const int nVersion = GetRDBMSMajorVersionNo(Connection);
    const std::unique_ptr<TDataSet> dataSet
        = OpenOracleCatalog(Connection, ColumnStatement(Connection, nVersion, true), { SchemaBind(sSchemaName) });
    const QString sSemantics = LengthSemantics(Connection, nVersion);
    TColumnListDictionary result;
    std::shared_ptr<TColumnList> current;
    QString sLastTable;
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sTable = OracleText(*dataSet, QStringLiteral("TABLE_NAME"));
        // Compares with the previous row only, which is enough because the statement sorts by
        // table name. The test on current covers the first row.
        if (!current || sTable != sLastTable) {
            sLastTable = sTable;
            const QString sKey = Connection.SafedFullObjectName(sSchemaName, sTable);
            current = std::make_shared<TColumnList>();
            current->SetPrimaryKeys(keys.value(sKey));
            current->SetWithComment(true);
            // The dictionary and current share one list object, so rows added after the insert
            // still reach the result.
            result.insert(sKey, current);
        }
        AddOracleColumnRow(Connection, *current, *dataSet, sSemantics);
    }
    return result;
}

QString TDBVendorOp_Oracle::GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    SplitOracleName(*this, Connection, sFullTableName, true, sSchema, sTable);
    const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(
        Connection, PrimaryKeyStatement(OraclePrefix(Connection), true), { SchemaBind(sSchema), TableBind(sTable) });
    QStringList ssColumns;
    for (; !dataSet->Eof(); dataSet->Next())
        ssColumns << OracleText(*dataSet, 0);
    // Gives an empty string for a table without a primary key, and "ORDER_ID,LINE_NO" for a key
    // over two columns.
    return ssColumns.join(u',');
}
