/*
 * Puts the busy reservation in front of a connection's driver work and keeps the registry of
 * provider factories. A guarded public call takes or joins the reservation and then forwards to a
 * virtual Do method, which a concrete provider fills in; when another run holds the connection,
 * the guard throws before the driver is reached. Code that already holds the guard, such as the
 * apply of cached edits, calls the Do methods directly. Creating a result set also records times
 * and errors on the connection.
 */
#include "db/connection/KqConnectionProvider.h"

#include "core/DataSet.h"
#include "core/Logger.h"
#include "core/TickCount.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqExSqlCommand.h"
#include "db/connection/ProcList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/SavePointName.h"
#include "db/connection/TableList.h"
#include "settings/KqOption.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_FactoryMutex;

// The map is built on first use, so a registration made during another file's static
// initialization still finds it ready.
std::map<TKqConnectionProviderKind, TKqConnectionProviderFactory> &Factories()
{
    static std::map<TKqConnectionProviderKind, TKqConnectionProviderFactory> factories;
    return factories;
}

} // namespace

TKqConnectionProviderFactory RegisterConnectionProvider(
    TKqConnectionProviderKind Kind, TKqConnectionProviderFactory Factory)
{
    const std::lock_guard lock(g_FactoryMutex);
    // Indexing creates the entry for a new kind, so a first registration returns a
    // default-constructed factory. The lock spans both lines, because the slot holds a moved-from
    // value in between.
    TKqConnectionProviderFactory previous = std::move(Factories()[Kind]);
    Factories()[Kind] = std::move(Factory);
    return previous;
}

// Gives a copy, so the caller can run the factory after the lock is released.
TKqConnectionProviderFactory ConnectionProviderFactory(TKqConnectionProviderKind Kind)
{
    const std::lock_guard lock(g_FactoryMutex);
    const auto it = Factories().find(Kind);
    return it == Factories().end() ? TKqConnectionProviderFactory() : it->second;
}

int TKqConnectionProvider::StatementTimeout() const
{
    // Read again on each call, so a changed option or a suspension applies the next time the
    // timeout is asked for.
    return m_Connection.StatementTimeoutSuspended() ? 0 : GlobalOption().SqlTimeout;
}

TKqConnectionProvider::TKqConnectionProvider(TKqExConnection &Connection)
    : m_Connection(Connection)
{
}

TKqConnectionProvider::~TKqConnectionProvider() = default;

void TKqConnectionProvider::DoInfoMessage(const TKqInfoMessage &Message, TKqEventStatus &Status) const
{
    // Without a handler the message is dropped and Status stays as the caller set it.
    if (m_OnInfoMessage)
        m_OnInfoMessage(Message, Status);
}

void TKqConnectionProvider::Connect(const QString &sConnectionString)
{
    // The guard lives to the end of the function, so the connection stays reserved during the
    // driver call and is given back even if that call throws. The other guarded methods rely on
    // the same scope.
    const TKqBusyGuard guard(m_Connection.BusyState());
    DoConnect(sConnectionString);
}

void TKqConnectionProvider::Disconnect()
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    DoDisconnect();
}

std::int32_t TKqConnectionProvider::ExecuteSQL(const QString &sSql, TKqExParameters *Params)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoExecuteSQL(sSql, Params);
}

// Sending and finishing each take their own guard. A caller that needs the connection kept for
// itself between the two must hold a reservation and a run scope around both; the same goes for
// SendSQL and FinishSentSQL.
void TKqConnectionProvider::SendCopyIn(const QString &sCopySql, const QString &sData)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    DoSendCopyIn(sCopySql, sData);
}

std::int64_t TKqConnectionProvider::FinishCopyIn()
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoFinishCopyIn();
}

void TKqConnectionProvider::DoSendCopyIn(const QString &, const QString &)
{
    throw EVelqError(QStringLiteral("this connection cannot copy rows in bulk"));
}

void TKqConnectionProvider::SendSQL(const QString &sSql)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    DoSendSQL(sSql);
}

std::int64_t TKqConnectionProvider::FinishSentSQL()
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoFinishSentSQL();
}

void TKqConnectionProvider::DoSendSQL(const QString &)
{
    throw EVelqError(QStringLiteral("this connection cannot send a statement without waiting"));
}

std::unique_ptr<TDataSet> TKqConnectionProvider::CreateResultSet(
    const QString &sSql, TKqExParameters *Params, bool bBidirectional, std::int32_t nMaxRecords, bool bCachedUpdates)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    // Stamped before the run and again on success and on a standard exception, so after a long
    // statement the recorded time is that of its end.
    m_Connection.SetLastExecuteTickCount(GetTickCount());
    std::unique_ptr<TDataSet> dataSet;
    try {
        dataSet = DoCreateResultSet(sSql, Params, bBidirectional, nMaxRecords, bCachedUpdates);
    } catch (const std::exception &e) {
        m_Connection.SetLastExecuteTickCount(GetTickCount());
        // The error is noted together with its statement, and the bare throw then passes on the
        // original exception with its type intact.
        m_Connection.RecordStatementError(sSql, ExceptionMessage(e));
        throw;
    }
    m_Connection.SetLastExecuteTickCount(GetTickCount());
    // Set on the finished data set, so it applies whichever provider created it.
    if (m_Connection.IsReadOnly())
        dataSet->SetReadOnly(true);
    return dataSet;
}

void TKqConnectionProvider::CancelAsyncSql()
{
    // Takes no guard: the run to be cancelled holds the reservation, and from another thread a
    // guard would throw the busy error instead of cancelling.
    m_Connection.CancelAsyncSQLCommand();
}

void TKqConnectionProvider::BeginTrans()
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    DoBeginTrans();
}

void TKqConnectionProvider::BeginReadOnlyTrans()
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    DoBeginReadOnlyTrans();
}

void TKqConnectionProvider::DoBeginReadOnlyTrans()
{
    // Raises instead of opening an ordinary transaction, in which the caller's statements could
    // still write.
    throw EVelqError(QStringLiteral("read-only transactions are not available on this connection"));
}

void TKqConnectionProvider::CommitTrans()
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    DoCommitTrans();
}

void TKqConnectionProvider::RollbackTrans()
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    DoRollbackTrans();
}

QString TKqConnectionProvider::GetUserId()
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoGetUserId();
}

std::unique_ptr<TKqExSqlCommand> TKqConnectionProvider::CreateSqlCommand()
{
    // No guard is taken here, so a busy connection does not refuse the call at this point.
    return DoCreateSqlCommand();
}

std::unique_ptr<TKqStoredProc> TKqConnectionProvider::SetupStoredProc(
    const QString &sStoredProcName, const TSPParamList &ParamList)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoSetupStoredProc(sStoredProcName, ParamList);
}

TDataSet *TKqConnectionProvider::ExecStoredProc(TKqStoredProc &StoredProc, bool bIsQuery)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoExecStoredProc(StoredProc, bIsQuery);
}

// Ownership moves in with the argument: the caller's pointer is empty afterwards, even when the
// guard throws.
void TKqConnectionProvider::FreeProc(std::unique_ptr<TKqStoredProc> StoredProc)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    DoFreeProc(std::move(StoredProc));
}

QStringList TKqConnectionProvider::CreateSchemaList()
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoCreateSchemaList();
}

std::unique_ptr<TTableList> TKqConnectionProvider::CreateTableList(
    const QString &sSchema, bool bEnumSysTable, bool bEnumView)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoCreateTableList(sSchema, bEnumSysTable, bEnumView);
}

std::unique_ptr<TColumnList> TKqConnectionProvider::CreateTableColumnDetailList(const QString &sFullTableName)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoCreateTableColumnDetailList(sFullTableName);
}

QString TKqConnectionProvider::GetTablePrimaryKey(const QString &sFullTableName)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoGetTablePrimaryKey(sFullTableName);
}

std::unique_ptr<TIndexList> TKqConnectionProvider::CreateIndexList(const QString &sFullTableName)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoCreateIndexList(sFullTableName);
}

std::unique_ptr<TProcList> TKqConnectionProvider::CreateProcedureList(const QString &sSchema)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoCreateProcedureList(sSchema);
}

std::unique_ptr<TSPParamList> TKqConnectionProvider::CreateProcedureParameterList(
    const QString &sFullProcedureName, const QString &sOverloadId)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoCreateProcedureParameterList(sFullProcedureName, sOverloadId);
}

std::unique_ptr<TFKList> TKqConnectionProvider::CreateFkList(
    const QString &sPkFullTableName, const QString &sFkFullTableName)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoCreateFkList(sPkFullTableName, sFkFullTableName);
}

std::unique_ptr<TConstraintList> TKqConnectionProvider::CreateConstraintList(const QString &sFullTableName)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoCreateConstraintList(sFullTableName);
}

QVariant TKqConnectionProvider::GetDatabaseProperty(const QString &sPropertyName)
{
    // Answered before the guard and the driver, in any letter case, so the password is not read
    // out by this route.
    if (sPropertyName.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
        return QString();
    // The guard sits inside the try, so a standard exception from it or from the driver ends as
    // empty text. The caller cannot tell that from a property that is really empty.
    try {
        const TKqBusyGuard guard(m_Connection.BusyState());
        return DoGetDatabaseProperty(sPropertyName);
    } catch (const std::exception &) {
        return QString();
    }
}

QString TKqConnectionProvider::GetRDBMSName()
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoGetRDBMSName();
}

QString TKqConnectionProvider::GetRDBMSVersion()
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    return DoGetRDBMSVersion();
}

TConnectionPropertyList TKqConnectionProvider::ConnectionProperties()
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    // Filtering here, not in the providers, covers the list of any override of
    // DoConnectionProperties.
    return WithoutSecrets(DoConnectionProperties());
}

TConnectionPropertyList TKqConnectionProvider::DoConnectionProperties()
{
    throw EVelqError(QStringLiteral("Not implement."));
}

void TKqConnectionProvider::ApplyUpdate(TDataSet &DataSet)
{
    const TKqBusyGuard guard(m_Connection.BusyState());
    if (!DataSet.UpdatesPending())
        return;
    // The cached edits of a data set go in as one unit: in a transaction of
    // their own when none is open, behind a savepoint inside the user's one
    // where the product has savepoints. A failure then undoes them all and
    // every edit stays pending for the next try. Without a savepoint the rows
    // written before the failure stay in the user's transaction and count as
    // applied, so a second apply does not write them again.
    const bool bOwnTransaction = !DoInTransaction();
    // Stays empty unless a savepoint is set; the undo and the release below test it to know
    // whether there is one.
    QString sSavePoint;
    // Opening the transaction or savepoint stays outside the try: if it fails, no edit has been
    // written and there is nothing to undo.
    if (bOwnTransaction)
        DoBeginTrans();
    else if (SupportsSavePoints()) {
        sSavePoint = NewSavePointName();
        DoExecuteSQL(QStringLiteral("SAVEPOINT ") + sSavePoint, nullptr);
    }
    // Has three outcomes: roll back the own transaction, roll back to the savepoint, or leave the
    // rows alone. If the third of three edits fails, the first two cases make all three pending
    // again, while the last keeps the first two as applied.
    const auto undo = [&]() {
        try {
            if (bOwnTransaction)
                DoRollbackTrans();
            else if (!sSavePoint.isEmpty())
                DoExecuteSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sSavePoint, nullptr);
            else
                return;
            // Reached only after a rollback that succeeded; if it throws, the edits are not marked
            // pending again, since their rows may still be in the database.
            DataSet.RestoreUnapplied();
        } catch (const std::exception &e) {
            // The rows written stay written: they keep counting as applied.
            // The apply's own error is the one the user must see.
            GlobalLogger().WriteError(QStringLiteral("Rollback of applied updates : ") + ExceptionMessage(e));
        }
    };
    try {
        DoApplyUpdate(DataSet);
        // Inside the try, so a failed commit is undone like a failed write.
        if (bOwnTransaction)
            DoCommitTrans();
    } catch (...) {
        undo();
        // Must follow the undo, which first turns rolled-back edits into pending ones; this then
        // settles only the rows that still count as applied.
        DataSet.CommitUpdates();
        throw;
    }
    if (!sSavePoint.isEmpty()) {
        // The edits are already written here, so a failed release is only logged; raising it would
        // report a failed apply for rows that stand.
        try {
            DoExecuteSQL(QStringLiteral("RELEASE SAVEPOINT ") + sSavePoint, nullptr);
        } catch (const std::exception &e) {
            GlobalLogger().WriteError(QStringLiteral("Release of savepoint : ") + ExceptionMessage(e));
        }
    }
    DataSet.CommitUpdates();
}
