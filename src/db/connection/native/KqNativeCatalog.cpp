/*
 * Turns the rows of a driver's metadata listings into the table, column, index and procedure lists
 * of the connection layer. Each listing is requested by collection name with NAME=value
 * restrictions, walked forward once and copied field by field. Some answers chain listings: a
 * primary key is found among the constraints and then resolved to its columns, and each index row
 * asks for its columns in turn. The results are not cached, so asking again reads the listings
 * again. Schema and procedure listings absorb failures, while the other listings let exceptions
 * reach the caller.
 */
#include "db/connection/native/KqNativeCatalog.h"

#include "core/Logger.h"
#include "db/connection/ColumnList.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/FKList.h"
#include "db/connection/FieldTypeNames.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/TableList.h"
#include "db/connection/native/NativeMetaData.h"

namespace {

// The value goes in unquoted and unchanged. A listing that needs quoted names must be given them
// already quoted, as CreateProcedureParameterList does.
QString Restriction(const char *sName, const QString &sValue)
{
    return QLatin1String(sName) + u'=' + sValue;
}

// How the listings write true.
bool IsTruthText(const QString &sValue)
{
    // Upper case first, so "yes" and "Yes" both match. Empty text and any spelling not listed here
    // count as false.
    const QString s = sValue.toUpper();
    return s == QLatin1String("1") || s == QLatin1String("TRUE") || s == QLatin1String("YES") || s == QLatin1String("T")
        || s == QLatin1String("Y");
}

// A precision or scale of "0" counts as not given, just like an empty one, and so stays out of the
// type text.
bool HasNumber(const QString &sValue)
{
    return !sValue.isEmpty() && sValue != QLatin1String("0");
}

// The type text of a "columns" row: the type name with the length of
// character types and the precision and scale of exact numbers.
QString ColumnTypeText(const TNativeMetaData &Row)
{
    // "number" with precision "10" and scale "2" becomes "NUMBER(10, 2)", with scale "0" it
    // becomes "NUMBER(10)", and without a precision it stays "NUMBER".
    const QString sType = Row.Value(QStringLiteral("DATA_TYPE")).toUpper();
    // Only these two type names get a length; types not matched here or below end as the bare
    // upper-case name.
    if (sType == QLatin1String("VARCHAR") || sType == QLatin1String("VARCHAR2"))
        return sType + u'(' + Row.Value(QStringLiteral("DATA_LENGTH")) + u')';
    if (sType == QLatin1String("NUMBER") || sType == QLatin1String("NUMERIC") || sType == QLatin1String("DECIMAL")) {
        const QString sPrecision = Row.Value(QStringLiteral("DATA_PRECISION"));
        const QString sScale = Row.Value(QStringLiteral("DATA_SCALE"));
        if (HasNumber(sPrecision))
            return sType + u'(' + sPrecision + (HasNumber(sScale) ? QLatin1String(", ") + sScale : QString()) + u')';
    }
    return sType;
}

// The whole text has to match apart from case, so a new spelling used by a driver must be added to
// one of these lists or its parameters come out as pdUnknown.
TParamDirection DirectionOfText(const QString &sText)
{
    const auto is = [&sText](std::initializer_list<const char *> Names) {
        for (const char *sName : Names) {
            if (sText.compare(QLatin1String(sName), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    if (is({ "IN", "INPUT" }))
        return pdInput;
    if (is({ "OUT", "OUTPUT" }))
        return pdOutput;
    // MySQL and MariaDB write "INOUT", as SQL does.
    if (is({ "IN/OUT", "INOUT", "INPUT/OUTPUT", "IN,OUT", "INPUT,OUTPUT" }))
        return pdInputOutput;
    if (is({ "RESULT", "RETURN" }))
        return pdReturnValue;
    // Empty text ends here as well, which is what DirectionOfParameterType answers for a kind it
    // cannot map.
    return pdUnknown;
}

// The direction text of a listing that numbers the parameter kinds instead.
QString DirectionOfParameterType(const QString &sType)
{
    // The position is the kind number, so "2" gives "OUT". The texts are spellings DirectionOfText
    // knows, which lets both sorts of listing share that one mapping.
    static const char *const kTexts[] = { "RESULT", "IN", "OUT", "IN/OUT" };
    bool bOk = false;
    const int n = sType.toInt(&bOk);
    // Text that is no number and numbers outside 0 to 3 give an empty string, so the table is
    // never read out of bounds.
    return bOk && n >= 0 && n < 4 ? QLatin1String(kTexts[n]) : QString();
}

} // namespace

// Takes over the metadata source but keeps only a reference to the connection, which must
// therefore outlive the catalog.
TKqNativeCatalog::TKqNativeCatalog(
    TKqExConnection &Connection, std::unique_ptr<INativeMetaDataSource> Source, TInternalDBProviderType ProviderType)
    : m_Connection(Connection)
    , m_Source(std::move(Source))
    , m_ProviderType(ProviderType)
{
}

// Defined here and not in the header, where INativeMetaDataSource is only declared: the unique_ptr
// needs the complete type to delete it.
TKqNativeCatalog::~TKqNativeCatalog() = default;

TNamedList TKqNativeCatalog::GetIndexColumns_Uni(
    const QString &sSchemaName, const QString &sTableName, const QString &sIndexSchemaName, const QString &sIndexName)
{
    TNativeMetaData rows = m_Source->CreateMetaData(QStringLiteral("indexcolumns"),
        { Restriction("TABLE_SCHEMA", sSchemaName), Restriction("TABLE_NAME", sTableName),
            Restriction("INDEX_SCHEMA", sIndexSchemaName), Restriction("INDEX_NAME", sIndexName) });
    // Asked once for the whole listing. Without a DESCENDING column, no index column is marked as
    // descending.
    const bool bOrder = rows.HasColumn(QStringLiteral("DESCENDING"));
    TNamedList columns;
    for (; !rows.Eof(); rows.Next()) {
        // Checked again although the name is also a restriction, so rows of another index cannot
        // slip into this one's columns. The comparison is case-sensitive.
        if (rows.Value(QStringLiteral("INDEX_NAME")) != sIndexName)
            continue;
        columns.AddObject(rows.Value(QStringLiteral("COLUMN_NAME")),
            TIndexColumnProperties::Ordered(bOrder && IsTruthText(rows.Value(QStringLiteral("DESCENDING")))));
    }
    return columns;
}

QString TKqNativeCatalog::GetConstraintColumns_Uni(
    const QString &sSchemaName, const QString &sTableName, const QString &, const QString &sConstraintName)
{
    TNativeMetaData rows = m_Source->CreateMetaData(QStringLiteral("constraintcolumns"),
        { Restriction("TABLE_SCHEMA", sSchemaName), Restriction("TABLE_NAME", sTableName),
            Restriction("CONSTRAINT_NAME", sConstraintName) });
    QStringList columns;
    for (; !rows.Eof(); rows.Next()) {
        // The same second check as for indexes: a row of another constraint would otherwise add a
        // foreign column to the key.
        if (rows.Value(QStringLiteral("CONSTRAINT_NAME")) == sConstraintName)
            columns << rows.Value(QStringLiteral("COLUMN_NAME"));
    }
    // Columns ID and LINE come back as "ID,LINE". Without a matching row the text is empty, which
    // GetTablePrimaryKey takes as no key found.
    return columns.join(u',');
}

QStringList TKqNativeCatalog::CreateSchemaList()
{
    QStringList schemas;
    try {
        // No restrictions, so this walks the tables of all schemas and collects their distinct
        // names in order of first appearance.
        TNativeMetaData rows = m_Source->CreateMetaData(QStringLiteral("tables"), {});
        for (; !rows.Eof(); rows.Next()) {
            const QString sSchema = rows.Value(QStringLiteral("TABLE_SCHEMA"));
            if (sSchema.isEmpty())
                break;
            if (!schemas.contains(sSchema))
                schemas << sSchema;
        }
        // The current schema may hold no tables and so be absent from the listing; it is then
        // appended at the end. Without vendor operations this step is left out.
        if (TDBVendorOp *vendorOp = m_Connection.VendorOp()) {
            const QString sCurrent = vendorOp->GetCurrentSchema(m_Connection);
            if (!sCurrent.isEmpty() && !schemas.contains(sCurrent))
                schemas << sCurrent;
        }
    } catch (const std::exception &e) {
        // A product without schemas may fail to list them at all.
        m_Connection.Logger().WriteDebug(
            m_Connection.DatabaseName() + QLatin1String(" : Schema list : ") + ExceptionMessage(e));
        // Drops what was collected before the failure, so the caller gets a complete list or none.
        // CreateProcedureList does the opposite.
        schemas.clear();
    }
    return schemas;
}

std::unique_ptr<TTableList> TKqNativeCatalog::CreateTableList(
    const QString &sSchema, bool bEnumSysTable, bool bEnumView)
{
    // Views are left out by the restriction itself, not in the loop: without bEnumView the source
    // is asked for "TABLE,SYNONYM" only.
    TNativeMetaData rows = m_Source->CreateMetaData(QStringLiteral("tables"),
        { Restriction("TABLE_SCHEMA", sSchema),
            Restriction(
                "TABLE_TYPE", bEnumView ? QStringLiteral("TABLE,VIEW,SYNONYM") : QStringLiteral("TABLE,SYNONYM")) });
    auto list = std::make_unique<TTableList>();
    for (; !rows.Eof(); rows.Next()) {
        const QString sRowSchema = rows.Value(QStringLiteral("TABLE_SCHEMA"));
        const QString sName = rows.Value(QStringLiteral("TABLE_NAME"));
        const QString sType = rows.Value(QStringLiteral("TABLE_TYPE")).toUpper();
        // Only the schema name decides what a system table is, in any case of letters; such rows
        // are skipped unless the caller asked for them.
        const bool bSystem = sRowSchema.compare(QLatin1String("SYSTEM"), Qt::CaseInsensitive) == 0;
        if (bSystem && !bEnumSysTable)
            continue;
        // At most one of the three type flags is true for a row, and a plain table sets none of
        // them.
        list->AddTableInfo(m_Connection.SafedFullObjectName(sRowSchema, sName), sRowSchema, sName,
            sType == QLatin1String("VIEW"), sType == QLatin1String("MATERIALIZED VIEW"),
            sType == QLatin1String("SYNONYM"), bSystem, true);
    }
    return list;
}

std::unique_ptr<TColumnList> TKqNativeCatalog::CreateTableColumnDetailList(const QString &sFullTableName)
{
    // Starts from the connection's own column list and only refines it: columns are neither added
    // nor removed here, and a column without a row in the listing keeps its type and nullability.
    std::unique_ptr<TColumnList> list = m_Connection.CreateTableColumnList(sFullTableName);
    QString sSchema;
    QString sTable;
    m_Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    TNativeMetaData rows = m_Source->CreateMetaData(
        QStringLiteral("columns"), { Restriction("TABLE_SCHEMA", sSchema), Restriction("TABLE_NAME", sTable) });
    // The position of a name in this copy is used as the column index below, so it must be taken
    // from the same list and not be reordered.
    const QStringList names = list->ColumnList().Keys();
    for (; !rows.Eof(); rows.Next()) {
        const qsizetype nIdx = names.indexOf(rows.Value(QStringLiteral("COLUMN_NAME")));
        if (nIdx < 0)
            continue;
        const std::shared_ptr<TColumnInfo> column = list->GetColumnInfo(nIdx);
        column->SetDataType(ColumnTypeText(rows));
        // Any NULLABLE text that IsTruthText does not know, an empty one included, marks the
        // column as not null.
        column->SetIsNotNull(!IsTruthText(rows.Value(QStringLiteral("NULLABLE"))));
    }
    list->SetPrimaryKeys(GetTablePrimaryKey(sFullTableName));
    return list;
}

QString TKqNativeCatalog::GetTablePrimaryKey(const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    m_Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    TNativeMetaData rows = m_Source->CreateMetaData(
        QStringLiteral("constraints"), { Restriction("TABLE_SCHEMA", sSchema), Restriction("TABLE_NAME", sTable) });
    QString sPrimaryKey;
    for (; !rows.Eof(); rows.Next()) {
        // Two steps: find the name of the PRIMARY KEY constraint here, then let
        // GetConstraintColumns_Uni list its columns.
        if (rows.Value(QStringLiteral("CONSTRAINT_TYPE")) != QLatin1String("PRIMARY KEY"))
            continue;
        const QString sName = rows.Value(QStringLiteral("CONSTRAINT_NAME"));
        if (!sName.isEmpty())
            sPrimaryKey = GetConstraintColumns_Uni(sSchema, sTable, sSchema, sName);
        // The first PRIMARY KEY row settles it, since a table has at most one. If it has no name,
        // the key stays empty and SQLite can still use its automatic index below.
        break;
    }
    // SQLite names the key of a table only through its automatic index.
    if (sPrimaryKey.isEmpty() && IsSQLite())
        sPrimaryKey = GetConstraintColumns_Uni(sSchema, sTable, QString(), QStringLiteral("autoindex0"));
    return sPrimaryKey;
}

std::unique_ptr<TIndexList> TKqNativeCatalog::CreateIndexList(const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    m_Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    TNativeMetaData rows = m_Source->CreateMetaData(
        QStringLiteral("indexes"), { Restriction("TABLE_SCHEMA", sSchema), Restriction("TABLE_NAME", sTable) });
    auto list = std::make_unique<TIndexList>();
    for (; !rows.Eof(); rows.Next()) {
        const QString sIndexSchema = rows.Value(QStringLiteral("INDEX_SCHEMA"));
        const QString sIndexName = rows.Value(QStringLiteral("INDEX_NAME"));
        // The flag is set for SQLite's automatic index only; with other products an index that
        // backs the key is still listed with false.
        const bool bPrimaryKey = IsSQLite() && sIndexName.toLower() == QLatin1String("autoindex0");
        // Runs one more listing per index for its columns, so a table with ten indexes costs
        // eleven listings.
        list->AddIndexInfo(sIndexName, GetIndexColumns_Uni(sSchema, sTable, sIndexSchema, sIndexName), bPrimaryKey,
            IsTruthText(rows.Value(QStringLiteral("UNIQUE"))), false);
    }
    list->SortIndexList();
    return list;
}

std::unique_ptr<TProcList> TKqNativeCatalog::CreateProcedureList(const QString &sSchema)
{
    // Created outside the try block so that the rows added before a failure survive it.
    auto list = std::make_unique<TProcList>();
    try {
        TNativeMetaData rows
            = m_Source->CreateMetaData(QStringLiteral("procedures"), { Restriction("PROCEDURE_SCHEMA", sSchema) });
        const bool bHasStatus = rows.HasColumn(QStringLiteral("STATUS"));
        for (; !rows.Eof(); rows.Next()) {
            const QString sRowSchema = rows.Value(QStringLiteral("PROCEDURE_SCHEMA"));
            const QString sName = rows.Value(QStringLiteral("PROCEDURE_NAME"));
            // A listing without STATUS makes every procedure valid; with it, only the exact text
            // "INVALID" marks one as not valid.
            const bool bValid = !bHasStatus || rows.Value(QStringLiteral("STATUS")) != QLatin1String("INVALID");
            list->AddProcInfo(m_Connection.SafedFullObjectName(sRowSchema, sName), sRowSchema, sName, QString(),
                ptProcedure, bValid, QString(), QStringLiteral("?"));
        }
    } catch (const std::exception &e) {
        // The procedures read so far are still worth showing.
        m_Connection.Logger().WriteDebug(
            m_Connection.DatabaseName() + QLatin1String(" : Procedure list : ") + ExceptionMessage(e));
    }
    // Outside the try block, so a list cut short by a failure is sorted too.
    list->Sort();
    return list;
}

std::unique_ptr<TSPParamList> TKqNativeCatalog::CreateProcedureParameterList(
    const QString &sFullProcedureName, const QString &)
{
    QString sSchema;
    QString sName;
    m_Connection.SepalateFullObjectName(sFullProcedureName, sSchema, sName);
    // Wraps a name in double quotes and doubles those inside it, so my"proc turns into "my""proc"
    // and still reads as one identifier.
    const auto quoted = [](const QString &s) {
        return u'"' + QString(s).replace(u'"', QLatin1String("\"\"")) + u'"';
    };
    TNativeMetaData rows = m_Source->CreateMetaData(QStringLiteral("procedureparameters"),
        { Restriction("PROCEDURE_SCHEMA", quoted(sSchema)), Restriction("PROCEDURE_NAME", quoted(sName)) });
    // Stands in when the connection has no vendor operations, so type names can still be looked
    // up. It is one object shared by all calls and used only through a const reference.
    static TDBVendorOp s_NeutralVendorOp;
    const TDBVendorOp &vendorOp = m_Connection.VendorOp() ? *m_Connection.VendorOp() : s_NeutralVendorOp;
    const bool bHasDirection = rows.HasColumn(QStringLiteral("DIRECTION"));
    auto list = std::make_unique<TSPParamList>();
    for (; !rows.Eof(); rows.Next()) {
        QString sParamName = rows.Value(QStringLiteral("PARAMETER_NAME"));
        // Must happen before the name is compared below: "@RETURN_VALUE" is recognised only once
        // it has become "RETURN_VALUE".
        if (sParamName.startsWith(u'@'))
            sParamName.remove(0, 1);
        const QString sDirection = bHasDirection
            ? rows.Value(QStringLiteral("DIRECTION"))
            : DirectionOfParameterType(rows.Value(QStringLiteral("PARAMETER_TYPE")));
        TParamDirection direction = DirectionOfText(sDirection);
        // The name outranks the listed direction, so a return value that the listing reports as an
        // output still becomes pdReturnValue.
        if (sParamName.compare(QLatin1String("RETURN_VALUE"), Qt::CaseInsensitive) == 0)
            direction = pdReturnValue;
        // A parameter without a name is taken as the function's result and gets a name, so that
        // the list has something to show for it.
        if (sParamName.isEmpty()) {
            sParamName = QStringLiteral("Result");
            direction = pdReturnValue;
        }
        const QString sTypeName = rows.Value(QStringLiteral("DATA_TYPE"));
        // A type that begins with a digit is a numeric OLE DB type code; anything else, empty text
        // included, is a name for the vendor operations to translate. The emptiness test has to
        // come first because at(0) needs a character.
        const TFieldType fieldType = !sTypeName.isEmpty() && sTypeName.at(0).isDigit()
            ? OleDbTypeToFieldType(sTypeName.toInt())
            : vendorOp.FieldTypeNameToFieldType(sTypeName);
        list->AddParamInfo(sParamName, fieldType, sTypeName, direction, false);
    }
    return list;
}

std::unique_ptr<TFKList> TKqNativeCatalog::CreateFkList()
{
    return std::make_unique<TFKList>();
}

std::unique_ptr<TConstraintList> TKqNativeCatalog::CreateConstraintList()
{
    return std::make_unique<TConstraintList>();
}
