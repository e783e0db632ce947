// The catalog lists of the ODBC provider, read with the ODBC catalog
// functions. Column numbers are those the ODBC standard fixes for each
// function's result.

#include "core/DataSet.h"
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
#include "db/connection/odbc/KqOdbcConnectionProvider.h"
#include "db/connection/odbc/OdbcSession.h"
#include "db/connection/odbc/OdbcStatement.h"
#include "sql/KqExParameters.h"

#include <optional>

namespace {

using TRow = QList<std::optional<QString>>;

// Column numbers of the catalog results.
namespace TablesCol {
// Positions count from 1, as At expects; only the columns that are read here are named.
constexpr int Schema = 2, Name = 3, Type = 4;
}
namespace PrimaryKeysCol {
constexpr int Column = 4, Name = 6;
}
namespace StatisticsCol {
constexpr int Schema = 2, Table = 3, NonUnique = 4, Index = 6, Column = 9;
}
namespace ProceduresCol {
constexpr int Schema = 2, Name = 3;
}
namespace ProcedureColumnsCol {
constexpr int Name = 4, Type = 5, DataType = 6;
}
namespace ForeignKeysCol {
// The primary-key side is the referenced table, the foreign-key side the table that declares the
// key. KeySeq numbers the columns within one key.
constexpr int PkSchema = 2, PkTable = 3, PkColumn = 4, FkSchema = 6, FkTable = 7, FkColumn = 8, KeySeq = 9, Name = 12;
}

// The value of a column (1-based), or nullopt when NULL or missing.
std::optional<QString> At(const TRow &Row, int nColumn)
{
    // Column 4 reads index 3, so a row with only three values gives nullopt instead of reading
    // past its end. nColumn must be at least 1.
    return nColumn - 1 < Row.size() ? Row.at(nColumn - 1) : std::nullopt;
}

// Makes NULL and an empty text look alike; code that has to tell them apart calls At.
QString TextAt(const TRow &Row, int nColumn)
{
    return At(Row, nColumn).value_or(QString());
}

// An argument of a catalog function: a null pointer where no restriction
// applies.
class TArg
{
public:
    TArg() = default;
    // The flag is set even for an empty string. ODBC treats an empty name differently from a null
    // pointer: the first asks for objects without a schema, the second for objects of any schema.
    explicit TArg(const QString &s)
        : m_s(s)
        , m_bSet(true)
    {
    }
    // The pointer is taken from the member string, so the TArg has to stay alive until the driver
    // call has returned.
    SQLWCHAR *Ptr() const { return m_bSet ? OdbcTextArg(m_s) : nullptr; }
    // SQL_NTS tells the driver to find the end of the text by its terminating null.
    SQLSMALLINT Len() const { return m_bSet ? SQLSMALLINT(SQL_NTS) : SQLSMALLINT(0); }

private:
    QString m_s;
    bool m_bSet = false;
};

// For names where empty means "not given", so that the driver applies no restriction.
TArg ArgUnlessEmpty(const QString &s)
{
    return s.isEmpty() ? TArg() : TArg(s);
}

// Walks the rows of a catalog result.
template<class F> void ForEachRow(TOdbcStatement &Statement, F &&OnRow)
{
    // Rows are read and handed over one at a time, as text. A return inside the callback skips
    // just that row; an exception ends the walk.
    while (Statement.Fetch())
        OnRow(Statement.ReadTextRow());
}

// Accepts the two spellings "1" and "true", ignoring blanks around them. NULL counts as false, so
// callers that negate the result have to test for NULL themselves.
bool IsTrueFlag(const std::optional<QString> &Value)
{
    return Value
        && (Value->trimmed() == QLatin1String("1")
            || Value->trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
}

// For catalog errors that the caller turns into an empty or shorter list; the debug log is then
// the only trace of them.
void LogIgnored(TKqExConnection &Connection, const char *sOperation, const std::exception &e)
{
    if (Connection.Logger().IsStarted())
        Connection.Logger().WriteDebug(Connection.DatabaseName() + QLatin1String(" : ") + QLatin1String(sOperation)
            + QLatin1String(" : ") + ExceptionMessage(e));
}

// One neutral object serves the connections that have no vendor object of their own. Being static,
// it stays valid after the call, so a reference can be returned in both cases.
TDBVendorOp &VendorOf(TKqExConnection &Connection)
{
    static TDBVendorOp neutral;
    return Connection.VendorOp() ? *Connection.VendorOp() : neutral;
}

} // namespace

// Gives a new handle on each call and raises when not connected. Inside the try blocks below that
// error is logged; elsewhere it reaches the caller.
std::unique_ptr<TOdbcStatement> TKqOdbcConnectionProvider::CatalogStatement() const
{
    return std::make_unique<TOdbcStatement>(Session());
}

QStringList TKqOdbcConnectionProvider::DoCreateSchemaList()
{
    QStringList list;
    try {
        const std::unique_ptr<TOdbcStatement> statement = CatalogStatement();
        const QString sAll = QStringLiteral(SQL_ALL_SCHEMAS);
        const QString sEmpty;
        // ODBC lists the schemas when the schema argument is SQL_ALL_SCHEMAS and the catalog and
        // table names are empty strings. Null pointers in their place would ask for tables
        // instead.
        statement->Check(SQLTablesW(statement->Handle(), OdbcTextArg(sEmpty), 0, OdbcTextArg(sAll), SQL_NTS,
                             OdbcTextArg(sEmpty), 0, nullptr, 0),
            "SQLTables");
        ForEachRow(*statement, [&list](const TRow &Row) {
            const QString sSchema = TextAt(Row, TablesCol::Schema);
            // Compares with the last entry only, so equal schemas have to arrive one after
            // another: A, A, B gives A, B.
            if (!sSchema.isEmpty() && (list.isEmpty() || list.last() != sSchema))
                list << sSchema;
        });
    } catch (const std::exception &e) {
        LogIgnored(Connection(), "CreateSchemaList", e);
        // An error halfway through discards the part already read, so the caller gets a complete
        // list or an empty one.
        list.clear();
    }
    return list;
}

std::unique_ptr<TTableList> TKqOdbcConnectionProvider::DoCreateTableList(
    const QString &sSchema, bool bEnumSysTable, bool bEnumView)
{
    std::unique_ptr<TOdbcStatement> statement = CatalogStatement();
    // Captures the statement variable by reference, so after the replacement below the same lambda
    // works on the new handle.
    const auto open = [&statement](const TArg &Schema) {
        statement->Check(
            SQLTablesW(statement->Handle(), nullptr, 0, Schema.Ptr(), Schema.Len(), nullptr, 0, nullptr, 0),
            "SQLTables");
    };
    if (sSchema.isEmpty()) {
        open(TArg());
    } else {
        try {
            // SQLTables reads this argument as a search pattern, so the name goes through
            // SearchPattern instead of being passed as it is.
            open(TArg(Session().SearchPattern(sSchema)));
        } catch (const std::exception &e) {
            // A driver that refuses the restriction lists everything; the rows
            // are filtered below.
            LogIgnored(Connection(), "CreateTableList", e);
            // The second attempt uses a new statement instead of the one whose call failed. An
            // error in this attempt is not caught and reaches the caller.
            statement = CatalogStatement();
            open(TArg());
        }
    }
    auto list = std::make_unique<TTableList>();
    ForEachRow(*statement, [&](const TRow &Row) {
        QString sRowSchema;
        QString sName;
        const std::optional<QString> schema = At(Row, TablesCol::Schema);
        const std::optional<QString> name = At(Row, TablesCol::Name);
        if (!name)
            return;
        // NULL and empty schemas both leave sRowSchema empty, so such rows appear only when no
        // schema was asked for.
        if (schema && !schema->isEmpty())
            sRowSchema = *schema;
        sName = *name;
        const QString sType = TextAt(Row, TablesCol::Type);
        const bool bView = sType == QLatin1String("VIEW") || sType == QLatin1String("SYSTEM VIEW");
        const bool bMaterialized = sType == QLatin1String("MATERIALIZED VIEW");
        const bool bSynonym = sType == QLatin1String("SYNONYM") || sType == QLatin1String("SYSTEM SYNONYM");
        // Independent of the kind of object: "SYSTEM VIEW" is both a view and a system object, so
        // it is listed only when bEnumSysTable and bEnumView are both set.
        const bool bSystem = sType.contains(QLatin1String("SYSTEM"));
        // The schema is compared again, exactly and with case, since the driver may have ignored
        // the restriction or been asked without one.
        if ((!bSystem || bEnumSysTable) && ((!bView && !bMaterialized) || bEnumView)
            && (sSchema.isEmpty() || sSchema == sRowSchema))
            list->AddTableInfo(Connection().SafedFullObjectName(sRowSchema, sName), sRowSchema, sName, bView,
                bMaterialized, bSynonym, bSystem, true);
    });
    return list;
}

std::unique_ptr<TColumnList> TKqOdbcConnectionProvider::DoCreateTableColumnDetailList(const QString &sFullTableName)
{
    // Column details come from the vendor object, not from an ODBC catalog call made here.
    return VendorOf(Connection()).CreateTableColumnList(Connection(), sFullTableName);
}

// Returns the key columns joined by commas, such as "a,b". An empty text can mean either that the
// table has no key or that the driver's call failed, which is then in the log.
QString TKqOdbcConnectionProvider::DoGetTablePrimaryKey(const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Connection().SepalateFullObjectName(sFullTableName, sSchema, sTable);
    QStringList columns;
    QString sName;
    try {
        ReadPrimaryKey(sSchema, sTable, columns, sName);
    } catch (const std::exception &e) {
        LogIgnored(Connection(), "GetTablePrimaryKey", e);
    }
    return columns.join(u',');
}

// Appends to Columns without clearing it, so callers pass an empty list.
void TKqOdbcConnectionProvider::ReadPrimaryKey(
    const QString &sSchema, const QString &sTable, QStringList &Columns, QString &sKeyName) const
{
    const std::unique_ptr<TOdbcStatement> statement = CatalogStatement();
    // SQLPrimaryKeys takes plain names and not patterns, so unlike in the table list they are not
    // sent through SearchPattern.
    const TArg schema = ArgUnlessEmpty(sSchema);
    const TArg table(sTable);
    statement->Check(
        SQLPrimaryKeysW(statement->Handle(), nullptr, 0, schema.Ptr(), schema.Len(), table.Ptr(), table.Len()),
        "SQLPrimaryKeys");
    // The driver returns the rows in key sequence, which gives Columns its order. The rows of one
    // key carry the same name, so it does not matter that the last one is kept; NULL leaves it
    // empty.
    ForEachRow(*statement, [&](const TRow &Row) {
        Columns << TextAt(Row, PrimaryKeysCol::Column);
        sKeyName = TextAt(Row, PrimaryKeysCol::Name);
    });
}

QStringList TKqOdbcConnectionProvider::UniqueConstraintNames(const QString &sSchema, const QString &sTable)
{
    QStringList names;
    try {
        // Products that keep tables in databases rather than schemas (MySQL)
        // name the database as the schema of their information schema.
        QString sOwner = sSchema;
        if (sOwner.isEmpty())
            sOwner = Session().CurrentCatalog();
        // The names travel as parameters, so no name can change the statement.
        TKqExParameters params;
        params.AddParam(QStringLiteral("S"), ftWideString, 0, sOwner, pdInput);
        params.AddParam(QStringLiteral("T"), ftWideString, 0, sTable, pdInput);
        // Goes through the connection as an ordinary query, since ODBC has no catalog function for
        // unique constraints.
        const std::unique_ptr<TDataSet> dataSet = Connection().CreateResultSet_Meta(
            QStringLiteral("select CONSTRAINT_NAME from INFORMATION_SCHEMA.TABLE_CONSTRAINTS"
                           " where TABLE_SCHEMA = :S and TABLE_NAME = :T and CONSTRAINT_TYPE = 'UNIQUE'"),
            &params);
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
            names << dataSet->Fields(0)->AsString();
    } catch (const std::exception &e) {
        // Products without an information schema end up here. The caller then gets its indexes as
        // usual, with none marked as a unique constraint.
        LogIgnored(Connection(), "CreateIndexList", e);
        names.clear();
    }
    return names;
}

std::unique_ptr<TIndexList> TKqOdbcConnectionProvider::DoCreateIndexList(const QString &sFullTableName)
{
    QString sSchema;
    QString sTable;
    Connection().SepalateFullObjectName(sFullTableName, sSchema, sTable);
    // This lookup and the key lookup below finish and release their statements before the index
    // statement is opened. That matters for drivers that allow only one active statement on a
    // connection.
    const QStringList uniqueConstraints = UniqueConstraintNames(sSchema, sTable);

    // ODBC has no primary-key flag on indexes: the key's own name (or, for
    // drivers that give none, its columns) marks the primary index.
    QString sPkName;
    QStringList pkColumns;
    try {
        ReadPrimaryKey(sSchema, sTable, pkColumns, sPkName);
    } catch (const std::exception &e) {
        // Without key information the indexes are still listed. If no column was read, none of
        // them is marked as primary.
        LogIgnored(Connection(), "CreateIndexList", e);
    }

    // Collects the rows of one index. The columns are held twice: Columns in the form AddIndexInfo
    // takes, ssColumns for the comparison with the primary key.
    struct TIndex
    {
        QString sName;
        TNamedList Columns;
        QStringList ssColumns;
        bool bUnique = false;
    };
    std::vector<TIndex> indexes;
    const std::unique_ptr<TOdbcStatement> statement = CatalogStatement();
    const TArg schema = ArgUnlessEmpty(sSchema);
    const TArg table(sTable);
    // SQL_INDEX_ALL asks for unique and other indexes alike. SQL_QUICK lets the driver leave out
    // row counts that are costly to obtain, and these are not used here.
    statement->Check(SQLStatisticsW(statement->Handle(), nullptr, 0, schema.Ptr(), schema.Len(), table.Ptr(),
                         table.Len(), SQL_INDEX_ALL, SQL_QUICK),
        "SQLStatistics");
    ForEachRow(*statement, [&](const TRow &Row) {
        const std::optional<QString> rowSchema = At(Row, StatisticsCol::Schema);
        const std::optional<QString> rowTable = At(Row, StatisticsCol::Table);
        const std::optional<QString> index = At(Row, StatisticsCol::Index);
        const std::optional<QString> column = At(Row, StatisticsCol::Column);
        // A row without a schema matches only when none was asked for. With sSchema "S", a row
        // with NULL or an empty schema is dropped.
        const bool bSchemaMatches
            = rowSchema ? *rowSchema == sSchema || (rowSchema->isEmpty() && sSchema.isEmpty()) : sSchema.isEmpty();
        // The result may also hold a row of statistics for the table itself, which has no index
        // name. Such rows, and index parts without a column name, are skipped.
        if (!bSchemaMatches || !rowTable || *rowTable != sTable || !index || !column)
            return;
        // An index spans one row per column, and its rows have to arrive together. The rows (I1,
        // a), (I1, b), (I2, c) give I1 with a, b and I2 with c.
        if (indexes.empty() || indexes.back().sName != *index) {
            TIndex item;
            item.sName = *index;
            const std::optional<QString> nonUnique = At(Row, StatisticsCol::NonUnique);
            // The driver's flag says "not unique" and is turned round here: "0" makes the index
            // unique, "1" does not. NULL counts as not unique.
            item.bUnique = nonUnique && !IsTrueFlag(nonUnique);
            indexes.push_back(std::move(item));
        }
        indexes.back().Columns.AddObject(*column, nullptr);
        indexes.back().ssColumns << *column;
    });

    auto list = std::make_unique<TIndexList>();
    for (const TIndex &index : indexes) {
        // A named key is matched by name alone. For an unnamed key on a, b a unique index on
        // exactly a, b in that order is marked; one on b, a or a non-unique one is not.
        const bool bPrimary = !pkColumns.isEmpty()
            && (!sPkName.isEmpty() ? index.sName == sPkName : index.bUnique && index.ssColumns == pkColumns);
        list->AddIndexInfo(
            index.sName, index.Columns, bPrimary, index.bUnique, uniqueConstraints.contains(index.sName));
    }
    // Sorted last, because the grouping above depends on the order in which the driver sends the
    // rows.
    list->SortIndexList();
    return list;
}

std::unique_ptr<TProcList> TKqOdbcConnectionProvider::DoCreateProcedureList(const QString &sSchema)
{
    auto list = std::make_unique<TProcList>();
    try {
        const std::unique_ptr<TOdbcStatement> statement = CatalogStatement();
        // The schema argument of SQLProcedures is a search pattern too; without a schema the
        // pointer is null and procedures of any schema come back.
        const TArg schema = sSchema.isEmpty() ? TArg() : TArg(Session().SearchPattern(sSchema));
        statement->Check(
            SQLProceduresW(statement->Handle(), nullptr, 0, schema.Ptr(), schema.Len(), nullptr, 0), "SQLProcedures");
        QString sLastSchema;
        QString sLastName;
        bool bAny = false;
        ForEachRow(*statement, [&](const TRow &Row) {
            const std::optional<QString> rowSchema = At(Row, ProceduresCol::Schema);
            const std::optional<QString> name = At(Row, ProceduresCol::Name);
            if (!name)
                return;
            // NULL is read as empty, so it can be compared with the requested schema and with the
            // previous row.
            const QString sRowSchema = rowSchema.value_or(QString());
            // Overloads and parameter sets of one procedure arrive as
            // consecutive rows; one entry stands for them.
            if (name->isEmpty() || (!sSchema.isEmpty() && sSchema != sRowSchema)
                || (bAny && sRowSchema == sLastSchema && *name == sLastName))
                return;
            list->AddProcInfo(Connection().SafedFullObjectName(sRowSchema, *name), sRowSchema, *name, QString(),
                ptProcedure, true, QString(), QStringLiteral("?"));
            // Updated only for rows that were added, so the next row is compared with the last
            // entry of the list. Rows P, P, Q give the two entries P and Q.
            sLastSchema = sRowSchema;
            sLastName = *name;
            bAny = true;
        });
    } catch (const std::exception &e) {
        // Entries read before the error are kept, unlike in DoCreateSchemaList.
        LogIgnored(Connection(), "CreateProcedureList", e);
    }
    list->Sort();
    return list;
}

// The overload argument is ignored. Driver errors are not caught here, so a failed call can be
// told from a procedure without parameters.
std::unique_ptr<TSPParamList> TKqOdbcConnectionProvider::DoCreateProcedureParameterList(
    const QString &sFullProcedureName, const QString &)
{
    QString sSchema;
    QString sProcedure;
    Connection().SepalateFullObjectName(sFullProcedureName, sSchema, sProcedure);
    const std::unique_ptr<TOdbcStatement> statement = CatalogStatement();
    const TArg schema = sSchema.isEmpty() ? TArg() : TArg(Session().SearchPattern(sSchema));
    // Both names are pattern arguments of SQLProcedureColumns, hence the calls of SearchPattern.
    const TArg procedure(Session().SearchPattern(sProcedure));
    statement->Check(SQLProcedureColumnsW(statement->Handle(), nullptr, 0, schema.Ptr(), schema.Len(), procedure.Ptr(),
                         procedure.Len(), nullptr, 0),
        "SQLProcedureColumns");
    auto list = std::make_unique<TSPParamList>();
    ForEachRow(*statement, [&](const TRow &Row) {
        QString sName = TextAt(Row, ProcedureColumnsCol::Name);
        // A missing or unreadable type number becomes 0, which is SQL_UNKNOWN_TYPE in ODBC.
        const TFieldType nType
            = OdbcSqlTypeToFieldType(SQLSMALLINT(TextAt(Row, ProcedureColumnsCol::DataType).toInt()), false);
        // Stays pdUnknown when the driver reports a kind that the switch does not list.
        TParamDirection direction = pdUnknown;
        switch (TextAt(Row, ProcedureColumnsCol::Type).toInt()) {
        case SQL_PARAM_INPUT:
            direction = pdInput;
            break;
        case SQL_PARAM_INPUT_OUTPUT:
            direction = pdInputOutput;
            break;
        case SQL_PARAM_OUTPUT:
            direction = pdOutput;
            break;
        case SQL_RETURN_VALUE:
            direction = pdReturnValue;
            break;
        case SQL_RESULT_COL:
            // Columns of the procedure's result set are no parameters.
            return;
        default:
            break;
        }
        // An unnamed entry is taken for the return value whatever kind the driver reported, and
        // gets a name so that it can be found in the list.
        if (sName.isEmpty()) {
            sName = QStringLiteral("Result");
            direction = pdReturnValue;
        }
        // The first parameter of a name wins; a later row with the same name is dropped.
        if (list->ParamList().IndexOf(sName) < 0)
            list->AddParamInfo(sName, nType, FieldTypeToTypeName(nType), direction, false);
    });
    return list;
}

std::unique_ptr<TFKList> TKqOdbcConnectionProvider::DoCreateFkList(
    const QString &sPkFullTableName, const QString &sFkFullTableName)
{
    auto list = std::make_unique<TFKList>();
    // ODBC asks for at least one table: without one, every table's keys.
    QList<std::pair<QString, QString>> fkTables;
    QString sPkSchema;
    QString sPkTable;
    try {
        // With neither table given, the call is repeated for each table that has been listed,
        // without system tables and views, each time as the declaring side.
        if (sPkFullTableName.isEmpty() && sFkFullTableName.isEmpty()) {
            const std::unique_ptr<TTableList> tables = DoCreateTableList(QString(), false, false);
            for (qsizetype i = 0; i < tables->Count(); ++i)
                fkTables << std::make_pair(tables->GetTableInfo(i)->SchemaName, tables->GetTableInfo(i)->TableName);
        } else {
            QString sFkSchema;
            QString sFkTable;
            if (!sPkFullTableName.isEmpty())
                Connection().SepalateFullObjectName(sPkFullTableName, sPkSchema, sPkTable);
            if (!sFkFullTableName.isEmpty())
                Connection().SepalateFullObjectName(sFkFullTableName, sFkSchema, sFkTable);
            // One pass is enough here. Either name may be empty: only the referenced table gives
            // the keys that point to it, only the declaring table gives its own keys, and both
            // give the keys between them.
            fkTables << std::make_pair(sFkSchema, sFkTable);
        }
        for (const auto &[sFkSchema, sFkTable] : std::as_const(fkTables)) {
            const std::unique_ptr<TOdbcStatement> statement = CatalogStatement();
            const TArg pkSchema = ArgUnlessEmpty(sPkSchema);
            const TArg pkTable = ArgUnlessEmpty(sPkTable);
            const TArg fkSchema = ArgUnlessEmpty(sFkSchema);
            const TArg fkTable = ArgUnlessEmpty(sFkTable);
            statement->Check(
                SQLForeignKeysW(statement->Handle(), nullptr, 0, pkSchema.Ptr(), pkSchema.Len(), pkTable.Ptr(),
                    pkTable.Len(), nullptr, 0, fkSchema.Ptr(), fkSchema.Len(), fkTable.Ptr(), fkTable.Len()),
                "SQLForeignKeys");
            // Starts empty for each table, so the first row always opens a new key and is not
            // joined to a key of the table before.
            std::shared_ptr<TFKInfo> current;
            ForEachRow(*statement, [&](const TRow &Row) {
                const QString sName = TextAt(Row, ForeignKeysCol::Name);
                const QString sRowFkTable = TextAt(Row, ForeignKeysCol::FkTable);
                // Drivers that leave keys unnamed still restart the key
                // sequence at 1 for each key.
                const bool bNewKey = !current || current->FkName != sName || current->FkTableName != sRowFkTable
                    || TextAt(Row, ForeignKeysCol::KeySeq).trimmed() == QLatin1String("1");
                // A key over two columns arrives as two rows. With (x, a) at sequence 1 and (y, b)
                // at sequence 2, the first adds an entry and the second extends it to PkColumns
                // "x,y" and FkColumns "a,b".
                if (bNewKey) {
                    list->AddFkInfo(sName, TextAt(Row, ForeignKeysCol::PkSchema), TextAt(Row, ForeignKeysCol::PkTable),
                        TextAt(Row, ForeignKeysCol::PkColumn), TextAt(Row, ForeignKeysCol::FkSchema), sRowFkTable,
                        TextAt(Row, ForeignKeysCol::FkColumn), QString(), QString());
                    // Fetches the entry just added at the end of the list, so that the rows that
                    // follow can extend it in place.
                    current = list->GetFkInfo(list->Count() - 1);
                } else {
                    current->PkColumns += u',' + TextAt(Row, ForeignKeysCol::PkColumn);
                    current->FkColumns += u',' + TextAt(Row, ForeignKeysCol::FkColumn);
                }
            });
        }
    } catch (const std::exception &e) {
        // Keys found before the error stay in the list; tables still waiting are not asked.
        LogIgnored(Connection(), "CreateFkList", e);
    }
    return list;
}

// ODBC defines no catalog function for constraints as such, so callers get an empty list, not a
// null pointer.
std::unique_ptr<TConstraintList> TKqOdbcConnectionProvider::DoCreateConstraintList(const QString &)
{
    return std::make_unique<TConstraintList>();
}
