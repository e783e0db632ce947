/*
 * Reads the catalog of SQL Server Compact from the single table __sysObjects, where tables,
 * columns and indexes are rows of different kinds. Each list method fetches the whole table, keeps
 * the rows of its kind and, for columns and indexes, of its owner, and builds its list from them.
 * Fields are taken by position through At, Int and Text. An exception from a query or a short row
 * goes to the caller, as there is no other reading to fall back on.
 */
#include "db/vendor/DBVendorOp_SQLServerCE.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "sql/SqlScanner.h"

namespace {

// Since the select takes all columns as they come, the positions below must match the order in
// which the catalog delivers them.
const QLatin1String kObjects("select * from __sysObjects");

// Positions of the columns of __sysObjects read here.
enum : int
{
    kKind = 0,
    kOwner = 1,
    kName = 2,
    kTypeCode = 13,
    kLength = 14,
    kPrecision = 15,
    kScale = 16,
    kNullable = 18,
};

// Values found at kKind. Rows of other kinds are passed over by the list methods.
enum : int
{
    kTable = 1,
    kIndex = 2,
    kColumn = 4,
    kPrimaryKey = 8,
};

// The column at a position of the current row; a catalog with fewer columns
// than this reading expects is an error, never a read past its end.
const TField &At(const TDataSet &DataSet, int nPos)
{
    // Positions count from 0 but the message counts from 1: with 18 columns, reading kNullable
    // (18) reports column 19 as missing.
    if (nPos >= DataSet.FieldCount())
        throw EVelqError(QStringLiteral("__sysObjects has %1 columns; column %2 is missing")
                             .arg(DataSet.FieldCount())
                             .arg(nPos + 1));
    return *DataSet.Fields(nPos);
}

// Null and text that is not a number both give 0. As a kind, 0 matches none of the values above,
// so such a row is skipped.
int Int(const TDataSet &DataSet, int nPos)
{
    const TField &field = At(DataSet, nPos);
    return field.IsNull() ? 0 : field.AsString().trimmed().toInt();
}

QString Text(const TDataSet &DataSet, int nPos)
{
    const TField &field = At(DataSet, nPos);
    return field.IsNull() ? QString() : field.AsString();
}

// Compares the first five characters without regard to case, so "__sysObjects" and "__SYSobjects"
// both match and a shorter name never does.
bool IsSystemName(const QString &sName)
{
    return AsciiUpperCase(sName.left(5)) == QLatin1String("__SYS");
}

} // namespace

bool TDBVendorOp_SQLServerCE::ValidateDriver(TKqExConnection &Connection)
{
    // The product name is asked for only when the built-in provider has not settled the matter. It
    // must then contain all three words, in any order.
    bool bAccept = Connection.IsInternalConnection() && Connection.InternalDBProviderType() == iptSQLServerCompact;
    if (!bAccept) {
        const QString sName = GetDatabaseProperty(Connection, QStringLiteral("DBMS Name")).toString().toUpper();
        bAccept = sName.contains(QLatin1String("MICROSOFT")) && sName.contains(QLatin1String("SQL SERVER"))
            && sName.contains(QLatin1String("COMPACT"));
    }
    if (bAccept)
        Connection.Logger().Write(QStringLiteral("DB : Microsoft SQL Server Compact Edition"));
    return bAccept;
}

// Every optional feature is off, whatever the id.
bool TDBVendorOp_SQLServerCE::IsSupport(TKqExConnection &, TDBOpFunctionId)
{
    return false;
}

QStringList TDBVendorOp_SQLServerCE::CreateSchemaList(TKqExConnection &)
{
    return {};
}

// The schema and both flags are ignored: entries get an empty schema, and system tables are always
// left out.
std::unique_ptr<TTableList> TDBVendorOp_SQLServerCE::CreateTableList(TKqExConnection &Connection, const QString &, bool, bool)
{
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(kObjects);
    auto list = std::make_unique<TTableList>();
    for (; !dataSet->Eof(); dataSet->Next()) {
        if (Int(*dataSet, kKind) != kTable)
            continue;
        const QString sName = Text(*dataSet, kName);
        if (!IsSystemName(sName))
            list->AddTableInfo(sName, QString(), sName, false, false, false, false, true);
    }
    return list;
}

// The catalog length is in bytes. The n types take two bytes per character, so length 80 gives
// nvarchar(40), while varbinary keeps 80. Codes without a case, such as 2, give "(unknown)" rather
// than an error, so the column still appears in the list.
QString TDBVendorOp_SQLServerCE::TypeText(int nCode, int nLength, int nPrecision, int nScale)
{
    switch (nCode) {
    case 0:
        return QStringLiteral("tinyint");
    case 1:
        return QStringLiteral("smallint");
    case 3:
        return QStringLiteral("integer");
    case 5:
        return QStringLiteral("bigint");
    case 7:
        return QStringLiteral("nchar(%1)").arg(nLength / 2);
    case 8:
        return QStringLiteral("nvarchar(%1)").arg(nLength / 2);
    case 9:
        return QStringLiteral("ntext");
    case 10:
        return QStringLiteral("binary(%1)").arg(nLength);
    case 11:
        return QStringLiteral("varbinary(%1)").arg(nLength);
    case 12:
        return QStringLiteral("image");
    case 13:
        return QStringLiteral("datetime");
    case 14:
        return QStringLiteral("uniqueidentifier");
    case 15:
        return QStringLiteral("bit");
    case 16:
        return QStringLiteral("real");
    case 17:
        return QStringLiteral("float");
    case 18:
        return QStringLiteral("money");
    case 19:
        return QStringLiteral("numeric(%1, %2)").arg(nPrecision).arg(nScale);
    case 20:
        return QStringLiteral("rowversion");
    default:
        return QStringLiteral("(unknown)");
    }
}

std::unique_ptr<TColumnList> TDBVendorOp_SQLServerCE::CreateTableColumnDetailList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    // The catalog names the owner bare: "[Order Details]" is Order Details.
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(kObjects);
    auto list = std::make_unique<TColumnList>();
    for (; !dataSet->Eof(); dataSet->Next()) {
        // The owner is compared exactly, including case, so the table name must be spelled as in
        // the catalog.
        if (Int(*dataSet, kKind) != kColumn || Text(*dataSet, kOwner) != sTable)
            continue;
        // The flag passed on is true only when the catalog plainly says the column is not
        // nullable; a null value here counts as nullable.
        const TField &nullable = At(*dataSet, kNullable);
        list->AddColumnInfo(Text(*dataSet, kName),
            TypeText(Int(*dataSet, kTypeCode), Int(*dataSet, kLength), Int(*dataSet, kPrecision), Int(*dataSet, kScale)),
            ftUnknown, QString(), -1, -1, !nullable.IsNull() && !nullable.AsBoolean(), QString(), false, QString(),
            QString());
    }
    list->SetPrimaryKeys(GetTablePrimaryKey(Connection, sFullTableName));
    return list;
}

// Key columns are not reported and no query is sent; the primary key shows only as a flag on its
// index in CreateIndexList.
QString TDBVendorOp_SQLServerCE::GetTablePrimaryKey(TKqExConnection &, const QString &)
{
    return QString();
}

std::unique_ptr<TIndexList> TDBVendorOp_SQLServerCE::CreateIndexList(
    TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(kObjects);
    auto list = std::make_unique<TIndexList>();
    // The index added last, which a following primary key row may still mark.
    std::shared_ptr<TIndexInfo> last;
    for (; !dataSet->Eof(); dataSet->Next()) {
        if (Text(*dataSet, kOwner) != sTable)
            continue;
        const int nKind = Int(*dataSet, kKind);
        if (nKind != kIndex && nKind != kPrimaryKey)
            continue;
        const QString sName = Text(*dataSet, kName);
        if (IsSystemName(sName))
            continue;
        // A primary key takes two rows of the same name, first the index and then the key: kIndex
        // "PK_A" adds the entry and kPrimaryKey "PK_A" marks it. A key row whose name differs from
        // the last index, or that comes before any index, changes nothing.
        if (nKind == kIndex)
            last = list->AddIndexInfo(sName, QString(), false, false, false);
        else if (last && last->IndexName() == sName)
            last->SetIsPrimaryKey(true);
    }
    return list;
}

// Gives an empty text for every object, without a query.
QString TDBVendorOp_SQLServerCE::GetSource(TKqExConnection &, const QString &, const QString &, const QString &)
{
    return QString();
}
