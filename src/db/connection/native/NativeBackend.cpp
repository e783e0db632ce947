#include "db/connection/native/NativeBackend.h"

#include "db/connection/KqDBException.h"
#include "db/connection/odbc/OdbcNativeBackend.h"

#include <algorithm>

ENativeError::ENativeError(const QString &sMessage, std::int32_t nPosition, const QString &sSqlState)
    : EVelqError(sMessage)
    , m_nPosition(nPosition)
    , m_sSqlState(sSqlState)
{
}

std::int64_t TNativeStatement::RunBatch(const std::vector<std::vector<TNativeParamValue>> &Rows, std::size_t &nWritten)
{
    nWritten = 0;
    std::int64_t nRows = 0;
    for (const std::vector<TNativeParamValue> &values : Rows) {
        std::unique_ptr<TNativeCursor> cursor = Run(values);
        nRows += std::max<std::int32_t>(cursor->RowsAffected(), 0);
        cursor->Close();
        ++nWritten;
    }
    return nRows;
}

bool TNativeStatement::SendBatch(const std::vector<std::vector<TNativeParamValue>> &Rows, std::size_t &nWritten)
{
    RunBatch(Rows, nWritten);
    return false;
}

std::int64_t TNativeStatement::FinishBatch(std::size_t &nWritten)
{
    nWritten = 0;
    return 0;
}

void TNativeBackend::SendCopyIn(const QString &, const QString &)
{
    throw ENativeError(QStringLiteral("this connection cannot copy rows in bulk"));
}

namespace {

struct TProviderName
{
    const char *sName;
    TInternalDBProviderType nType;
};

constexpr TProviderName kProviderNames[] = {
    { "Oracle", iptOracle },
    { "DB2", iptDB2 },
    { "SQL Server", iptSQLServer },
    { "PostgreSQL", iptPostgreSQL },
    { "MySQL", iptMySQL },
    { "Interbase", iptInterbase },
    { "SQLite", iptSQLite },
    { "Access", iptAccess },
    { "MongoDB", iptMongoDB },
    { "ODBC", iptODBC },
};

} // namespace

TInternalDBProviderType NativeProviderTypeOf(const QString &sProviderName)
{
    for (const TProviderName &entry : kProviderNames) {
        if (sProviderName.compare(QLatin1String(entry.sName), Qt::CaseInsensitive) == 0)
            return entry.nType;
    }
    return iptUnknown;
}

std::unique_ptr<TNativeBackend> CreateNativeBackend(const QString &sProviderName)
{
    switch (NativeProviderTypeOf(sProviderName)) {
    case iptPostgreSQL:
        return CreatePostgreSQLBackend();
    case iptSQLite:
        return CreateSQLiteBackend();
    case iptMySQL:
        return CreateMySQLBackend();
    case iptInterbase:
        return CreateInterbaseBackend();
    case iptODBC:
        return CreateOdbcBackend();
    case iptUnknown:
        throw TKqDBException(QStringLiteral("no driver for provider '%1'").arg(sProviderName));
    default:
        return CreateUnavailableBackend(NativeProviderTypeOf(sProviderName), sProviderName);
    }
}
