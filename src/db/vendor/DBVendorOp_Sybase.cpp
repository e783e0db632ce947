/*
 * Recognises a Sybase ASE connection and answers from the connection or the SQL text alone,
 * keeping no state of its own between calls.
 */
#include "db/vendor/DBVendorOp_Sybase.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "sql/SqlScanner.h"

bool TDBVendorOp_Sybase::ValidateDriver(TKqExConnection &Connection)
{
    bool bAccept = GetProvider(Connection) == QLatin1String("ASEOLEDB");
    if (!bAccept) {
        const QString sName = GetDatabaseProperty(Connection, QStringLiteral("DBMS Name")).toString().toUpper();
        // The name is in upper case by now, so the match ignores case. "MICROSOFT SQL SERVER" also
        // contains "SQL SERVER", and only the last test turns it down.
        bAccept = (sName.contains(QLatin1String("SQL SERVER")) || sName.contains(QLatin1String("SQLSERVER")))
            && !sName.contains(QLatin1String("MICROSOFT"));
    }
    if (bAccept)
        Connection.Logger().Write(QStringLiteral("DB : Sybase ASE"));
    return bAccept;
}

bool TDBVendorOp_Sybase::IsSupport(TKqExConnection &, TDBOpFunctionId FunctionId)
{
    return FunctionId == dbfSchema;
}

QString TDBVendorOp_Sybase::GetCurrentSchema(TKqExConnection &Connection)
{
    const QString sDefault = QStringLiteral("dbo");
    const TKqConnectionProvider *provider = Connection.ConnectionProvider();
    // A missing provider, one that is not ODBC, or version 8 and below gets "dbo" without the
    // SCHEMA_NAME query being sent.
    if (!provider || provider->Kind() != cpkOdbc || GetRDBMSMajorVersionNo(Connection) <= 8)
        return sDefault;
    try {
        const std::unique_ptr<TDataSet> result
            = Connection.CreateResultSet_Meta(QStringLiteral("select SCHEMA_NAME() as SchemaName"));
        if (!result->Eof())
            return result->FieldByName(QStringLiteral("SchemaName"))->AsString();
    } catch (const std::exception &e) {
        // A failed query is only logged; like a result without rows, it ends at the default below.
        Connection.Logger().WriteDebug(QLatin1String("Sybase current schema : ") + ExceptionMessage(e));
    }
    return sDefault;
}

bool TDBVendorOp_Sybase::IsRowLimitQuery(const QString &sSql)
{
    // Positions count from 1, so a TOP at the very start gives 1 and still passes.
    return FindTokenPos(sSql, QStringLiteral("TOP"), false, TSqlQuoteRules(false)) > 0;
}
