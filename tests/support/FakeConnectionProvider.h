#pragma once

#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqExSqlCommand.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TKqExConnection;

// The "server" behind fake providers: what was sent to it, and a check that
// no two statements ever meet on it.
//
// Statements are scripted by their text:
//   SLEEP <ms>          waits that long, or until cancelled ("canceled")
//   FAIL <text>         fails with that text
//   ROWS <n>            a result of n rows (column N = 1..n), fetched lazily
//   FAILFETCH <n>       like ROWS, but the fetch fails after n rows
//   anything else       affects 1 row; a query gives one row with X = 1
class TFakeDriver
{
public:
    // Sent to every provider made by RegisterFakeProviders.
    static TFakeDriver &Instance();
    void Reset();

    // Enters and leaves one statement on the driver connection; counts an
    // overlap when another statement is inside.
    void Enter();
    void Leave();
    int Overlaps() const { return m_nOverlaps.load(); }

    void Record(const QString &sWhat);
    QStringList Log() const;
    // Texts passed to Connect.
    QStringList ConnectTexts() const;
    void AddConnectText(const QString &s);

    // Told of every recorded event, on the thread that records it (a test
    // may merge the driver's events into a timeline of its own).
    std::function<void(const QString &sWhat)> OnRecord;
    // Runs before a statement's own script: a test may block or fail it.
    std::function<void(const QString &sSql)> BeforeStatement;
    // Connect waits this long (cancelled connects are tested with it).
    std::atomic<int> nConnectDelayMs { 0 };
    std::atomic<int> nDisconnectDelayMs { 0 };
    std::atomic<int> nProvidersAlive { 0 };
    std::atomic<bool> bFailConnect { false };

private:
    std::atomic<int> m_nInUse { 0 };
    std::atomic<int> m_nOverlaps { 0 };
    mutable std::mutex m_Mutex;
    QStringList m_ssLog;
    QStringList m_ssConnectTexts;
};

class TFakeConnectionProvider : public TKqConnectionProvider
{
public:
    TFakeConnectionProvider(TKqExConnection &Connection, TKqConnectionProviderKind Kind);
    ~TFakeConnectionProvider() override;

    TKqConnectionProviderKind Kind() const override { return m_Kind; }
    TInternalDBProviderType InternalDBProviderType() const override { return iptPostgreSQL; }
    // Delivers an informational message as a driver would.
    void SendInfoMessage(const QString &sDescription);

    // Runs a scripted statement on the driver; affected rows.
    std::int32_t RunScript(const QString &sSql);

protected:
    void DoConnect(const QString &sConnectionString) override;
    void DoDisconnect() override;
    std::int32_t DoExecuteSQL(const QString &sSql, TKqExParameters *Params) override;
    std::unique_ptr<TDataSet> DoCreateResultSet(const QString &sSql, TKqExParameters *Params, bool bBidirectional,
        std::int32_t nMaxRecords, bool bCachedUpdates) override;
    bool DoIsConnected() const override { return m_bConnected.load(); }
    bool DoInTransaction() const override { return m_bInTransaction.load(); }
    void DoBeginTrans() override;
    void DoCommitTrans() override;
    void DoRollbackTrans() override;
    QString DoGetUserId() override;
    std::unique_ptr<TKqExSqlCommand> DoCreateSqlCommand() override;
    std::unique_ptr<TKqStoredProc> DoSetupStoredProc(const QString &, const TSPParamList &) override;
    TDataSet *DoExecStoredProc(TKqStoredProc &, bool) override;
    void DoCancelStoredProc(TKqStoredProc &) override { }
    void DoSetupStoredProcParams(TKqStoredProc &, TKqExParameters &) override { }
    void DoReceiveStoredProcParams(TKqStoredProc &, TKqExParameters &) override { }
    void DoFreeProc(std::unique_ptr<TKqStoredProc>) override { }
    QStringList DoCreateSchemaList() override;
    std::unique_ptr<TTableList> DoCreateTableList(const QString &, bool, bool) override;
    std::unique_ptr<TColumnList> DoCreateTableColumnDetailList(const QString &) override;
    QString DoGetTablePrimaryKey(const QString &) override { return QString(); }
    std::unique_ptr<TIndexList> DoCreateIndexList(const QString &) override;
    std::unique_ptr<TProcList> DoCreateProcedureList(const QString &) override;
    std::unique_ptr<TSPParamList> DoCreateProcedureParameterList(const QString &, const QString &) override;
    std::unique_ptr<TFKList> DoCreateFkList(const QString &, const QString &) override;
    std::unique_ptr<TConstraintList> DoCreateConstraintList(const QString &) override;
    QVariant DoGetDatabaseProperty(const QString &sPropertyName) override;
    QString DoGetRDBMSName() override { return QStringLiteral("FakeDB"); }
    QString DoGetRDBMSVersion() override { return QStringLiteral("1.0"); }
    void DoApplyUpdate(TDataSet &) override { }
    void DoCancelUpdate(TDataSet &) override { }

private:
    TKqConnectionProviderKind m_Kind;
    std::atomic<bool> m_bConnected { false };
    std::atomic<bool> m_bInTransaction { false };
};

// The command of the fake provider: runs its statement's script.
class TFakeSqlCommand : public TKqExSqlCommand
{
public:
    explicit TFakeSqlCommand(TFakeConnectionProvider &Provider);
    std::int32_t Execute() override;
    void CancelExecute() override { }

private:
    TFakeConnectionProvider &m_Provider;
};

// Installs fake factories for both provider kinds while it lives.
class TFakeProviderRegistration
{
public:
    TFakeProviderRegistration();
    ~TFakeProviderRegistration();

private:
    TKqConnectionProviderFactory m_PreviousInternal;
    TKqConnectionProviderFactory m_PreviousOdbc;
};

// Processes events of the calling (main) thread until the condition holds or
// the time is up; the condition's last answer.
bool WaitUntil(const std::function<bool()> &Condition, int nTimeoutMs = 5000);
