/*
 * Reads the SQL Server catalog and turns its rows into the lists of schemas, tables, columns,
 * keys, indexes, routines, constraints, triggers and other objects. A typical method splits the
 * full object name, builds a query with the names as literals or bound parameters, runs it through
 * CreateResultSet_Meta and copies the rows into a new list that the caller owns. Two tests steer
 * the path: the server generation chooses the catalog to query, and an ODBC connection sends some
 * requests to the base class first. Several methods catch a failed catalog query, log it and fall
 * back on another source, while others let the exception reach the caller. Composite keys and
 * indexes are assembled from consecutive rows, so the order by clauses are part of the logic.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "db/connection/ColumnList.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/TableList.h"
#include "db/connection/TriggerList.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "sql/KqExParameters.h"
#include "sql/SqlScanner.h"

// The catalog lists of SQL Server. Servers up to version 8 are read through
// INFORMATION_SCHEMA and the old system tables, later ones through the sys
// catalog views. Names enter the statements as N'...' literals, so names
// outside the database's code page still match.

namespace {

// A column missing from the result and a null value both give an empty string, so one row reader
// can serve queries that leave some columns out or fill them with null.
QString Text(const TDataSet &DataSet, const char *sName)
{
    const TField *field = DataSet.FindField(QLatin1String(sName));
    return field && !field->IsNull() ? field->AsString() : QString();
}

// Accepts the spellings the two catalogs use for a yes: INFORMATION_SCHEMA answers YES or NO, the
// sys views give bit columns that may arrive as 1 or as true. NO, 0, null, an absent column and
// other text without a number come out false.
bool Flag(const TDataSet &DataSet, const char *sName)
{
    const TField *field = DataSet.FindField(QLatin1String(sName));
    if (!field || field->IsNull())
        return false;
    const QString sText = field->AsString().trimmed();
    return sText.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
        || sText.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (sText.toInt() != 0);
}

// Goes through the field's text, so the numeric type the driver reports does not matter. The
// default stands in for an absent column, a null and text that is not a whole number; callers
// choose it to suit their own test, as CreateConstraintList does with 1.
int Int(const TDataSet &DataSet, const char *sName, int nDefault = 0)
{
    const TField *field = DataSet.FindField(QLatin1String(sName));
    if (!field || field->IsNull())
        return nDefault;
    bool bOk = false;
    const int n = field->AsString().trimmed().toInt(&bOk);
    return bOk ? n : nDefault;
}

// The statement when the catalog view query of a parameterised form needs a
// list of string parameters of one size.
void AddStringParam(TKqExParameters &Params, const QString &sName, const QString &sValue, int nSize)
{
    // The name is passed without the colon that marks it in the statement, and it must match the
    // marker's spelling there.
    Params.AddParam(sName, ftString, nSize, sValue, pdInput);
}

// The shared body of the column queries. The table name column leads when
// a whole schema is read.
QString ColumnQuery(bool bNew, bool bWholeSchema, const QString &sSchemaLiteral, const QString &sTableLiteral)
{
    // Both generations return the same column aliases, which lets AddColumnRow read either result.
    // An alias changed in one branch has to change in the other too, since a name that is not
    // found reads as empty instead of failing.
    if (bNew) {
        QString sSql = QStringLiteral("select ");
        if (bWholeSchema)
            sSql += QLatin1String("t.name as TABLE_NAME, ");
        // The type is joined on user_type_id because a system type id can be shared, as nvarchar
        // and sysname share one, and would double the rows. Defaults, computed definitions and
        // comments come through left joins, so a column without them still appears, with nulls in
        // those places.
        sSql += QLatin1String(
            "c.name as COLUMN_NAME, tp.name as DATA_TYPE, c.max_length as LENGTH, c.precision as PRECISION,"
            " c.scale as SCALE, c.is_nullable as IS_NULLABLE, dc.definition as COLUMN_DEFAULT,"
            " cc.definition as COMPUTE_COLUMN, c.is_identity, ep.value as COLUMN_COMMENT"
            " from sys.all_columns c"
            " inner join sys.all_objects t on t.object_id = c.object_id and t.type in ('IT', 'U', 'V', 'SN')"
            " inner join sys.schemas ts on ts.schema_id = t.schema_id"
            " inner join sys.types tp on c.user_type_id = tp.user_type_id"
            " left join sys.default_constraints dc on dc.object_id = c.default_object_id"
            " left join sys.computed_columns cc on cc.object_id = c.object_id and cc.column_id = c.column_id"
            " left join sys.extended_properties ep on ep.major_id = c.object_id and ep.minor_id = c.column_id"
            " and ep.class = 1 and ep.name = 'MS_Description' and ep.minor_id <> 0"
            " where ts.name = ");
        sSql += sSchemaLiteral;
        // Ordering by table name first keeps the columns of one table together;
        // CreateSchemaColumnListDictionary starts a new list whenever the name changes. In this
        // mode the table literal is not used and may be empty.
        if (bWholeSchema)
            return sSql + QLatin1String(" order by t.name, c.column_id");
        return sSql + QLatin1String(" and t.name = ") + sTableLiteral + QLatin1String(" order by c.column_id");
    }
    QString sSql = QStringLiteral("select ");
    if (bWholeSchema)
        sSql += QLatin1String("C.TABLE_NAME, ");
    // INFORMATION_SCHEMA.COLUMNS does not supply a computed definition, an identity mark or a
    // comment here, so constants hold their places and the result keeps the shape of the newer
    // query.
    sSql += QLatin1String(
        "C.COLUMN_NAME, C.DATA_TYPE, C.CHARACTER_MAXIMUM_LENGTH as LENGTH, C.NUMERIC_PRECISION as PRECISION,"
        " C.NUMERIC_SCALE as SCALE, C.IS_NULLABLE, C.COLUMN_DEFAULT, null as COMPUTE_COLUMN, 0 as is_identity,"
        " null as COLUMN_COMMENT from INFORMATION_SCHEMA.COLUMNS C where C.TABLE_SCHEMA = ");
    sSql += sSchemaLiteral;
    if (bWholeSchema)
        return sSql + QLatin1String(" order by C.TABLE_NAME, C.ORDINAL_POSITION");
    return sSql + QLatin1String(" and C.TABLE_NAME = ") + sTableLiteral + QLatin1String(" order by C.ORDINAL_POSITION");
}

// The key columns of primary keys; restricted to one table when asked.
QString KeyColumnQuery(bool bOneTable)
{
    // Uses sys views, which servers up to version 8 do not have. The query fails there, and both
    // callers catch that and find the keys another way. The schema arrives as the parameter
    // pSchemaName, and pTableName is needed as well when one table is asked for.
    QString sSql = QStringLiteral(
        "select t.name as table_name, c.name as col_name"
        " from sys.tables t"
        " inner join sys.schemas ts on ts.schema_id = t.schema_id"
        " inner join sys.key_constraints kc on kc.parent_object_id = t.object_id and kc.type = 'PK'"
        " inner join sys.index_columns ic on ic.object_id = kc.parent_object_id and ic.index_id = kc.unique_index_id"
        " inner join sys.columns c on c.object_id = ic.object_id and c.column_id = ic.column_id"
        " where ts.name = :pSchemaName");
    // Sorting by key_ordinal gives the columns in the order of the key and not of the table, so a
    // key declared on (B, A) is returned as B,A.
    if (bOneTable)
        return sSql + QLatin1String(" and t.name = :pTableName order by ic.key_ordinal");
    return sSql + QLatin1String(" order by t.name, ic.key_ordinal");
}

} // namespace

// ---- Shared text rules

QString TDBVendorOp_SQLServer::StripOuterParentheses(const QString &sText, bool bRepeat)
{
    // SQL Server stores expressions with extra parentheses. With bRepeat the text ((0)) becomes 0;
    // without it one layer goes and (0) remains. Text that is not wrapped as a whole is returned
    // unchanged.
    QString sResult = sText;
    const TSqlQuoteRules rules(false);
    // The opening parenthesis has to be closed by the last character. In (a)+(b) the first group
    // ends after three characters, not at the end, so nothing is removed; testing just the first
    // and last characters would leave a)+(b. The size test comes first and keeps empty or
    // one-character text out of the loop.
    while (sResult.size() > 1 && sResult.startsWith(u'(')
        && SkipBracketGroup(sResult, 1, false, true, rules, false) == int(sResult.size()) + 1) {
        sResult = sResult.mid(1, sResult.size() - 2);
        if (!bRepeat)
            break;
    }
    return sResult;
}

// Builds the type as it would be written in a declaration and hands back size and scale
// separately. Type names are compared in lower case, as the catalog gives them for built-in types;
// a name not listed here is returned as it is, with the length as its size.
QString TDBVendorOp_SQLServer::ColumnTypeText(const QString &sDataType, int nLength, int nPrecision, int nScale,
    bool bNew, std::int32_t &nSize, std::int32_t &nScaleOut)
{
    // A scale of -1 means the type has none. The decimal branch is the one place that replaces it:
    // precision 10 and scale 2 give decimal(10, 2), size 10 and scale 2.
    nScaleOut = -1;
    if (sDataType == QLatin1String("decimal") || sDataType == QLatin1String("numeric")) {
        nSize = nPrecision;
        nScaleOut = nScale;
        return sDataType + QStringLiteral("(%1, %2)").arg(nPrecision).arg(nScale);
    }
    nSize = nLength;
    if (sDataType == QLatin1String("float")) {
        // For float the catalog's precision is the number in the parentheses, so precision 53
        // gives float(53), whereas the length would be the storage size in bytes.
        nSize = nPrecision;
        return sDataType + QStringLiteral("(%1)").arg(nPrecision);
    }
    if (sDataType == QLatin1String("char") || sDataType == QLatin1String("binary"))
        return sDataType + QStringLiteral("(%1)").arg(nLength);
    // A length of -1 is the catalog's mark for the max types, so varchar with -1 is written
    // varchar(max) and with 40 it is varchar(40).
    if (sDataType == QLatin1String("varchar") || sDataType == QLatin1String("varbinary"))
        return sDataType + (nLength == -1 ? QStringLiteral("(max)") : QStringLiteral("(%1)").arg(nLength));
    if (sDataType == QLatin1String("nchar") || sDataType == QLatin1String("nvarchar")) {
        // This test has to come before the halving below, because -1 / 2 is 0 in integer division
        // and would give nvarchar(0). For an ordinary column of 50 characters the sys views report
        // 100 bytes and INFORMATION_SCHEMA reports 50, and both end as nvarchar(50).
        if (nLength == -1)
            return sDataType + QStringLiteral("(max)");
        // The catalog views count bytes, INFORMATION_SCHEMA characters.
        return sDataType + QStringLiteral("(%1)").arg(bNew ? nLength / 2 : nLength);
    }
    return sDataType;
}

// Adds one row of either form of ColumnQuery to the list. bNew must be the value the query was
// built with, since it decides whether the length is read as bytes or as characters.
void TDBVendorOp_SQLServer::AddColumnRow(TColumnList &List, const TDataSet &Row, bool bNew)
{
    std::int32_t nSize = 0;
    std::int32_t nScale = -1;
    QString sType = ColumnTypeText(Text(Row, "DATA_TYPE"), Int(Row, "LENGTH"), Int(Row, "PRECISION"),
        Int(Row, "SCALE"), bNew, nSize, nScale);
    if (bNew && Flag(Row, "is_identity"))
        sType += QLatin1String(" identity");
    const QString sComputed = Text(Row, "COMPUTE_COLUMN");
    // A column counts as computed when the catalog holds a definition for it. Its type text, with
    // any identity suffix, is then replaced by the marker below, while the definition is passed on
    // separately.
    const bool bVirtual = !sComputed.isEmpty();
    if (bVirtual)
        sType = QStringLiteral("<Virtual column>");
    // The nullable flag is turned round, because the list takes a not-null flag. The default loses
    // its whole stack of outer parentheses, so a stored ((0)) is shown as 0 and a stored ('x') as
    // 'x'.
    List.AddColumnInfo(Text(Row, "COLUMN_NAME"), sType, ftUnknown, QString::number(nSize), nSize, nScale,
        !Flag(Row, "IS_NULLABLE"), StripOuterParentheses(Text(Row, "COLUMN_DEFAULT"), true), bVirtual, sComputed,
        Text(Row, "COLUMN_COMMENT"));
}

// The one place that draws the line between the generations: version 8 still takes the
// INFORMATION_SCHEMA path, version 9 is the first to use the sys views. A query and the code
// reading its rows must rely on the same answer.
bool TDBVendorOp_SQLServer::IsNewGeneration(TKqExConnection &Connection)
{
    return GetRDBMSMajorVersionNo(Connection) > 8;
}

// A connection without a provider counts as not being on ODBC, so it goes straight to the catalog
// queries.
bool TDBVendorOp_SQLServer::IsOnOdbc(TKqExConnection &Connection)
{
    return Connection.ConnectionProvider() && Connection.ConnectionProvider()->Kind() == cpkOdbc;
}

// Returns a complete literal with its prefix and quotes, so callers join it into a statement
// without adding quotes of their own. It is meant for values compared with catalog names, not for
// identifiers, which take brackets.
QString TDBVendorOp_SQLServer::NameLiteral(const QString &sName)
{
    return QLatin1String("N") + QuoteSqlString(sName);
}

// ---- Schemas and tables

QStringList TDBVendorOp_SQLServer::CreateSchemaList(TKqExConnection &Connection)
{
    if (IsOnOdbc(Connection))
        return TDBVendorOp::CreateSchemaList(Connection);
    // The older query collects schemas from the table list, so a schema without a table or view
    // does not show up there. Either way the name is the first column, which is why the loop reads
    // by position.
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(IsNewGeneration(Connection)
            ? QStringLiteral("select distinct SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA order by 1")
            : QStringLiteral("select distinct TABLE_SCHEMA from INFORMATION_SCHEMA.TABLES order by TABLE_SCHEMA"));
    QStringList ssSchemas;
    for (; !dataSet->Eof(); dataSet->Next())
        ssSchemas << dataSet->Fields(0)->AsString();
    return ssSchemas;
}

std::unique_ptr<TTableList> TDBVendorOp_SQLServer::CreateTableList(
    TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView)
{
    if (IsOnOdbc(Connection))
        return TDBVendorOp::CreateTableList(Connection, sSchema, bEnumSysTable, bEnumView);
    const bool bNew = IsNewGeneration(Connection);
    // An empty schema means no filter, and tables of every schema are listed. The filter refers to
    // the alias S, so each select of the union below has to join sys.schemas under that name.
    const QString sSchemaFilter
        = sSchema.isEmpty() ? QString() : QLatin1String(" where S.name = ") + NameLiteral(sSchema);
    QString sSql;
    if (bNew) {
        // The first select names the columns for the whole union. The later ones must supply
        // schema, name, type and system flag in this order, because the loop reads them by
        // position and the final order by uses the names given here.
        sSql = QLatin1String("select S.name as TABLE_SCHEMA, T.name as TABLE_NAME, T.type_desc as TABLE_TYPE,"
                             " 0 as IS_SYSTEM from sys.tables T inner join sys.schemas S on S.schema_id = T.schema_id")
            + sSchemaFilter;
        if (bEnumView)
            sSql += QLatin1String(" union all select S.name, V.name, 'VIEW', 0 from sys.views V"
                                  " inner join sys.schemas S on S.schema_id = V.schema_id")
                + sSchemaFilter;
        // Synonyms are added whatever the two flags say, whereas views and system objects are
        // added on request.
        sSql += QLatin1String(" union all select S.name, SN.name, 'SYNONYM', 0 from sys.synonyms SN"
                              " inner join sys.schemas S on S.schema_id = SN.schema_id")
            + sSchemaFilter;
        if (bEnumSysTable)
            sSql += QLatin1String(" union all select S.name, O.name, O.type_desc, 1 from sys.system_objects O"
                                  " inner join sys.schemas S on S.schema_id = O.schema_id")
                + sSchemaFilter;
        sSql += QLatin1String(" order by TABLE_SCHEMA, TABLE_NAME");
    } else {
        // This form returns three columns and no system flag. The condition 1=1 lets the filters
        // below be appended with and, whichever of them apply.
        sSql = QStringLiteral("select TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE from INFORMATION_SCHEMA.TABLES where 1=1");
        if (!sSchema.isEmpty())
            sSql += QLatin1String(" and TABLE_SCHEMA = ") + NameLiteral(sSchema);
        if (!bEnumView)
            sSql += QLatin1String(" and TABLE_TYPE <> 'VIEW'");
        sSql += QLatin1String(" order by TABLE_SCHEMA, TABLE_NAME");
    }
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
    auto list = std::make_unique<TTableList>();
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sSchemaName = dataSet->Fields(0)->AsString();
        const QString sName = dataSet->Fields(1)->AsString();
        const QString sType = dataSet->Fields(2)->AsString();
        // The system catalog's own objects carry the system flag, so the
        // connection can tell them from user tables.
        const bool bSystem = bNew && dataSet->FieldCount() > 3 && dataSet->Fields(3)->AsString().toInt() != 0;
        // The view test matches the literal from the union, the type_desc of a system view and the
        // TABLE_TYPE of the older catalog, since the three are spelled VIEW. The synonym mark
        // belongs to the newer query.
        list->AddTableInfo(Connection.SafedFullObjectName(sSchemaName, sName), sSchemaName, sName,
            sType == QLatin1String("VIEW"), false, bNew && sType == QLatin1String("SYNONYM"), bSystem, true);
    }
    return list;
}

// ---- Columns and keys

std::unique_ptr<TColumnList> TDBVendorOp_SQLServer::CreateTableColumnDetailList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    // A name without a schema is looked up in the connection's current schema; an empty schema
    // literal in the query would match no table.
    if (sSchema.isEmpty())
        sSchema = Connection.GetCurrentSchema();
    const bool bNew = IsNewGeneration(Connection);
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet_Meta(ColumnQuery(bNew, false, NameLiteral(sSchema), NameLiteral(sTable)));
    auto list = std::make_unique<TColumnList>();
    for (; !dataSet->Eof(); dataSet->Next())
        AddColumnRow(*list, *dataSet, bNew);
    // The keys come from a query of their own, as the column rows do not carry them.
    // GetTablePrimaryKey gets the full name and splits it again with the same fallback, so both
    // queries address the same table. A table that is not found gives a list without columns.
    list->SetPrimaryKeys(GetTablePrimaryKey(Connection, sFullTableName));
    return list;
}

// Loads the columns of a whole schema with two queries instead of two per table: first the keys,
// gathered by table, then the columns, split into lists as the table name changes. The two flags
// are not used. A failure in the key query is survived, a failure in the column query reaches the
// caller.
TColumnListDictionary TDBVendorOp_SQLServer::CreateSchemaColumnListDictionary(
    TKqExConnection &Connection, const QString &sSchemaName, bool, bool)
{
    // Step 1: every primary key of the schema in one query.
    std::optional<QHash<QString, QString>> keys;
    try {
        TKqExParameters params;
        AddStringParam(params, QStringLiteral("pSchemaName"), sSchemaName, 255);
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(KeyColumnQuery(false), &params);
        QHash<QString, QString> found;
        QString sLastKey;
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sKey
                = SafedFullObjectName(sSchemaName, Text(*dataSet, "table_name"), QuoteCharStart(), QuoteCharEnd(), true);
            QString &sColumns = found[sKey];
            // Rows arrive sorted by table and key position, so the rows (Orders, Id) and (Orders,
            // Line) add up to Id,Line under one entry. The first column of a table finds an empty
            // string and gets no comma.
            if (sKey == sLastKey && !sColumns.isEmpty())
                sColumns += u',';
            sColumns += Text(*dataSet, "col_name");
            sLastKey = sKey;
        }
        // Set after the last row has been read. If the query breaks off halfway, keys stays empty
        // and no table is given a partial key.
        keys = std::move(found);
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QStringLiteral("SQL Server: primary keys per table instead: ")
            + QString::fromUtf8(e.what()));
    }

    // Step 2: every column of the schema in one query.
    const bool bNew = IsNewGeneration(Connection);
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet_Meta(ColumnQuery(bNew, true, NameLiteral(sSchemaName), QString()));
    TColumnListDictionary result;
    std::shared_ptr<TColumnList> current;
    QString sLastTable;
    bool bFirst = true;
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sTable = Text(*dataSet, "TABLE_NAME");
        // bFirst makes the first row open a list even if its table name is empty and so equal to
        // the initial sLastTable; without it, current could still be null when the row is added.
        if (bFirst || sTable != sLastTable) {
            bFirst = false;
            sLastTable = sTable;
            const QString sKey = Connection.SafedFullObjectName(sSchemaName, sTable);
            current = std::make_shared<TColumnList>();
            // Two cases look alike here but differ. If the key query worked, a table missing from
            // the hash has no primary key and gets an empty string; if it failed, the key is
            // fetched table by table. The lookup must build its name with the same quoting
            // arguments as the loop above, or it would find nothing.
            current->SetPrimaryKeys(keys ? keys->value(SafedFullObjectName(sSchemaName, sTable, QuoteCharStart(),
                                                QuoteCharEnd(), true))
                                         : GetTablePrimaryKey(Connection, sKey));
            current->SetWithComment(true);
            // The list enters the dictionary before its columns are read. The pointer is shared,
            // so the rows added afterwards through current land in the stored list, and the last
            // table needs no extra step after the loop.
            result.insert(sKey, current);
        }
        AddColumnRow(*current, *dataSet, bNew);
    }
    return result;
}

// Returns the key columns as one comma-separated string in key order, trying up to three sources:
// the sys views, the index list and, on ODBC, the driver. The next source is tried when the views
// raise an error or the indexes show no primary key.
QString TDBVendorOp_SQLServer::GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    if (sSchema.isEmpty())
        sSchema = Connection.GetCurrentSchema();
    try {
        TKqExParameters params;
        AddStringParam(params, QStringLiteral("pSchemaName"), sSchema, 255);
        AddStringParam(params, QStringLiteral("pTableName"), sTable, 255);
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(KeyColumnQuery(true), &params);
        QStringList ssColumns;
        for (; !dataSet->Eof(); dataSet->Next())
            ssColumns << Text(*dataSet, "col_name");
        // A query that runs but finds no rows also returns here, with an empty string. That is the
        // answer for a table without a primary key, and the slower sources below are not asked.
        return ssColumns.join(u',');
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(
            QStringLiteral("SQL Server: primary key from the indexes: ") + QString::fromUtf8(e.what()));
    }
    // Reached after the catalog query has failed, as it does on servers without the sys views.
    // CreateIndexList has its own fallback to the driver, so it can still deliver an index marked
    // as primary key.
    const std::unique_ptr<TIndexList> indexes = CreateIndexList(Connection, sFullTableName);
    for (qsizetype i = 0; i < indexes->Count(); ++i) {
        if (indexes->GetIndexInfo(i)->IsPrimaryKey())
            return indexes->GetIndexInfo(i)->ColumnNameList();
    }
    if (IsOnOdbc(Connection)) {
        try {
            return TDBVendorOp::GetTablePrimaryKey(Connection, sFullTableName);
        } catch (const std::exception &e) {
            Connection.Logger().WriteDebug(QStringLiteral("SQL Server: no primary key: ") + QString::fromUtf8(e.what()));
        }
    }
    return QString();
}

// On ODBC the driver is asked first and a non-empty answer is final. Otherwise the sys views are
// read, and if that query fails the base class decides. A query that succeeds without rows gives
// an empty list, not a fallback.
std::unique_ptr<TIndexList> TDBVendorOp_SQLServer::CreateIndexList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    if (IsOnOdbc(Connection)) {
        std::unique_ptr<TIndexList> provided = TDBVendorOp::CreateIndexList(Connection, sFullTableName);
        if (provided && provided->Count() > 0)
            return provided;
    }
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    try {
        // The inner join with the index columns drops the entry that sys.indexes keeps for a table
        // without a clustered index, since it has no columns. The sort puts the key columns of an
        // index first, in key order, and its included columns after them, which the loop relies
        // on.
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select i.name as INDEX_NAME, c.name as COLUMN_NAME, ic.key_ordinal as ORDINAL_POSITION,"
                          " ic.is_descending_key as IS_DESC, i.is_unique as IS_UNIQUE,"
                          " i.is_primary_key as IS_PRIMARY_KEY, ic.is_included_column as IS_INCLUDED_COLUMN"
                          " from sys.indexes i"
                          " inner join sys.tables t on t.object_id = i.object_id"
                          " inner join sys.schemas ts on ts.schema_id = t.schema_id"
                          " inner join sys.index_columns ic on ic.object_id = i.object_id and ic.index_id = i.index_id"
                          " inner join sys.columns c on c.object_id = ic.object_id and c.column_id = ic.column_id"
                          " where ts.name = ")
            + NameLiteral(sSchema) + QLatin1String(" and t.name = ") + NameLiteral(sTable)
            + QLatin1String(" order by i.index_id, ic.is_included_column, ic.key_ordinal"));
        auto list = std::make_unique<TIndexList>();
        std::shared_ptr<TIndexInfo> last;
        for (; !dataSet->Eof(); dataSet->Next()) {
            // Position 1 opens a new index. Included columns have key_ordinal 0 and join the index
            // already open: an index on (A, B) including C arrives as 1, 2, 0 and becomes one
            // entry with three columns. The test of last keeps the code below from using a null
            // pointer when the first row has another position.
            if (Int(*dataSet, "ORDINAL_POSITION") == 1 || !last)
                last = list->AddIndexInfo(Text(*dataSet, "INDEX_NAME"), QString(), Flag(*dataSet, "IS_PRIMARY_KEY"),
                    Flag(*dataSet, "IS_UNIQUE"), false);
            auto properties = std::make_shared<TIndexColumnProperties>();
            properties->IsDescending = Flag(*dataSet, "IS_DESC");
            properties->IsInclude = Flag(*dataSet, "IS_INCLUDED_COLUMN");
            last->ColumnList().AddObject(Text(*dataSet, "COLUMN_NAME"), properties);
        }
        return list;
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QStringLiteral("SQL Server: indexes from the driver: ") + QString::fromUtf8(e.what()));
    }
    return TDBVendorOp::CreateIndexList(Connection, sFullTableName);
}

// ---- Routines

std::unique_ptr<TProcList> TDBVendorOp_SQLServer::CreateProcedureList(TKqExConnection &Connection, const QString &sSchema)
{
    // The base class supplies the procedures and the list is rebuilt here, because both the plain
    // and the full name have to be formed again without the driver's number. The other details are
    // carried over unchanged.
    const std::unique_ptr<TProcList> provided = TDBVendorOp::CreateProcedureList(Connection, sSchema);
    auto list = std::make_unique<TProcList>();
    for (qsizetype i = 0; i < provided->Count(); ++i) {
        const std::shared_ptr<TProcInfo> info = provided->GetProcInfo(i);
        QString sProcSchema;
        QString sName;
        Connection.SepalateFullObjectName(provided->ProcList().Strings(i), sProcSchema, sName);
        // The driver names a procedure with its number, as in name;1.
        const qsizetype nSemicolon = sName.indexOf(u';');
        // The cut removes the semicolon as well, so GetOrders;1 becomes GetOrders; a name without
        // a semicolon is left alone.
        if (nSemicolon >= 0)
            sName.truncate(nSemicolon);
        list->AddProcInfo(Connection.SafedFullObjectName(sProcSchema, sName), sProcSchema, sName, info->OverloadId(),
            info->ProcType(), info->Valid(), info->ReturnTypeName(), info->Args());
    }
    return list;
}

std::unique_ptr<TSPParamList> TDBVendorOp_SQLServer::CreateProcedureParameterList(
    TKqExConnection &Connection, const QString &sFullProcedureName, const QString &sOverloadId)
{
    // The driver's parameters are used if there are any. The overload id matters to that call
    // alone; the catalog query below identifies the routine by schema and name.
    std::unique_ptr<TSPParamList> provided
        = TDBVendorOp::CreateProcedureParameterList(Connection, sFullProcedureName, sOverloadId);
    if (provided && provided->Count() > 0)
        return provided;
    QString sSchema;
    QString sName;
    Connection.SepalateFullObjectName(sFullProcedureName, sSchema, sName);
    TKqExParameters params;
    AddStringParam(params, QStringLiteral("sSchemaName"), sSchema, 256);
    AddStringParam(params, QStringLiteral("sProcName"), sName, 256);
    // The first select gives the routine's own result, the second the columns of a routine that
    // returns a table. The made-up position -1 sorts the result ahead of the columns, which count
    // from 1. Both selects use the same two parameter names, and each is added just once.
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        QStringLiteral("select '(Result)' as COLUMN_NAME, DATA_TYPE, -1 as ORDINAL_POSITION"
                       " from INFORMATION_SCHEMA.ROUTINES"
                       " where SPECIFIC_SCHEMA = :sSchemaName and SPECIFIC_NAME = :sProcName"
                       " union select COLUMN_NAME, DATA_TYPE, ORDINAL_POSITION"
                       " from INFORMATION_SCHEMA.ROUTINE_COLUMNS"
                       " where TABLE_SCHEMA = :sSchemaName and TABLE_NAME = :sProcName"
                       " order by ORDINAL_POSITION"),
        &params);
    auto list = std::make_unique<TSPParamList>();
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sType = Text(*dataSet, "DATA_TYPE");
        // A negative position can come from the first select alone, so it is what marks the return
        // value; a null position reads as 0 and is not taken for one.
        list->AddParamInfo(Text(*dataSet, "COLUMN_NAME"), FieldTypeNameToFieldType(sType), sType,
            Int(*dataSet, "ORDINAL_POSITION") < 0 ? pdReturnValue : pdInput, false);
    }
    return list;
}

// ---- Keys, constraints and triggers

std::unique_ptr<TFKList> TDBVendorOp_SQLServer::CreateFkList(
    TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName)
{
    // Either name may be empty. The primary-key name restricts the referenced side, the
    // foreign-key name the referencing side, both together give the keys between two tables, and
    // with neither the query has no where clause and covers the database.
    QStringList ssFilters;
    QString sSchema;
    QString sTable;
    if (!sPkFullTableName.isEmpty()) {
        Connection.SepalateFullObjectName(sPkFullTableName, sSchema, sTable);
        ssFilters << QLatin1String("UC.TABLE_SCHEMA = ") + NameLiteral(sSchema)
                << QLatin1String("UC.TABLE_NAME = ") + NameLiteral(sTable);
    }
    if (!sFkFullTableName.isEmpty()) {
        Connection.SepalateFullObjectName(sFkFullTableName, sSchema, sTable);
        ssFilters << QLatin1String("RC.TABLE_SCHEMA = ") + NameLiteral(sSchema)
                << QLatin1String("RC.TABLE_NAME = ") + NameLiteral(sTable);
    }
    // RC is the referencing side and UC the referenced key. Matching the ordinal positions pairs
    // the first column with the first and the second with the second; without that condition a key
    // of two columns would return four rows.
    QString sSql = QStringLiteral(
        "select REFS.*, RC.TABLE_CATALOG, RC.TABLE_SCHEMA, RC.TABLE_NAME, RC.COLUMN_NAME,"
        " UC.TABLE_SCHEMA as REFERENCED_TABLE_SCHEMA, UC.TABLE_NAME as REFERENCED_TABLE_NAME,"
        " UC.COLUMN_NAME as REFERENCED_COLUMN_NAME, RC.ORDINAL_POSITION"
        " from INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS REFS"
        " inner join INFORMATION_SCHEMA.KEY_COLUMN_USAGE RC on RC.CONSTRAINT_CATALOG = REFS.CONSTRAINT_CATALOG"
        " and RC.CONSTRAINT_SCHEMA = REFS.CONSTRAINT_SCHEMA and RC.CONSTRAINT_NAME = REFS.CONSTRAINT_NAME"
        " inner join INFORMATION_SCHEMA.KEY_COLUMN_USAGE UC on UC.CONSTRAINT_CATALOG = REFS.UNIQUE_CONSTRAINT_CATALOG"
        " and UC.CONSTRAINT_SCHEMA = REFS.UNIQUE_CONSTRAINT_SCHEMA and UC.CONSTRAINT_NAME = REFS.UNIQUE_CONSTRAINT_NAME"
        " and UC.ORDINAL_POSITION = RC.ORDINAL_POSITION");
    if (!ssFilters.isEmpty())
        sSql += QLatin1String(" where ") + ssFilters.join(QLatin1String(" and "));
    // The loop merges neighbouring rows, so the columns of one key must follow each other and
    // stand in key order. Any other sort would split a composite key into several entries.
    sSql += QLatin1String(" order by RC.TABLE_SCHEMA, RC.TABLE_NAME, REFS.CONSTRAINT_NAME, RC.ORDINAL_POSITION");
    try {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        auto list = std::make_unique<TFKList>();
        struct TKey
        {
            // Filled below by position in a braced list. The members are all strings, so a changed
            // order here would still compile and put values in the wrong place.
            QString sName, sPkSchema, sPkTable, sPkColumns, sFkSchema, sFkTable, sFkColumns, sDelete, sUpdate;
        };
        std::optional<TKey> current;
        // Hands the collected key to the list, and does nothing before the first key has been
        // started. It runs when a new key begins and once more after the loop.
        const auto flush = [&] {
            if (current)
                list->AddFkInfo(current->sName, current->sPkSchema, current->sPkTable, current->sPkColumns,
                    current->sFkSchema, current->sFkTable, current->sFkColumns, current->sDelete, current->sUpdate);
        };
        // NO ACTION is the default rule and is reported as an empty string; CASCADE, SET NULL and
        // SET DEFAULT pass through as they are.
        const auto rule = [](const QString &sRule) {
            return sRule == QLatin1String("NO ACTION") ? QString() : sRule;
        };
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sName = Text(*dataSet, "CONSTRAINT_NAME").trimmed();
            const QString sFkSchema = Text(*dataSet, "TABLE_SCHEMA").trimmed();
            const QString sFkTable = Text(*dataSet, "TABLE_NAME").trimmed();
            // A key of the same name in another table or schema is another key.
            if (current && current->sName == sName && current->sFkSchema == sFkSchema && current->sFkTable == sFkTable) {
                // A further row of the same key adds one column to each side, so the two strings
                // stay in step: the rows A to X and B to Y give A,B and X,Y.
                current->sPkColumns += u',' + Text(*dataSet, "REFERENCED_COLUMN_NAME");
                current->sFkColumns += u',' + Text(*dataSet, "COLUMN_NAME");
                continue;
            }
            flush();
            current = TKey { sName, Text(*dataSet, "REFERENCED_TABLE_SCHEMA").trimmed(),
                Text(*dataSet, "REFERENCED_TABLE_NAME").trimmed(), Text(*dataSet, "REFERENCED_COLUMN_NAME"), sFkSchema,
                sFkTable, Text(*dataSet, "COLUMN_NAME"), rule(Text(*dataSet, "DELETE_RULE")),
                rule(Text(*dataSet, "UPDATE_RULE")) };
        }
        // The last key has no following row to trigger its output, so it would be lost without
        // this call. With an empty result it does nothing.
        flush();
        return list;
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(
            QStringLiteral("SQL Server: foreign keys from the driver: ") + QString::fromUtf8(e.what()));
    }
    return TDBVendorOp::CreateFkList(Connection, sPkFullTableName, sFkFullTableName);
}

std::unique_ptr<TConstraintList> TDBVendorOp_SQLServer::CreateConstraintList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    // Used in both halves of the union below, so both have to give sys.schemas the alias S and
    // sys.tables the alias T.
    const QString sFilter
        = QLatin1String(" where S.name = ") + NameLiteral(sSchema) + QLatin1String(" and T.name = ") + NameLiteral(sTable);
    try {
        // Primary and unique keys give one row per column, check constraints one row with the
        // definition and no position. CONSTRAINT_TYPE_POS sorts primary key, unique keys and
        // checks in that order, and within them name and position keep the columns of one key
        // together.
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select KC.name as CONSTRAINT_NAME, KC.type as CONSTRAINT_TYPE,"
                          " case KC.type when 'PK' then 1 when 'UQ' then 2 else 3 end as CONSTRAINT_TYPE_POS,"
                          " IC.key_ordinal as POSITION, C.name as COLUMN_NAME, null as DEFINITION"
                          " from sys.schemas S inner join sys.tables T on T.schema_id = S.schema_id"
                          " inner join sys.key_constraints KC on KC.parent_object_id = T.object_id"
                          " inner join sys.index_columns IC on IC.object_id = T.object_id"
                          " and IC.index_id = KC.unique_index_id"
                          " inner join sys.columns C on C.object_id = T.object_id and C.column_id = IC.column_id")
            + sFilter
            + QLatin1String(" and KC.type in ('PK', 'UQ')"
                            " union all select CC.name, 'CK', 3, null, null, CC.definition"
                            " from sys.schemas S inner join sys.tables T on T.schema_id = S.schema_id"
                            " inner join sys.check_constraints CC on CC.parent_object_id = T.object_id")
            + sFilter + QLatin1String(" order by CONSTRAINT_TYPE_POS, CONSTRAINT_NAME, POSITION"));
        auto list = std::make_unique<TConstraintList>();
        std::shared_ptr<TConstraintInfo> last;
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sCode = Text(*dataSet, "CONSTRAINT_TYPE").trimmed();
            const QString sName = Text(*dataSet, "CONSTRAINT_NAME");
            if (sCode == QLatin1String("CK")) {
                // The definition loses one layer of parentheses, the one SQL Server puts round a
                // check: ([Qty]>(0)) becomes [Qty]>(0). Further layers are kept, unlike in column
                // defaults.
                last = list->AddConstraintInfo(
                    sName, QStringLiteral("CHECK"), sSchema, sTable, StripOuterParentheses(Text(*dataSet, "DEFINITION"), false));
                continue;
            }
            const QString sType = sCode == QLatin1String("PK") ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE");
            // Position 1 starts a constraint and higher positions extend its text, so the rows 1
            // Id and 2 Line give Id,Line. A missing position counts as 1 and starts a constraint
            // of its own. The entry is already in the list and is extended through the shared
            // pointer.
            if (Int(*dataSet, "POSITION", 1) == 1 || !last)
                last = list->AddConstraintInfo(sName, sType, sSchema, sTable, Text(*dataSet, "COLUMN_NAME"));
            else
                last->ConstraintContents += u',' + Text(*dataSet, "COLUMN_NAME");
        }
        return list;
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(
            QStringLiteral("SQL Server: constraints from the driver: ") + QString::fromUtf8(e.what()));
    }
    return TDBVendorOp::CreateConstraintList(Connection, sFullTableName);
}

std::unique_ptr<TTriggerList> TDBVendorOp_SQLServer::CreateTriggerList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    try {
        // The three left joins look up the insert, update and delete events one by one, so a
        // trigger stays one row however many it handles. isnull is needed because joining text to
        // null gives null, which would wipe out the other events. parent_class 1 limits the result
        // to triggers on tables and views, and the trigger takes its schema from that object.
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String(
                "select TBSC.name as TRIGGER_SCHEMA, TR.name as TRIGGER_NAME, TBSC.name as EVENT_OBJECT_SCHEMA,"
                " TB.name as EVENT_OBJECT_TABLE, 'STATEMENT' as ACTION_ORIENTATION,"
                " case when TR.is_instead_of_trigger <> 0 then 'INSTEAD OF' else 'AFTER' end as ACTION_TIMING,"
                " isnull(E1.type_desc, '') + ',' + isnull(E2.type_desc, '') + ',' + isnull(E3.type_desc, '')"
                " as EVENT_MANIPULATION"
                " from sys.triggers TR inner join sys.objects TB on TB.object_id = TR.parent_id"
                " inner join sys.schemas TBSC on TBSC.schema_id = TB.schema_id"
                " left join sys.trigger_events E1 on E1.object_id = TR.object_id and E1.type = 1"
                " left join sys.trigger_events E2 on E2.object_id = TR.object_id and E2.type = 2"
                " left join sys.trigger_events E3 on E3.object_id = TR.object_id and E3.type = 3"
                " where TR.parent_class = 1 and TBSC.name = ")
            + NameLiteral(sSchema) + QLatin1String(" and TB.name = ") + NameLiteral(sTable));
        auto list = std::make_unique<TTriggerList>();
        for (; !dataSet->Eof(); dataSet->Next()) {
            const QString sTriggerSchema = Text(*dataSet, "TRIGGER_SCHEMA");
            const QString sName = Text(*dataSet, "TRIGGER_NAME");
            const QString sEvents = Text(*dataSet, "EVENT_MANIPULATION");
            // The events are found by searching the joined text: a trigger for insert and delete
            // reads INSERT,,DELETE, which sets the first and third flags and leaves the update
            // flag off.
            list->AddTrigger(Connection.SafedFullObjectName(sTriggerSchema, sName), sTriggerSchema, sName,
                Text(*dataSet, "EVENT_OBJECT_SCHEMA"), Text(*dataSet, "EVENT_OBJECT_TABLE"), QString(), QString(),
                sEvents.contains(QLatin1String("INSERT")), sEvents.contains(QLatin1String("UPDATE")),
                sEvents.contains(QLatin1String("DELETE")),
                TriggerTimingOf(Text(*dataSet, "ACTION_ORIENTATION"), Text(*dataSet, "ACTION_TIMING")), true, false,
                QString(), false);
        }
        return list;
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QStringLiteral("SQL Server: triggers: ") + QString::fromUtf8(e.what()));
    }
    return TDBVendorOp::CreateTriggerList(Connection, sFullTableName);
}

// ---- Other objects

std::unique_ptr<TDBObjectList> TDBVendorOp_SQLServer::CreateObjectList(TKqExConnection &Connection, const QString &sSchema)
{
    // Starts from the base class's list and appends to it, so objects found there come first and
    // the sort below applies to the added rows alone.
    std::unique_ptr<TDBObjectList> list = TDBVendorOp::CreateObjectList(Connection, sSchema);
    // Builds one select of the union, limited to the current database and, if a schema is given,
    // to that schema. The catalog and schema columns are passed in because the views name them
    // differently. The select text must not contain a where clause, since one is added here.
    const auto part = [&](const char *sSelect, const char *sCatalog, const char *sSchemaColumn) {
        QString sSql = QLatin1String(sSelect) + QLatin1String(" where ") + QLatin1String(sCatalog)
            + QLatin1String(" = db_name()");
        if (!sSchema.isEmpty())
            sSql += QLatin1String(" and ") + QLatin1String(sSchemaColumn) + QLatin1String(" = ") + NameLiteral(sSchema);
        return sSql;
    };
    // The first part names the three columns for the whole union, so the later parts can leave out
    // the aliases but must keep the order schema, name, type. The closing order by uses those
    // names.
    const QString sSql
        = part("select DOMAIN_SCHEMA as SCHEMA_NAME, DOMAIN_NAME as OBJECT_NAME, 'DOMAIN' as OBJECT_TYPE"
               " from INFORMATION_SCHEMA.DOMAINS",
              "DOMAIN_CATALOG", "DOMAIN_SCHEMA")
        + QLatin1String(" union all ")
        + part("select SPECIFIC_SCHEMA, SPECIFIC_NAME, 'PARAMETER' from INFORMATION_SCHEMA.PARAMETERS",
            "SPECIFIC_CATALOG", "SPECIFIC_SCHEMA")
        + QLatin1String(" union all ")
        + part("select CONSTRAINT_SCHEMA, CONSTRAINT_NAME, 'DOMAIN CONSTRAINT'"
               " from INFORMATION_SCHEMA.DOMAIN_CONSTRAINTS",
            "CONSTRAINT_CATALOG", "CONSTRAINT_SCHEMA")
        + QLatin1String(" union all ")
        + part("select CONSTRAINT_SCHEMA, CONSTRAINT_NAME, CONSTRAINT_TYPE from INFORMATION_SCHEMA.TABLE_CONSTRAINTS",
            "CONSTRAINT_CATALOG", "CONSTRAINT_SCHEMA")
        + QLatin1String(" order by OBJECT_TYPE, SCHEMA_NAME, OBJECT_NAME");
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
    for (; !dataSet->Eof(); dataSet->Next()) {
        const QString sSchemaName = Text(*dataSet, "SCHEMA_NAME");
        const QString sName = Text(*dataSet, "OBJECT_NAME");
        list->AddObjectInfo(Connection.SafedFullObjectName(sSchemaName, sName), sSchemaName, sName,
            Text(*dataSet, "OBJECT_TYPE"), QString());
    }
    return list;
}

std::unique_ptr<TDBObjectList> TDBVendorOp_SQLServer::CreateAdminObjectList(TKqExConnection &Connection)
{
    // As in CreateObjectList, the rows are added to what the base class found. Users and logins
    // belong to no schema, so their plain name serves as the full name as well.
    std::unique_ptr<TDBObjectList> list = TDBVendorOp::CreateAdminObjectList(Connection);
    const QStringList ssQueries = IsNewGeneration(Connection)
        ? QStringList { QStringLiteral("select name as OBJECT_NAME, 'USER' as OBJECT_TYPE"
                                       " from sys.database_principals where is_fixed_role = 0"),
              QStringLiteral("select name as OBJECT_NAME, 'DATABASE ROLE' as OBJECT_TYPE"
                             " from sys.database_principals where is_fixed_role <> 0"),
              QStringLiteral("select name as OBJECT_NAME, type_desc as OBJECT_TYPE from sys.server_principals") }
        : QStringList { QStringLiteral("select name as OBJECT_NAME, 'USER' as OBJECT_TYPE from sysusers"),
              QStringLiteral("select name as OBJECT_NAME, 'LOGIN' as OBJECT_TYPE from syslogins") };
    for (const QString &sSql : ssQueries) {
        // Each query has its own handler, so a catalog the login may not read is logged and the
        // remaining queries still run. Rows added before an error stay in the list.
        try {
            const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
            for (; !dataSet->Eof(); dataSet->Next()) {
                const QString sName = Text(*dataSet, "OBJECT_NAME");
                list->AddObjectInfo(sName, QString(), sName, Text(*dataSet, "OBJECT_TYPE"), QString());
            }
        } catch (const std::exception &e) {
            Connection.Logger().WriteDebug(QStringLiteral("SQL Server: ") + sSql + QLatin1String(" : ")
                + QString::fromUtf8(e.what()));
        }
    }
    return list;
}

// Returns lines of the form name=value: first the columns of the object's catalog row, then, on
// newer servers, its extended properties. An error in the first query reaches the caller, one in
// the second just leaves the properties out.
QStringList TDBVendorOp_SQLServer::CreateExtendPropertyList(
    TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType)
{
    QString sSchema;
    QString sName;
    Connection.SepalateFullObjectName(sFullObjectName, sSchema, sName);
    if (sSchema.isEmpty())
        sSchema = Connection.GetCurrentSchema();
    const bool bNew = IsNewGeneration(Connection);
    const QString sObjectFilter
        = QLatin1String(" where S.name = ") + NameLiteral(sSchema) + QLatin1String(" and O.name = ") + NameLiteral(sName);
    QString sSql;
    if (!bNew) {
        // The schema is compared with the constant dbo and not with a column, so the condition
        // holds for the whole query or for none of it; an object asked for under another schema
        // gives no row.
        sSql = QLatin1String("select * from sysobjects where 'dbo' = ") + NameLiteral(sSchema)
            + QLatin1String(" and name = ") + NameLiteral(sName);
    } else if (sObjectType == QLatin1String("USER") || sObjectType == QLatin1String("LOGIN")) {
        // Users and logins have no schema, so the full name is compared as given and not the part
        // left after splitting.
        sSql = QLatin1String(sObjectType == QLatin1String("USER") ? "select * from sysusers" : "select * from syslogins")
            + QLatin1String(" where name = ") + NameLiteral(sFullObjectName);
    } else {
        // The view decides which columns are shown, since the specific views carry details that
        // sys.all_objects lacks. A type not listed here is still found through sys.all_objects,
        // with the general columns.
        const char *sView = sObjectType == QLatin1String("TABLE") ? "sys.tables"
            : sObjectType == QLatin1String("VIEW")                ? "sys.all_views"
            : sObjectType == QLatin1String("SYNONYM")             ? "sys.synonyms"
            : sObjectType == QLatin1String("PROCEDURE")           ? "sys.procedures"
                                                                  : "sys.all_objects";
        sSql = QLatin1String("select O.* from ") + QLatin1String(sView)
            + QLatin1String(" O inner join sys.schemas S on S.schema_id = O.schema_id") + sObjectFilter;
    }
    QStringList ssLines;
    {
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
        // Loops over the fields of a single row. If the object is not found, the labels are still
        // listed with empty values, as in name=, because the field is not read at the end of the
        // data.
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            const TField *field = dataSet->Fields(i);
            ssLines << field->DisplayLabel() + u'=' + (dataSet->Eof() ? QString() : field->AsString());
        }
    }
    // The extended properties are read from a sys view that the older generation does not have, so
    // the work ends here for it.
    if (!bNew)
        return ssLines;
    try {
        // minor_id 0 selects the properties of the object itself; those of its columns carry the
        // column's number there and are read by ColumnQuery as comments. The filter is the one
        // used above, so this query too needs the aliases S and O.
        const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
            QLatin1String("select ep.name as property_name, ep.value as property_value"
                          " from sys.extended_properties ep inner join sys.objects O on O.object_id = ep.major_id"
                          " inner join sys.schemas S on S.schema_id = O.schema_id")
            + sObjectFilter + QLatin1String(" and ep.minor_id = 0 order by ep.name"));
        for (; !dataSet->Eof(); dataSet->Next())
            ssLines << Text(*dataSet, "property_name") + u'=' + Text(*dataSet, "property_value");
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(
            QStringLiteral("SQL Server: no extended properties: ") + QString::fromUtf8(e.what()));
    }
    return ssLines;
}
