#pragma once

#include "core/DataSet.h"
#include "db/connection/KqClientConnectionProvider.h"
#include "db/connection/KqExSqlCommand.h"
#include "db/connection/native/NativeBackend.h"
#include "db/connection/native/NativeParams.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class TKqNativeConnectionProvider;

// What a provider's data sets, commands and row writers share with it: the
// backend, and the connection while the provider lives. A data set may
// outlive its provider; it then finds the connection gone and raises.
class TNativeLink : public IKqCancelableCommand
{
public:
    explicit TNativeLink(TKqExConnection &Connection);
    ~TNativeLink() override;
    TNativeLink(const TNativeLink &) = delete;
    TNativeLink &operator=(const TNativeLink &) = delete;

    TNativeBackend &Backend() const { return *m_Backend; }
    void SetBackend(std::unique_ptr<TNativeBackend> Backend) { m_Backend = std::move(Backend); }
    bool HasBackend() const { return m_Backend != nullptr; }
    // The connection, or an error once the provider is gone.
    TKqExConnection &Connection() const;
    void Detach();

    // Asks the backend to stop the running statement. A server may ignore
    // a cancel that reaches it before the statement does, so while the
    // statement of the cancel scope runs the cancel is sent again at short
    // intervals; never once that statement has ended.
    void CancelCommand() noexcept override;
    // The statement of a cancel scope starts and ends: the repeated cancel
    // belongs to the run it was asked for. EndRun waits for a cancel being
    // sent, so no later statement of the connection can receive it.
    void BeginRun();
    void EndRun() noexcept;
    // How the markers of the statement run last moved its text, so that a
    // server's error position can be told in the text as written.
    void SetLastShifts(std::vector<TMarkerShift> lstShifts) { m_lstLastShifts = std::move(lstShifts); }
    const std::vector<TMarkerShift> &LastShifts() const { return m_lstLastShifts; }
    // Set by a cancel since the running statement was registered.
    bool CancelRequested() const { return m_bCancelRequested.load(); }
    void ClearCancelRequest() { m_bCancelRequested.store(false); }

private:
    void RepeatCancel(std::uint64_t nRun);

    std::unique_ptr<TNativeBackend> m_Backend;
    mutable std::mutex m_Mutex;
    std::mutex m_RunMutex;
    std::condition_variable m_RunEnded;
    std::uint64_t m_nRun = 0;
    bool m_bRunning = false;
    std::thread m_CancelRepeater;
    TKqExConnection *m_Connection;
    std::atomic<bool> m_bCancelRequested { false };
    std::vector<TMarkerShift> m_lstLastShifts;
};

// While it lives, the connection's cancel reaches the backend's statement.
// Raises "canceled" at once when the run was cancelled before it started.
class TNativeCancelScope
{
public:
    explicit TNativeCancelScope(TNativeLink &Link);
    ~TNativeCancelScope();
    TNativeCancelScope(const TNativeCancelScope &) = delete;
    TNativeCancelScope &operator=(const TNativeCancelScope &) = delete;

private:
    TNativeLink &m_Link;
    TKqExConnection &m_Connection;
};

// A result set of the native provider: a row limit counted in whole fetch
// blocks (at most MaxRecords rounded up to the next block).
class TKqExNativeQuery : public TDataSet
{
public:
    // 0 or less: no limit.
    std::int32_t MaxRecords() const { return m_nMaxRecords; }
    void SetMaxRecords(std::int32_t n) { m_nMaxRecords = n; }

protected:
    void OpenCursor() override;
    void DoBeforeFetch(bool &bCancel) override;

private:
    std::int32_t m_nMaxRecords = 0;
    std::int32_t m_nFetched = 0;
};

// The command of the native provider. Its statement is prepared once; while
// the parameters' ParamPrepared stays set, later runs only send new values.
class TKqExSqlCommand_Native : public TKqExSqlCommand
{
public:
    explicit TKqExSqlCommand_Native(std::shared_ptr<TNativeLink> Link);
    ~TKqExSqlCommand_Native() override;

    std::int32_t Execute() override;
    // One batch run of the backend's statement.
    std::int64_t ExecuteArray(const TKqExParamRows &Rows, std::size_t &nWritten) override;
    bool SendArray(const TKqExParamRows &Rows, std::size_t &nWritten) override;
    std::int64_t FinishArray(std::size_t &nWritten) override;
    void CancelExecute() override;

private:
    // Prepares Sql unless prepared with these parameters already; the
    // parameters' values per marker come back. True when it was prepared
    // before.
    bool PrepareStatement(std::vector<TNativeParamValue> &Values);

    std::shared_ptr<TNativeLink> m_Link;
    std::unique_ptr<TNativeStatement> m_Statement;
    std::vector<qsizetype> m_lstParamIndex;
    std::vector<TMarkerShift> m_lstShifts;
    QString m_sPreparedSql;
};

// The provider of every "Internal" definition: one backend per product
// family, chosen by the definition's ProviderName.
class TKqNativeConnectionProvider : public TKqClientConnectionProvider
{
public:
    // Gives the backend the statement time-out before a statement runs.
    void ApplyCommandTimeout(TNativeBackend &Backend) const;
    explicit TKqNativeConnectionProvider(TKqExConnection &Connection);
    ~TKqNativeConnectionProvider() override;

    TKqConnectionProviderKind Kind() const override { return cpkInternal; }
    TInternalDBProviderType InternalDBProviderType() const override { return m_ProviderType; }
    TInternalDBProviderType GetProviderType() const { return m_ProviderType; }
    // Serves catalog queries only (the second provider a connect may make).
    bool IsMeta() const { return m_bIsMeta; }
    void SetIsMeta(bool b) { m_bIsMeta = b; }

    // Where the server put the last error of this connection (1-based), or
    // -1; the vendor operations turn it into the error's position.
    std::int32_t LastErrorPosition() const override;
    QString LastErrorText() const override;
    QString EncryptedPassword(const QString &sPassword, const QString &sUser) override;
    // The backend of an open connection, or null.
    TNativeBackend *Backend() const;
    bool CanCopyIn() const override;
    bool CanSendSQL() const override;
    void SetLoadExtensionFunction(bool bEnabled) override;

    // Installs the native provider for every "Internal" definition and
    // returns the factory it replaces.
    static TKqConnectionProviderFactory Register();

protected:
    void DoConnect(const QString &sConnectionString) override;
    void DoDisconnect() override;
    std::int32_t DoExecuteSQL(const QString &sSql, TKqExParameters *Params) override;
    void DoSendCopyIn(const QString &sCopySql, const QString &sData) override;
    std::int64_t DoFinishCopyIn() override;
    void DoSendSQL(const QString &sSql) override;
    std::int64_t DoFinishSentSQL() override;
    std::unique_ptr<TDataSet> DoCreateResultSet(const QString &sSql, TKqExParameters *Params, bool bBidirectional,
        std::int32_t nMaxRecords, bool bCachedUpdates) override;
    bool DoIsConnected() const override;
    bool DoInTransaction() const override;
    void DoBeginTrans() override;
    void DoBeginReadOnlyTrans() override;
    void DoCommitTrans() override;
    void DoRollbackTrans() override;
    QString DoGetUserId() override;
    std::unique_ptr<TKqExSqlCommand> DoCreateSqlCommand() override;
    std::unique_ptr<TKqStoredProc> DoSetupStoredProc(
        const QString &sStoredProcName, const TSPParamList &ParamList) override;
    TDataSet *DoExecStoredProc(TKqStoredProc &StoredProc, bool bIsQuery) override;
    void DoCancelStoredProc(TKqStoredProc &StoredProc) override;
    // Read back without their bytes, and a parameter of unknown type with
    // size 0: the native calls fill in values only.
    void DoReceiveStoredProcParams(TKqStoredProc &StoredProc, TKqExParameters &Parameters) override;
    QStringList DoCreateSchemaList() override;
    std::unique_ptr<TTableList> DoCreateTableList(const QString &sSchema, bool bEnumSysTable, bool bEnumView) override;
    std::unique_ptr<TColumnList> DoCreateTableColumnDetailList(const QString &sFullTableName) override;
    QString DoGetTablePrimaryKey(const QString &sFullTableName) override;
    std::unique_ptr<TIndexList> DoCreateIndexList(const QString &sFullTableName) override;
    std::unique_ptr<TProcList> DoCreateProcedureList(const QString &sSchema) override;
    std::unique_ptr<TSPParamList> DoCreateProcedureParameterList(
        const QString &sFullProcedureName, const QString &sOverloadId) override;
    std::unique_ptr<TFKList> DoCreateFkList(const QString &sPkFullTableName, const QString &sFkFullTableName) override;
    std::unique_ptr<TConstraintList> DoCreateConstraintList(const QString &sFullTableName) override;
    QVariant DoGetDatabaseProperty(const QString &sPropertyName) override;
    QString DoGetRDBMSName() override;
    QString DoGetRDBMSVersion() override;
    // "ProviderName" (OracleDirect as Oracle), then the backend's options.
    TConnectionPropertyList DoConnectionProperties() override;
    // Every native product (PostgreSQL, MySQL, SQLite, Firebird) has them.
    bool SupportsSavePoints() const override { return true; }

private:
    TNativeBackend &OpenBackend() const;
    // Opens the tunnel the definition asks for, owned by the connection,
    // and points the definition at its local end.
    void OpenSshTunnel(QStringList &ssDefinition);
    void OpenWithRetries(const QStringList &ssDefinition);
    // Runs a procedure as "call p(...)", or a function with a known result
    // type as "select f(...)".
    void ExecGeneratedCall(TKqStoredProc &StoredProc);

    std::shared_ptr<TNativeLink> m_Link;
    TInternalDBProviderType m_ProviderType = iptUnknown;
    QString m_sProviderName;
    bool m_bIsMeta = false;
};
