#pragma once

#include "db/connection/ConnectionProperties.h"
#include "db/connection/InternalDBProviderType.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

class TDataSet;
class TKqExConnection;
class TKqExParameters;
class TKqExSqlCommand;
class TSPParamList;
class TTableList;
class TColumnList;
class TIndexList;
class TProcList;
class TFKList;
class TConstraintList;

// The two ways to a database: the native providers (one per product family,
// chosen by the definition's ProviderName) and the ODBC provider, which serves
// every ODBC and OLE DB style definition.
enum TKqConnectionProviderKind
{
    cpkInternal,
    cpkOdbc,
};

// A stored procedure prepared by a provider: opaque to everyone else.
class TKqStoredProc
{
public:
    virtual ~TKqStoredProc() = default;
};

// An informational message of the driver (a notice, a warning that does not
// fail the statement).
class TKqInfoMessage
{
public:
    QString Description;
    QString SqlState;
    std::int32_t NativeError = 0;
};

// What the receiver of an informational message may answer.
enum TKqEventStatus
{
    esOK,
    esErrorsOccured,
    esCantDeny,
    esCancel,
    esUnwantedEvent,
};

// A driver statement that another thread may ask to stop while it is
// registered with its connection (TKqExConnection::SetAsyncSQLCommand).
class IKqCancelableCommand
{
public:
    virtual ~IKqCancelableCommand() = default;
    // Only signals the driver; must be safe to call while the statement runs
    // on another thread.
    virtual void CancelCommand() noexcept = 0;
};

// The driver layer below a connection. Every contact with a driver goes
// through one of these operations.
//
// The public operations take care of what every provider owes its connection
// and call the protected Do... operation that an implementation provides:
// - Each operation that reaches the driver runs inside the connection's busy
//   reservation (joining the caller's run, or refused with TKqDBException while
//   another run holds it), so no two statements ever meet on one driver
//   connection. IsConnected, InTransaction, CancelAsyncSql, CancelStoredProc,
//   CreateSqlCommand and the stored-procedure parameter copies do not: they
//   only read driver state, build objects or signal.
// - CreateResultSet sets the connection's LastExecuteTickCount before and
//   after, makes the data set read-only on a read-only connection, and records
//   a failure in the connection's last error (with the vendor's position)
//   before letting it pass.
// - GetDatabaseProperty never hands out the password and never raises.
//
// Threads: CreateResultSet, ExecuteSQL, commands and ExecStoredProc may run on
// a worker while CancelAsyncSql or CancelStoredProc is called from the main
// thread. Every other operation is called by the thread that holds the
// reservation. While an implementation opens or runs a statement it registers
// its cancel handle with SetAsyncSQLCommand and removes it before freeing it.
// A data set whose cursor fetches lazily from the driver must take a
// TKqBusyGuard for each block it fetches.
class TKqConnectionProvider
{
public:
    explicit TKqConnectionProvider(TKqExConnection &Connection);
    virtual ~TKqConnectionProvider();
    TKqConnectionProvider(const TKqConnectionProvider &) = delete;
    TKqConnectionProvider &operator=(const TKqConnectionProvider &) = delete;

    TKqExConnection &Connection() const { return m_Connection; }
    // The statement time-out in seconds the options give, none while the
    // connection has it suspended.
    int StatementTimeout() const;
    virtual TKqConnectionProviderKind Kind() const = 0;
    // The family of a native provider; iptUnknown for the ODBC provider.
    virtual TInternalDBProviderType InternalDBProviderType() const { return iptUnknown; }

    // Opens the driver connection with the prepared connection text, or
    // raises why not.
    void Connect(const QString &sConnectionString);
    // Closes the driver connection; harmless when closed.
    void Disconnect();
    // Runs the statement directly (without a command when Params is null);
    // affected rows.
    std::int32_t ExecuteSQL(const QString &sSql, TKqExParameters *Params);
    // An open data set, owned by the caller. Parameters are passed in order
    // (ftString as ftWideString); the statement time-out and fetch size come
    // from the options; the result stops after nMaxRecords rows (0: no
    // limit); bBidirectional false asks for a forward-only cursor.
    std::unique_ptr<TDataSet> CreateResultSet(const QString &sSql, TKqExParameters *Params, bool bBidirectional,
        std::int32_t nMaxRecords, bool bCachedUpdates);
    bool IsConnected() const { return DoIsConnected(); }
    bool InTransaction() const { return DoInTransaction(); }
    // True when rows can be streamed to a table in the server's copy text
    // form: SendCopyIn runs the copy statement with those rows without
    // waiting, FinishCopyIn waits for the copies sent (the rows written).
    virtual bool CanCopyIn() const { return false; }
    void SendCopyIn(const QString &sCopySql, const QString &sData);
    std::int64_t FinishCopyIn();
    // True when a statement without parameters can be sent without waiting
    // for the server: SendSQL returns once it is on its way (raising the
    // failure of one sent before instead of sending), FinishSentSQL waits
    // for it and answers the rows changed, or raises its failure. Any other
    // command first waits for it and keeps its outcome for FinishSentSQL.
    virtual bool CanSendSQL() const { return false; }
    void SendSQL(const QString &sSql);
    std::int64_t FinishSentSQL();
    // Stops the statement registered with the connection; nothing when none.
    virtual void CancelAsyncSql();
    // Turns the SQL function that loads extensions off, or back on where the
    // definition allows it; nothing on products without one.
    virtual void SetLoadExtensionFunction(bool bEnabled) { (void)bEnabled; }
    // Starts a transaction at the connection's isolation level, read-only on a
    // read-only connection where the driver can.
    void BeginTrans();
    // Starts a transaction the server holds to reading, whatever the
    // connection's mode; raises where the driver cannot promise that.
    void BeginReadOnlyTrans();
    void CommitTrans();
    void RollbackTrans();
    QString GetUserId();
    // A new command of this provider's kind; the connection sets itself on it.
    std::unique_ptr<TKqExSqlCommand> CreateSqlCommand();

    // A stored procedure with one driver parameter per list entry.
    std::unique_ptr<TKqStoredProc> SetupStoredProc(const QString &sStoredProcName, const TSPParamList &ParamList);
    // With bIsQuery the procedure's result, opened (owned by StoredProc);
    // otherwise null after running it.
    TDataSet *ExecStoredProc(TKqStoredProc &StoredProc, bool bIsQuery);
    void CancelStoredProc(TKqStoredProc &StoredProc) { DoCancelStoredProc(StoredProc); }
    // Input values into the procedure's parameters before a run.
    void SetupStoredProcParams(TKqStoredProc &StoredProc, TKqExParameters &Parameters)
    {
        DoSetupStoredProcParams(StoredProc, Parameters);
    }
    // Output values back after a run.
    void ReceiveStoredProcParams(TKqStoredProc &StoredProc, TKqExParameters &Parameters)
    {
        DoReceiveStoredProcParams(StoredProc, Parameters);
    }
    // Frees the procedure and a data set opened from it.
    void FreeProc(std::unique_ptr<TKqStoredProc> StoredProc);

    // Catalog lists, new and owned by the caller.
    QStringList CreateSchemaList();
    std::unique_ptr<TTableList> CreateTableList(const QString &sSchema, bool bEnumSysTable, bool bEnumView);
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(const QString &sFullTableName);
    // The primary-key columns as comma text; empty when none.
    QString GetTablePrimaryKey(const QString &sFullTableName);
    std::unique_ptr<TIndexList> CreateIndexList(const QString &sFullTableName);
    std::unique_ptr<TProcList> CreateProcedureList(const QString &sSchema);
    std::unique_ptr<TSPParamList> CreateProcedureParameterList(
        const QString &sFullProcedureName, const QString &sOverloadId);
    std::unique_ptr<TFKList> CreateFkList(const QString &sPkFullTableName, const QString &sFkFullTableName);
    std::unique_ptr<TConstraintList> CreateConstraintList(const QString &sFullTableName);

    // A property of the open connection ("DBMS Name", "DBMS Version", ...);
    // empty for "Password" in any case and on any failure.
    QVariant GetDatabaseProperty(const QString &sPropertyName);
    QString GetRDBMSName();
    QString GetRDBMSVersion();
    // The open driver connection as ordered name/value pairs, with every
    // secret dropped by name (WithoutSecrets). A provider that cannot
    // describe itself raises "Not implement.".
    TConnectionPropertyList ConnectionProperties();
    // The 1-based character position in the statement that the server named
    // in its last error response; -1 when it named none or a statement was
    // prepared since. Read right after a failure, on the failing thread.
    virtual int LastErrorPosition() const { return -1; }
    // The server's whole text of that error response where it says more
    // than the message (the statement's line with a mark); empty otherwise.
    virtual QString LastErrorText() const { return QString(); }
    // A new password of the account sUser already hashed as the server
    // keeps it, for a statement that would otherwise carry it in clear;
    // empty where the driver cannot hash it. Runs on the connection.
    virtual QString EncryptedPassword(const QString &sPassword, const QString &sUser)
    {
        (void)sPassword;
        (void)sUser;
        return QString();
    }
    // Writes the cached updates of a data set opened with cached updates as
    // one unit (see the body); on success they are forgotten as pending.
    void ApplyUpdate(TDataSet &DataSet);
    // Discards them.
    void CancelUpdate(TDataSet &DataSet) { DoCancelUpdate(DataSet); }

    // Receiver of the driver's informational messages; may be called on the
    // thread that runs the statement.
    using TInfoMessageHandler = std::function<void(const TKqInfoMessage &Message, TKqEventStatus &Status)>;
    void SetOnInfoMessage(TInfoMessageHandler Handler) { m_OnInfoMessage = std::move(Handler); }

protected:
    // Implementations pass each informational message here.
    void DoInfoMessage(const TKqInfoMessage &Message, TKqEventStatus &Status) const;

    virtual void DoConnect(const QString &sConnectionString) = 0;
    virtual void DoDisconnect() = 0;
    virtual std::int32_t DoExecuteSQL(const QString &sSql, TKqExParameters *Params) = 0;
    virtual void DoSendCopyIn(const QString &sCopySql, const QString &sData);
    virtual std::int64_t DoFinishCopyIn() { return 0; }
    virtual void DoSendSQL(const QString &sSql);
    virtual std::int64_t DoFinishSentSQL() { return 0; }
    virtual std::unique_ptr<TDataSet> DoCreateResultSet(const QString &sSql, TKqExParameters *Params,
        bool bBidirectional, std::int32_t nMaxRecords, bool bCachedUpdates)
        = 0;
    virtual bool DoIsConnected() const = 0;
    virtual bool DoInTransaction() const = 0;
    virtual void DoBeginTrans() = 0;
    virtual void DoBeginReadOnlyTrans();
    virtual void DoCommitTrans() = 0;
    virtual void DoRollbackTrans() = 0;
    virtual QString DoGetUserId() = 0;
    virtual std::unique_ptr<TKqExSqlCommand> DoCreateSqlCommand() = 0;
    virtual std::unique_ptr<TKqStoredProc> DoSetupStoredProc(
        const QString &sStoredProcName, const TSPParamList &ParamList)
        = 0;
    virtual TDataSet *DoExecStoredProc(TKqStoredProc &StoredProc, bool bIsQuery) = 0;
    virtual void DoCancelStoredProc(TKqStoredProc &StoredProc) = 0;
    virtual void DoSetupStoredProcParams(TKqStoredProc &StoredProc, TKqExParameters &Parameters) = 0;
    virtual void DoReceiveStoredProcParams(TKqStoredProc &StoredProc, TKqExParameters &Parameters) = 0;
    virtual void DoFreeProc(std::unique_ptr<TKqStoredProc> StoredProc) = 0;
    virtual QStringList DoCreateSchemaList() = 0;
    virtual std::unique_ptr<TTableList> DoCreateTableList(const QString &sSchema, bool bEnumSysTable, bool bEnumView)
        = 0;
    virtual std::unique_ptr<TColumnList> DoCreateTableColumnDetailList(const QString &sFullTableName) = 0;
    virtual QString DoGetTablePrimaryKey(const QString &sFullTableName) = 0;
    virtual std::unique_ptr<TIndexList> DoCreateIndexList(const QString &sFullTableName) = 0;
    virtual std::unique_ptr<TProcList> DoCreateProcedureList(const QString &sSchema) = 0;
    virtual std::unique_ptr<TSPParamList> DoCreateProcedureParameterList(
        const QString &sFullProcedureName, const QString &sOverloadId)
        = 0;
    virtual std::unique_ptr<TFKList> DoCreateFkList(const QString &sPkFullTableName, const QString &sFkFullTableName)
        = 0;
    virtual std::unique_ptr<TConstraintList> DoCreateConstraintList(const QString &sFullTableName) = 0;
    virtual QVariant DoGetDatabaseProperty(const QString &sPropertyName) = 0;
    virtual QString DoGetRDBMSName() = 0;
    virtual QString DoGetRDBMSVersion() = 0;
    virtual TConnectionPropertyList DoConnectionProperties();
    // Writes the pending changes (TDataSet::ApplyUpdates); ApplyUpdate
    // around it frames the transaction and forgets what was written.
    virtual void DoApplyUpdate(TDataSet &DataSet) = 0;
    // True when "SAVEPOINT", "ROLLBACK TO SAVEPOINT" and "RELEASE SAVEPOINT"
    // work inside an open transaction.
    virtual bool SupportsSavePoints() const { return false; }
    virtual void DoCancelUpdate(TDataSet &DataSet) = 0;

private:
    TKqExConnection &m_Connection;
    TInfoMessageHandler m_OnInfoMessage;
};

// Makes the provider of one kind for a connection. The native and the ODBC
// providers register theirs at start-up; a kind without one cannot connect.
using TKqConnectionProviderFactory = std::function<std::unique_ptr<TKqConnectionProvider>(TKqExConnection &)>;

// Installs the factory of a kind and returns the one it replaces (empty when
// none), so a test can put the previous one back. Called before connections
// are made, on the main thread.
TKqConnectionProviderFactory RegisterConnectionProvider(
    TKqConnectionProviderKind Kind, TKqConnectionProviderFactory Factory);
// The factory of a kind; empty when none is registered.
TKqConnectionProviderFactory ConnectionProviderFactory(TKqConnectionProviderKind Kind);
