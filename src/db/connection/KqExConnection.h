#pragma once

#include "db/connection/DBCommentMode.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/ERDocumentSeam.h"
#include "db/connection/FavoritesList.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/SqlErrorInfo.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QWidget;
class TDataSet;
class TKqExBatchExecute;
class TKqCatalogCache;
class TKqExQueryThread;
class TLogger;
class TSSHBridge;

enum TDBIsolationLebel
{
    ilDBReadUncommitted,
    ilDBReadCommited,
    ilDBRepeatableRead,
    ilDBSerializable,
};

// Whether the product has schemas; decided by the first schema list of a
// connection object and kept across reconnects.
enum TSchemaMode
{
    smUnknown,
    smUseSchema,
    smNonSchema,
};

// The completion of an asynchronous statement, always called on the main
// thread: the affected rows, the error message (empty on success), the data
// set (now owned by the receiver; null for statements without rows and most
// failures) and the milliseconds to open or execute, and to fetch all rows.
using TKqSqlTerminateEvent
    = std::function<void(TKqExConnection &Connection, std::int32_t RecordsAffected, const QString &sErrorMessage,
        std::unique_ptr<TDataSet> DataSet, quint32 nMilliSecond, quint32 nMilliSecondFetchAll)>;

// Statements that travel with one statement to the worker and run in its busy
// reservation, so nothing else reaches the driver between them: the SQL
// editor's savepoint before a statement and the rollback to it after a
// failure.
struct TKqStatementFrame
{
    // Run first, in order; a failure fails the statement, which then is not
    // sent.
    QStringList ssBefore;
    // Run after the statement (or one of ssBefore) failed or was cancelled;
    // its own failure is ignored and the statement's error record kept.
    QString sAfterError;
};

// Picks the vendor operations for a connection that has just connected; a
// check that raises fails the connect.
using TVendorOpChooser = std::function<TDBVendorOp *(TKqExConnection &Connection)>;

// Receiver of the informational messages of ODBC connections.
using TKqInfoMessageEvent
    = std::function<void(TKqExConnection &Connection, const TKqInfoMessage &Message, TKqEventStatus &Status)>;

// The program and arguments of a one-time-password command, never through a
// shell: a PowerShell script (".ps1", unless the command starts with
// PowerShell) runs through pwsh, and a command naming PowerShell gets pwsh.
QStringList OtpCommandArguments(const QString &sCommand);

// The one object through which every tool talks to a database. It owns the
// driver provider chosen by the definition, borrows the product's vendor
// operations, keeps the last error, and runs statements synchronously or on
// its worker thread.
//
// Busy rule: one statement at a time per connection. Every statement path
// takes the busy reservation (see KqBusyReservation.h); a call made while
// another run holds it raises TKqDBException with the busy text and changes
// nothing. Statements of a running job, and calls nested in a call, join the
// reservation of their run.
class TKqExConnection
{
public:
    TKqExConnection();
    // Stops and waits for the connection's workers (a cancelled asynchronous
    // disconnect included) before anything is freed.
    virtual ~TKqExConnection();
    TKqExConnection(const TKqExConnection &) = delete;
    TKqExConnection &operator=(const TKqExConnection &) = delete;

    // ---- Definition and state

    const QString &ConnectionString() const { return m_sConnectionString; }
    void SetConnectionString(const QString &s) { m_sConnectionString = s; }
    bool LoginPrompt() const { return m_bLoginPrompt; }
    void SetLoginPrompt(bool b) { m_bLoginPrompt = b; }
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetIsReadOnly(bool b) { m_bReadOnly = b; }
    const QString &DatabaseName() const { return m_sDatabaseName; }
    void SetDatabaseName(const QString &s) { m_sDatabaseName = s; }
    // Colour of the connection in the user interface; clNone when none.
    qint32 Color() const { return m_Color; }
    void SetColor(qint32 Color) { m_Color = Color; }
    TDBVendorOp *VendorOp() const { return m_VendorOp; }
    void SetVendorOp(TDBVendorOp *VendorOp) { m_VendorOp = VendorOp; }
    std::int32_t PgSQLMoneyScaleRatio() const { return m_nPgSQLMoneyScaleRatio; }
    void SetPgSQLMoneyScaleRatio(std::int32_t n) { m_nPgSQLMoneyScaleRatio = n; }
    const QString &OracleDictionaryType() const { return m_sOracleDictionaryType; }
    void SetOracleDictionaryType(const QString &s) { m_sOracleDictionaryType = s; }
    // Set-up statements the MySQL operations replay after a reconnect.
    QStringList &MySQLSessionData() { return m_ssMySQLSessionData; }
    bool ReceiveInfoMessage() const { return m_bReceiveInfoMessage; }
    void SetReceiveInfoMessage(bool b) { m_bReceiveInfoMessage = b; }
    const TKqInfoMessageEvent &OnInfoMessage() const { return m_OnInfoMessage; }
    void SetOnInfoMessage(TKqInfoMessageEvent Event) { m_OnInfoMessage = std::move(Event); }
    // The completion receiver of the current asynchronous call.
    TKqSqlTerminateEvent OnSqlTerminate() const;
    void SetOnSqlTerminate(TKqSqlTerminateEvent Event);
    // A random start value, so cached catalog answers of two connections
    // never share a version.
    quint32 CacheVersion() const { return m_nCacheVersion.load(); }
    // Emptied as the object is destroyed: whoever keeps a copy can tell that
    // the connection is gone, even when a new one sits at the same address.
    std::weak_ptr<const void> LivenessToken() const { return m_LivenessToken; }
    // Log of this connection; the application log unless set.
    void SetLogger(TLogger *Logger);
    TLogger &Logger() const { return *m_Logger; }

    TDBIsolationLebel IsolationLebel() const { return m_IsolationLebel; }
    // Stores the level and sends the product's statement for it (none for
    // products without one). A failing statement is logged, the main window's
    // connection check runs, and the failure is raised.
    void SetIsolationLebel(TDBIsolationLebel Level);

    // Identifier quotes of the product, asked of the vendor operations once.
    QString QuoteCharStart();
    QString QuoteCharEnd();
    void SetQuoteCharStart(const QString &s);
    void SetQuoteCharEnd(const QString &s);

    TKqConnectionProvider *ConnectionProvider() const { return m_ConnectionProvider.get(); }
    // While suspended, statements run without the statement time-out (a
    // table rebuild has to finish however big the table is).
    bool StatementTimeoutSuspended() const { return m_bStatementTimeoutSuspended.load(); }
    void SetStatementTimeoutSuspended(bool bSuspended) { m_bStatementTimeoutSuspended.store(bSuspended); }
    // The provider of catalog queries: the provider itself unless a second one
    // was installed (owned by the connection).
    TKqConnectionProvider *ConnectionProviderMeta() const { return m_ConnectionProviderMeta; }
    void SetConnectionProviderMeta(std::unique_ptr<TKqConnectionProvider> Provider);
    bool IsInternalConnection() const;
    TInternalDBProviderType InternalDBProviderType() const;
    // The SSH tunnel the provider opened for this connection, owned from
    // the moment it is created; none without a tunnel.
    TSSHBridge *SSHBridge() const { return m_SSHBridge.get(); }
    void SetSSHBridge(std::unique_ptr<TSSHBridge> Bridge);

    bool Connected() const;
    void SetConnected(bool bConnected);

    // ---- Busy state

    // Some run holds the reservation (a statement, a job of the worker, a
    // reservation made ahead of a run).
    bool IsBusySql() const { return m_BusyState.IsBusy(); }
    // An asynchronous job is armed or running, or an asynchronous disconnect
    // runs.
    bool IsBusySqlThread() const { return m_nAsyncRuns.load() > 0 || m_bDisconnecting.load(); }
    // The holder reserved ahead of its run (the MCP statement runner).
    bool IsBusyReserved() const { return m_BusyState.IsReserved(); }
    // FetchAll is reading the rest of a result.
    bool IsBusySqlClient() const { return m_bBusySqlClient.load(); }
    std::int32_t FetchCount() const { return m_nFetchCount.load(); }
    quint32 AsyncSqlStartTime() const { return m_nAsyncSqlStartTime.load(); }
    bool CancelRequest() const { return m_bCancelRequest.load(); }
    quint32 LastExecuteTickCount() const { return m_nLastExecuteTickCount.load(); }
    void SetLastExecuteTickCount(quint32 n) { m_nLastExecuteTickCount.store(n); }
    // The worker of the current asynchronous job, or null.
    TKqExQueryThread *SqlThread() const;

    bool Disposing() const { return m_bDisposing.load(); }
    // Marks the connection as given up; a job running now stops counting in
    // the global running count.
    void SetDisposing(bool bDisposing);

    TKqBusyState &BusyState() { return m_BusyState; }
    // Reserves the connection ahead of a run (IsBusyReserved); statements sent
    // inside a TKqRunScope of the reservation, and asynchronous jobs armed
    // there, run in it. Raises the busy TKqDBException when taken.
    TKqBusyReservation ReserveBusy();
    // The same without raising: an empty reservation when taken (the
    // keep-alive probe then skips its round).
    TKqBusyReservation TryReserveBusy();

    // ---- Connect and disconnect

    // Connects by the definition through the provider its __ConnectionType
    // names; nothing when already connected.
    void Connect();
    // With bAsync the driver disconnect runs on a worker while this thread
    // keeps processing events; CancelAsyncSql then gives up waiting.
    void Disconnect(bool bAsync = false);

    void BeginTrans();
    // A transaction the server holds to reading even on a connection that
    // may write; raises where the driver cannot promise that.
    void BeginReadOnlyTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;

    // The user name of the open connection, cached until the next Connect.
    QString GetUserId();
    // The definition's __DatabaseType is "production" or "staging".
    bool IsProductionDatabase() const;
    QString GetFullProvider();
    TCaseIdentifier CaseIdentifier();
    QString GetRDBMSName();
    QString GetRDBMSVersion();
    QWidget *ShowControlPanel(QWidget *Form);

    // ---- Catalog (KqExConnectionCatalog.cpp)
    //
    // Every tool reads metadata through these calls, which ask the vendor
    // operations and keep the expensive answers per connection. Returned lists
    // belong to the caller; the entries of a table list are shared with the
    // cache and stay valid after it is cleared. Except where said, a call made
    // while another run holds the connection raises the busy TKqDBException.
    // Nothing is cached for a question that failed.

    // The vendor operations' answer; False when asking raises. No busy check.
    virtual bool IsSupport(TDBOpFunctionId FunctionId);
    // Decides the schema mode on first use. Without EnumAllSchema only the
    // current schema is listed when the product's list holds it.
    virtual QStringList CreateSchemaList();
    // Every table, view and system table of a schema is asked for once and
    // kept (schema names compared without regard to case; empty for all
    // schemas); the answer is filtered and sorted from it.
    virtual std::unique_ptr<TTableList> CreateTableList(const QString &sSchema, bool bEnumSysTable, bool bEnumView);
    // The columns of a probe query; not cached.
    virtual std::unique_ptr<TColumnList> CreateTableColumnList(const QString &sTableName);
    // A copy of the cached column details with their comments. An unqualified
    // name on a product with schemas is kept under the current schema.
    virtual std::unique_ptr<TColumnList> CreateTableColumnDetailList(const QString &sTableName);
    // Loads the column details of a whole schema in one question, where the
    // product can, and with them the tables' primary keys and indexes where
    // the product reads those schema-wide too; asked once per schema until
    // the table caches are cleared.
    virtual void CacheSchemaColumnList(const QString &sSchemaName);
    // The constraints, triggers and product properties (tables and views) of
    // every table of a schema, each asked kind in one read where the product
    // can, kept until the table caches are cleared: CreateConstraintList,
    // CreateTriggerList and CreateExtendProperty then answer the schema's
    // tables from them as their own reads would. A kind the product cannot
    // read schema-wide, or whose read fails, stays per table.
    virtual void CacheSchemaTableDetails(
        const QString &sSchemaName, bool bConstraints, bool bTriggers, bool bProperties);
    // Comma text of the primary-key columns; a cached answer is given even
    // while the connection is busy.
    virtual QString GetTablePrimaryKey(const QString &sTableName);
    // A copy of the cached indexes; the primary-key index comes first, found
    // by its columns when the product does not mark it.
    virtual std::unique_ptr<TIndexList> CreateIndexList(const QString &sTableName);
    virtual QString GetSource(const QString &sFullObjectName, const QString &sObjectType, const QString &sOverloadId);
    virtual std::unique_ptr<TProcList> CreateProcedureList(const QString &sSchema);
    virtual std::unique_ptr<TSPParamList> CreateProcedureParameterList(
        const QString &sProcedureName, const QString &sOverloadId);
    virtual std::unique_ptr<TSPParamListOverloads> CreateProcedureParameterListAll(const QString &sProcedureName);
    // The foreign keys of the whole database are asked for once and filtered
    // here: by the referenced table, the referencing table, or both (an empty
    // name leaves that side open).
    virtual std::unique_ptr<TFKList> CreateFkList(const QString &sPkFullTableName, const QString &sFkFullTableName);
    virtual std::unique_ptr<TConstraintList> CreateConstraintList(const QString &sFullTableName);
    virtual std::unique_ptr<TTriggerList> CreateTriggerList(const QString &sFullTableName);

    // ---- Logical names and comments (KqExConnectionComments.cpp)
    //
    // Cut out of the database comments by the program-wide split rule
    // (DBCommentMode.h), or, with an ER document attached, read from its
    // entities. Table names of the document without a schema belong to the
    // current schema. With a document, the table-level lists never ask the
    // database; the column-level ones do for a table the document lacks.

    // Table name -> whole database comment (the schema's list is asked once
    // and kept until the table caches are cleared), or from the document:
    // logical name, joiner and comment.
    virtual std::unique_ptr<TCommentDictionary> CreateTableRawCommentList(const QString &sSchema);
    // Table name -> logical name; tables whose logical name is empty are left
    // out. From a document also while the connection is busy.
    virtual std::unique_ptr<TCommentDictionary> CreateTableLNameList(
        const QString &sSchema, TDBCommentMode cmCommentMode);
    // Table name -> comment; tables without one are left out. From a
    // document also while the connection is busy.
    virtual std::unique_ptr<TCommentDictionary> CreateTableCommentList(
        const QString &sSchema, TDBCommentMode cmCommentMode);
    // Column name -> logical name; every column is listed.
    virtual std::unique_ptr<TCommentDictionary> CreateTableColumnLName(
        const QString &sTableName, TDBCommentMode cmCommentMode);
    // Column name -> comment; with bRaw the whole text (from the database: as
    // the vendor's catalog gives it, not cached).
    virtual std::unique_ptr<TCommentDictionary> CreateTableColumnComment(
        const QString &sTableName, TDBCommentMode cmCommentMode, bool bRaw);
    // The logical name of a table, "" when it has none.
    QString GetTableLName(const QString &sFullTableName);
    // name=value lines describing one object.
    virtual QStringList CreateExtendProperty(const QString &sTableName, const QString &sObjectType);
    virtual std::unique_ptr<TDBObjectList> CreateAdminObjectList();
    virtual std::unique_ptr<TDBObjectList> CreateObjectList(const QString &sSchema);
    // "SYNONYM", "VIEW", "TABLE", or empty for an unknown object; asks afresh.
    virtual QString GetTableType(const QString &sFullTableName);
    // The full name of a typed table name as the product writes it, searched
    // in the current and the omittable schemas (exact case first, then any
    // case); the typed name upper-cased when found nowhere. Found names are
    // cached and given even while the connection is busy.
    virtual QString NormalizeTableName(const QString &sIncompleteTableName);
    // Asked of the vendor operations once per result-set query; the cached
    // answer is given even while the connection is busy.
    virtual QString GetCurrentSchema();
    // Changes the schema, then clears the table and column caches.
    virtual void SetCurrentSchema(const QString &sSchemaName);
    // Schemas whose objects may be named without the schema.
    virtual QStringList CreateOmittedSchemaList();
    virtual bool IsOmittableSchema(const QString &sSchema);
    // Fills the caller's plan tree; True when a plan was obtained.
    virtual bool GetExplain(const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo);

    // Empties every cache but the column details, and moves CacheVersion on.
    void ClearTableListCache();
    void ClearTableColumnCache();
    // The caches are left alone.
    void SetTableComment(const QString &sFullTableName, const QString &sComment);
    void SetTableColumnComment(const QString &sFullTableName, const QString &sColumnName, const QString &sComment);
    // Full names of the partitions of a partitioned table; none for others.
    std::optional<QStringList> CreateChildPartitionList(const QString &sFullTableName);

    TSchemaMode SchemaMode() const { return m_smSchemaMode; }
    bool EnumAllSchema() const { return m_bEnumAllSchema; }
    void SetEnumAllSchema(bool b) { m_bEnumAllSchema = b; }

    // ---- Table history and favourites of the database (KqExConnectionHistory.cpp)

    // The recently used tables as "full name=logical name", newest first.
    QStringList CreateTableHistory();
    // Puts the table at the top (once); at most 20 are kept.
    void AddTableHistory(const QString &sFullTableName, const QString &sLName);
    void RemoveTableHistory(const QString &sFullTableName);
    void RemoveTableHistoryAll();
    // The favourites in the store's order; values without a "," are skipped.
    TFavoritesList CreateFavoditesList();
    // Some favourite targets the object (compared without regard to case).
    bool ExistFavorites(const QString &sFavoritesTarget);

    // ---- Names

    // The identifier unchanged when it is a plain ASCII name in the product's
    // case, else in quotes with the end quote doubled.
    QString SafedIdentifier(const QString &sIdentifier);
    // Each item of a comma list through SafedIdentifier, joined by ",".
    QString SafedIdentifierCommaText(const QString &sIdentifier);
    QString SafedFullObjectName(const QString &sSchemaName, const QString &sTableName);
    void SepalateFullObjectName(const QString &sSafedFullObjectName, QString &sSchemaName, QString &sTableName);

    // ---- ER document

    // Frees the attached document; loads the named one (none for an empty
    // name). A load failure propagates and leaves the partly loaded document
    // attached.
    void LoadERObjects(const QString &sFileName);
    IERDocument *ERDocument() const { return m_ERDocument.get(); }
    // Takes the attached document away for a while, so names and comments
    // come from the database; PutBackERDocument returns it (see
    // TKqERDocumentDetach).
    std::unique_ptr<IERDocument> TakeERDocument() { return std::move(m_ERDocument); }
    void PutBackERDocument(std::unique_ptr<IERDocument> Document) { m_ERDocument = std::move(Document); }
    const QString &ERFileName() const { return m_sERFileName; }

    // ---- Statements

    // Runs a statement through a command of the provider; output parameter
    // values come back into Params. Affected rows.
    std::int32_t ExecuteSQL(const QString &sSql, TKqExParameters *Params = nullptr);
    // The same for a statement that carries secrets (a password clause): each
    // secret, as it stands in the statement, reads "********" in the log, the
    // last error and the raised message.
    std::int32_t ExecuteSQL(const QString &sSql, const QStringList &ssSecrets);
    // With bUseMaxRecord the result stops after nMaxRecords rows (whole
    // fetch blocks; 0: no limit); a negative nMaxRecords reads the option
    // DBMaxRecords at the call. The limit goes with this call only.
    std::unique_ptr<TDataSet> CreateResultSet_(const QString &sSql, TKqExParameters *Params, bool bUseMaxRecord,
        bool bBidirectional, bool bCachedUpdates, std::int32_t nMaxRecords = kOptionMaxRecords);
    std::unique_ptr<TDataSet> CreateResultSet(const QString &sSql, TKqExParameters *Params = nullptr,
        bool bBidirectional = true, bool bUseMaxRecord = false, bool bCachedUpdates = false,
        std::int32_t nMaxRecords = kOptionMaxRecords);
    // The row limit of a call: 0 without bUseMaxRecord, the option for a
    // negative nMaxRecords, else nMaxRecords.
    static std::int32_t RowLimitOf(bool bUseMaxRecord, std::int32_t nMaxRecords);
    static constexpr std::int32_t kOptionMaxRecords = -1;
    // ---- Statements from rows and bulk row writers

    // INSERT statements for the rows of a data set (the selected ones in
    // list order, else every row through its filter): one a row, or with
    // nBulkSize multi-row statements of at most that many rows. Values are
    // literals of the vendor; a field the column list lacks raises "Field
    // name not found : <name>".
    QStringList CreateInsertList(TDataSet &DataSet, const QString &sTableName, bool bUpperCase, bool bColumnNames,
        bool bIncludeAutoNumber, const TColumnList *ColumnList, int nBulkSize,
        const std::vector<QByteArray> *SelectedRows);
    // One UPDATE a row, found by the table's primary key ("???" without one;
    // a NULL key by IS NULL).
    QStringList CreateUpdateList(TDataSet &DataSet, const QString &sTableName, bool bUpperCase,
        const TColumnList *ColumnList, const std::vector<QByteArray> *SelectedRows);
    // The bulk row writer for the table's columns (or the listed ones, in
    // list order; empty: all) that suits product, version, batch size and
    // column types. The names are a list, as a name may hold a comma.
    std::unique_ptr<TKqExBatchExecute> CreateBatchInsert(
        const QString &sFullTableName, int nBatchSize, const QStringList &ssColumnNames);
    // True when the connection can stream rows to a table in the server's
    // copy text form. SendCopyIn runs sCopySql ("copy t (a,b) from stdin")
    // with those rows (the data is not logged) without waiting for the
    // server; FinishCopyIn waits for the copies sent and answers the rows
    // written, or raises the first failure (sCopySql names it in the log).
    bool CanCopyIn() const;
    void SendCopyIn(const QString &sCopySql, const QString &sData);
    std::int64_t FinishCopyIn(const QString &sCopySql);
    // True when a statement without parameters can be sent without waiting
    // for the server. SendSQL runs it as ExecuteSQL does but returns once it
    // is on its way, so the caller builds its next statement meanwhile;
    // FinishSentSQL waits for it and answers the rows changed, or raises its
    // failure (the connection records it for the statement sent). Call
    // FinishSentSQL before the next SendSQL; any other statement first waits
    // for the one on its way and keeps its outcome for FinishSentSQL.
    bool CanSendSQL() const;
    void SendSQL(const QString &sSql);
    std::int64_t FinishSentSQL();
    // The writer of a statement with :P0, :P1, ... for the listed columns.
    std::unique_ptr<TKqExBatchExecute> CreateBatchExecute(
        const QString &sSql, const TColumnList &ParamCoumnList, int nBatchSize);

    // A bidirectional data set from the catalog provider.
    std::unique_ptr<TDataSet> CreateResultSet_Meta(const QString &sSql, TKqExParameters *Params = nullptr);
    // The text of the first column of the first row; empty without rows.
    virtual QString Query1(const QString &sSql);

    // Runs the statement on the worker; the result comes through the
    // callback. Called from inside a completion callback, it hands the job to
    // the same worker. Never raises for the statement: a busy connection or a
    // failure arrives through the callback. Params must outlive the job.
    // The row limit is taken as CreateResultSet takes it, at this call.
    void CreateResultSetAsync(const QString &sSql, TKqExParameters *Params, TKqSqlTerminateEvent OnSqlTerminate,
        bool bBidirectional, bool bUseMaxRecord, bool bCachedUpdates, const TKqStatementFrame &Frame = {},
        std::int32_t nMaxRecords = kOptionMaxRecords);
    void ExecuteSQLAsync(const QString &sSql, TKqExParameters *Params, TKqSqlTerminateEvent OnSqlTerminate,
        const TKqStatementFrame &Frame = {});
    // Runs Statement on this thread inside the frame's statements (see
    // TKqStatementFrame); raises what the frame or the statement raised.
    void RunFramed(const TKqStatementFrame &Frame, const std::function<void()> &Statement);
    // Reads the rest of a scrollable data set, stopping at a cancel, and
    // returns to the row it was on.
    void FetchAll(TDataSet &DataSet);
    // While an asynchronous job runs (or the connection is reserved): stops
    // the driver statement, and reports the cancel to the job's receiver at
    // once, which then hears nothing more of that job.
    void CancelAsyncSql();
    // Forgets a cancel once the statement it meant has ended, so statements
    // that clean up after it in the same run are not stopped too.
    void ClearCancelRequest();
    // For the receiver a cancel told early (while the job's statement still
    // runs): Handler runs on the main thread once that statement has left
    // the worker, to end what the receiver set around it. It is dropped
    // unrun when the connection is disposing or freed first.
    void AfterCancelledJob(std::function<void()> Handler);
    // Turns the SQL function that loads extensions off, or back on where the
    // definition allows it; nothing on products without one.
    void SetLoadExtensionFunction(bool bEnabled);
    TSqlErrorInfo &GetLastError();
    // Asynchronous jobs running in the whole program.
    static std::int32_t GetRunningCount();
    // Statements sent to the server through this connection since it was
    // made: queries, commands and catalog listings alike. Any thread.
    std::int64_t StatementCount() const { return m_nStatementCount.load(); }
    // Providers' commands tell each statement they send.
    void CountStatement() { ++m_nStatementCount; }
    // The statements the row writers generated to post or delete rows, in
    // order, kept until taken (for the log). Any thread.
    void AddGeneratedStatement(const QString &sSql);
    QStringList TakeGeneratedStatements();
    // A new command of the provider, set on this connection; the caller owns it.
    std::unique_ptr<TKqExSqlCommand> CreateSqlCommand();
    // The statement already limits its rows (the product's own form, or a
    // ROWS ONLY / ROW ONLY clause).
    bool IsRowLimitQuery(const QString &sSql);
    // A result of the statement may be edited in the grid: a plain
    // SELECT * (or t.*) from one table without grouping or union.
    static bool IsUpdatableQuery(const QString &sSql);

    // ---- For providers

    // Registers the driver statement that CancelAsyncSql may stop (null when
    // done). A statement registered by a job that was already cancelled is
    // stopped at once. Removing waits for a cancel in progress, so the
    // provider may free the statement afterwards.
    void SetAsyncSQLCommand(IKqCancelableCommand *Command);
    // Signals the registered statement to stop.
    void CancelAsyncSQLCommand();
    // Fills the last error for a failed statement (-1 positions, then the
    // vendor's position) before the failure passes on.
    void RecordStatementError(const QString &sSql, const QString &sMessage);
    // Waits for what was sent ahead of sSql by Finish, logs the rows it
    // changed, or records its failure against sSql.
    std::int64_t FinishSent(const QString &sSql, const std::function<std::int64_t()> &Finish);

    // ---- Process-wide hooks, installed by the main window at start-up

    // Closes connections that dropped; may raise to abort the caller.
    static void SetConnectionCheckHandler(std::function<void()> Handler);
    static void CheckDatabaseConnections();
    static void SetERDocumentFactory(TERDocumentFactory Factory);
    // Chooses the vendor operations of a connection each time it connects
    // (null when none fits). Installs the chooser and returns the one it
    // replaces. Without a chooser, Connect keeps the vendor operations set.
    static TVendorOpChooser SetVendorOpChooser(TVendorOpChooser Chooser);

private:
    friend class TKqExQueryThread;
    friend class TSqlStoredProcThread;
    struct TAsyncJob;

    TLogger &Log() const { return *m_Logger; }
    std::int32_t ExecuteSQL_(const QString &sSql, TKqExParameters *Params, const QStringList &ssSecrets);
    void LogInfo(const QString &sText) const;
    void LogDebug(const QString &sText) const;
    // Both catalog caches, as at every connect and disconnect.
    void ClearCatalogCaches();
    // The settings key of this database's own values.
    QString DatabaseSettingsKey() const;
    TDBVendorOp &Vendor() const;
    // Installs a provider (or none) as provider and catalog provider; the
    // previous ones are freed after the switch.
    void SetProvider(std::unique_ptr<TKqConnectionProvider> Provider);
    void ChooseVendorOp();
    void DisconnectNow();
    void ForwardInfoMessage(const TKqInfoMessage &Message, TKqEventStatus &Status);
    std::unique_ptr<TDataSet> OpenResultSet(TKqConnectionProvider &Provider, const QString &sSql,
        TKqExParameters *Params, std::int32_t nMaxRecords, bool bBidirectional, bool bCachedUpdates);
    void StartAsync(TAsyncJob Job, TKqSqlTerminateEvent OnSqlTerminate);
    void ReapFinishedWorkers();

    // Called by the worker.
    // False when the job was cancelled before it started.
    bool BeginAsyncRun(quint64 nRunToken);
    void EndAsyncRun();
    void AsyncJobDropped();
    TKqSqlTerminateEvent TakeTerminateFor(quint64 nJobId);
    std::function<void()> TakeAfterCancelledJob(quint64 nJobId);
    void WorkerEnded(TKqExQueryThread *Worker);
    // A run starts counting in the global running count, unless the
    // connection is disposing; true when it was counted. Disposing takes the
    // counted runs off at once, so a run ending later takes nothing off.
    bool CountRun();
    void UncountRun(bool bCounted);

    // The entity of the attached document that describes the table: an
    // exactly equal name, else the last one equal in any case; null when none.
    const IEREntity *FindEREntity(const QString &sTableName);

    // Declared before the providers, so that a driver connection is closed
    // while its tunnel still runs.
    std::unique_ptr<TSSHBridge> m_SSHBridge;
    std::unique_ptr<TKqConnectionProvider> m_ConnectionProvider;
    std::unique_ptr<TKqConnectionProvider> m_OwnedMetaProvider;
    TKqConnectionProvider *m_ConnectionProviderMeta = nullptr;
    QString m_sConnectionString;
    bool m_bLoginPrompt = false;
    TDBIsolationLebel m_IsolationLebel = ilDBReadCommited;
    std::unique_ptr<TSqlErrorInfo> m_LastError;
    TDBVendorOp *m_VendorOp = nullptr;
    QString m_sDatabaseName;
    std::unique_ptr<IERDocument> m_ERDocument;
    QString m_sERFileName;
    bool m_bReadOnly = false;
    QString m_sQuoteCharStart = QStringLiteral(" ");
    QString m_sQuoteCharEnd = QStringLiteral(" ");
    std::atomic<bool> m_bBusySqlClient { false };
    std::atomic<bool> m_bStatementTimeoutSuspended { false };
    std::atomic<std::int32_t> m_nFetchCount { 0 };
    std::atomic<quint32> m_nAsyncSqlStartTime { 0 };
    bool m_bReceiveInfoMessage = true;
    std::atomic<bool> m_bCancelRequest { false };
    std::atomic<bool> m_bDisposing { false };
    QString m_sUserId;
    bool m_bUserId = false;
    std::atomic<quint32> m_nLastExecuteTickCount;
    std::atomic<quint32> m_nCacheVersion;
    std::shared_ptr<const void> m_LivenessToken = std::make_shared<int>(0);
    // Result-set queries opened (also on the worker) and schema changes made.
    std::atomic<std::int64_t> m_nExecSqlCount { 0 };
    std::atomic<std::int64_t> m_nStatementCount { 0 };
    // The statement on its way (SendSQL), for the record of its failure.
    QString m_sSentSql;
    std::unique_ptr<TKqCatalogCache> m_Cache;
    TSchemaMode m_smSchemaMode = smUnknown;
    bool m_bEnumAllSchema = true;
    QString m_sCurrentSchema;
    // m_nExecSqlCount when m_sCurrentSchema was read; -1 when never.
    std::int64_t m_nCurrentSchema_ExecSqlCount = -1;
    qint32 m_Color;
    TKqInfoMessageEvent m_OnInfoMessage;
    std::int32_t m_nPgSQLMoneyScaleRatio = 1;
    QString m_sOracleDictionaryType;
    QStringList m_ssMySQLSessionData;
    TLogger *m_Logger;

    TKqBusyState m_BusyState;
    std::atomic<int> m_nAsyncRuns { 0 };
    std::atomic<bool> m_bDisconnecting { false };

    // Guards the fields below, shared by the calling thread, the workers and
    // the main thread.
    mutable std::mutex m_Mutex;
    TKqSqlTerminateEvent m_OnSqlTerminate;
    // The job whose receiver m_OnSqlTerminate is, while it has not been told.
    quint64 m_nTerminateJobId = 0;
    bool m_bTerminatePending = false;
    // AfterCancelledJob's handler and the job it waits for; declared after
    // m_BusyState, since it may hold the reservation.
    std::function<void()> m_AfterCancelledJob;
    quint64 m_nAfterCancelledJobId = 0;
    QStringList m_ssGeneratedStatements;
    quint64 m_nNextJobId = 0;
    // Runs of this connection (the asynchronous job, a stored-procedure
    // call) now counting in the global running count.
    int m_nCountedRuns = 0;
    // The running asynchronous job is one of them.
    bool m_bAsyncRunCounted = false;
    TKqExQueryThread *m_SqlThread = nullptr;
    std::vector<std::unique_ptr<TKqExQueryThread>> m_lstWorkers;
    // Guards the provider pointers against readers on other threads while
    // Connect replaces them.
    mutable std::mutex m_ProviderMutex;
    // Guards the registered statement against a cancel in progress.
    std::mutex m_CommandMutex;
    IKqCancelableCommand *m_AsyncSQLCommand = nullptr;
    // The run of the asynchronous job in progress, and the run whose
    // statements are stopped as soon as they register.
    quint64 m_nAsyncRunToken = 0;
    quint64 m_nCancelledRun = 0;
};

// Detaches the connection's ER document while it lives (when bDetach) and
// attaches it again on every path out.
class TKqERDocumentDetach
{
public:
    TKqERDocumentDetach(TKqExConnection &Connection, bool bDetach)
        : m_Connection(Connection)
    {
        if (bDetach)
            m_Document = Connection.TakeERDocument();
    }
    ~TKqERDocumentDetach()
    {
        if (m_Document)
            m_Connection.PutBackERDocument(std::move(m_Document));
    }
    TKqERDocumentDetach(const TKqERDocumentDetach &) = delete;
    TKqERDocumentDetach &operator=(const TKqERDocumentDetach &) = delete;

private:
    TKqExConnection &m_Connection;
    std::unique_ptr<IERDocument> m_Document;
};
