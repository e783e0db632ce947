/*
 * Supplies the shared fallback behaviour of the native database backends and the factory that
 * picks a backend by provider name. The batch fallback expands a TNativeBatchRows into plain
 * parameter rows and runs the statement once per row, finishing all work inside SendBatch so that
 * FinishBatch has nothing left to do. Bulk copy and sending without waiting have no such
 * substitute and raise ENativeError.
 */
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
        // A negative count adds nothing instead of lowering the total: counts of 1, -1 and 2 sum
        // to 3.
        nRows += std::max<std::int32_t>(cursor->RowsAffected(), 0);
        cursor->Close();
        // Counted only after the row has run and its cursor is closed, so if a row throws,
        // nWritten tells the caller how many rows before it completed.
        ++nWritten;
    }
    return nRows;
}

// Runs the whole batch before returning false; the affected-row total is dropped, and only
// nWritten reaches the caller.
bool TNativeStatement::SendBatch(const TNativeBatchRows &Rows, std::size_t &nWritten)
{
    RunBatch(Rows.Values(), nWritten);
    return false;
}

// Index[k] names the cell that feeds marker k. A row too short to hold that cell falls back to the
// marker's own value: with two cells and an index of 2, Markers[k].Value is returned. Bytes must
// follow the same rule, or a parameter would mix two sources.
const QVariant &TNativeBatchRows::Value(std::size_t nRow, std::size_t k) const
{
    const auto nIdx = static_cast<std::size_t>(Index[k]);
    const std::vector<TKqExParamCell> &cells = Rows[nRow];
    return nIdx < cells.size() ? cells[nIdx].Value : Markers[k].Value;
}

const QByteArray &TNativeBatchRows::Bytes(std::size_t nRow, std::size_t k) const
{
    const auto nIdx = static_cast<std::size_t>(Index[k]);
    const std::vector<TKqExParamCell> &cells = Rows[nRow];
    return nIdx < cells.size() ? cells[nIdx].Bytes : Markers[k].Bytes;
}

// Builds one parameter per marker, in marker order, so a cell used by several markers is copied
// for each of them.
std::vector<std::vector<TNativeParamValue>> TNativeBatchRows::Values() const
{
    std::vector<std::vector<TNativeParamValue>> rows;
    rows.reserve(Rows.size());
    for (std::size_t nRow = 0; nRow < Rows.size(); ++nRow) {
        std::vector<TNativeParamValue> &row = rows.emplace_back();
        row.reserve(Markers.size());
        for (std::size_t k = 0; k < Markers.size(); ++k)
            row.push_back({ Markers[k].nType, Value(nRow, k), Bytes(nRow, k), Markers[k].bOutput });
    }
    return rows;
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

void TNativeBackend::SendDirect(const QString &)
{
    throw ENativeError(QStringLiteral("this connection cannot send a statement without waiting"));
}

namespace {

struct TProviderName
{
    const char *sName;
    TInternalDBProviderType nType;
};

// Also lists providers that have no backend of their own below, so their names are recognised and
// not treated as unknown.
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

// Case is ignored but the rest must match exactly: "mysql" is found, " MySQL" with a leading space
// gives iptUnknown.
TInternalDBProviderType NativeProviderTypeOf(const QString &sProviderName)
{
    for (const TProviderName &entry : kProviderNames) {
        if (sProviderName.compare(QLatin1String(entry.sName), Qt::CaseInsensitive) == 0)
            return entry.nType;
    }
    return iptUnknown;
}

// An unrecognised name throws at once, while a known provider without a case here, such as Oracle,
// goes to CreateUnavailableBackend.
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
