/*
 * Plays the database end of a connection for tests. Constructing a TFakeVendorConnection puts
 * provider factories in place, so connections talk to a TFakeVendorProvider, which passes
 * statements on to one shared TFakeVendorServer. There RunQuery and RunExecute both go through
 * Receive, which records the statement and picks the rule laid down by AnswerQuery, AnswerExecute
 * or FailOn; the rule then becomes a data set, a row count or an EVelqError. Rules, recorded
 * statements and holds are guarded by the server's mutex, because a test may release or inspect
 * from one thread while another runs a statement. Rules have to be added before the statement they
 * answer arrives.
 */
#include "support/FakeVendorConnection.h"

#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExSqlCommand.h"
#include "db/connection/ProcList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/TableList.h"

#include <QFile>

namespace {

// Keeps a reference to the server, not a copy, so the server must outlive every provider made for
// it. The transaction state lives in the server too, which means that providers on the same server
// see one common transaction.
class TFakeVendorProvider : public TKqConnectionProvider
{
public:
    TFakeVendorProvider(TKqExConnection &Connection, TKqConnectionProviderKind Kind, TFakeVendorServer &Server)
        : TKqConnectionProvider(Connection)
        , m_Kind(Kind)
        , m_Server(Server)
    {
    }

    TKqConnectionProviderKind Kind() const override { return m_Kind; }
    TInternalDBProviderType InternalDBProviderType() const override { return m_Server.ProviderType; }
    TFakeVendorServer &Server() const { return m_Server; }
    int LastErrorPosition() const override { return m_Server.nLastErrorPosition; }

protected:
    void DoConnect(const QString &) override { m_bConnected = true; }
    void DoDisconnect() override { m_bConnected = false; }
    std::int32_t DoExecuteSQL(const QString &sSql, TKqExParameters *Params) override
    {
        return m_Server.RunExecute(sSql, Params);
    }
    std::unique_ptr<TDataSet> DoCreateResultSet(
        const QString &sSql, TKqExParameters *Params, bool, std::int32_t, bool) override
    {
        return m_Server.RunQuery(sSql, Params);
    }
    bool DoIsConnected() const override { return m_bConnected; }
    bool DoInTransaction() const override { return m_Server.bInTransaction; }
    void DoBeginTrans() override { m_Server.bInTransaction = true; }
    void DoCommitTrans() override
    {
        m_Server.bInTransaction = false;
        ++m_Server.nCommits;
    }
    void DoRollbackTrans() override { m_Server.bInTransaction = false; }
    QString DoGetUserId() override { return QStringLiteral("fake_user"); }
    std::unique_ptr<TKqExSqlCommand> DoCreateSqlCommand() override;
    std::unique_ptr<TKqStoredProc> DoSetupStoredProc(const QString &, const TSPParamList &) override
    {
        return std::make_unique<TKqStoredProc>();
    }
    // Blocks the calling thread while the hold is on, then reports no result set. The run appears
    // neither in Statements nor in ProviderCalls.
    TDataSet *DoExecStoredProc(TKqStoredProc &, bool) override
    {
        m_Server.WaitAtStoredProcHold();
        return nullptr;
    }
    void DoCancelStoredProc(TKqStoredProc &) override
    {
        // Counted before the release, so a run that the cancel wakes already finds the new count.
        // The release switches the hold off for later runs as well, until HoldStoredProc is called
        // again.
        ++m_Server.nCancelStoredProc;
        m_Server.ReleaseStoredProc();
    }
    void DoSetupStoredProcParams(TKqStoredProc &, TKqExParameters &) override { }
    void DoReceiveStoredProcParams(TKqStoredProc &, TKqExParameters &) override { }
    void DoFreeProc(std::unique_ptr<TKqStoredProc>) override { }
    QStringList DoCreateSchemaList() override
    {
        Call(QStringLiteral("CreateSchemaList"), {});
        return m_Server.ssSchemas;
    }
    std::unique_ptr<TTableList> DoCreateTableList(const QString &sSchema, bool, bool) override
    {
        Call(QStringLiteral("CreateTableList"), { sSchema });
        return m_Server.OnTableList ? m_Server.OnTableList(sSchema) : std::make_unique<TTableList>();
    }
    std::unique_ptr<TColumnList> DoCreateTableColumnDetailList(const QString &sFullTableName) override
    {
        Call(QStringLiteral("CreateTableColumnDetailList"), { sFullTableName });
        return m_Server.OnColumnDetailList ? m_Server.OnColumnDetailList(sFullTableName)
                                           : std::make_unique<TColumnList>();
    }
    QString DoGetTablePrimaryKey(const QString &sFullTableName) override
    {
        Call(QStringLiteral("GetTablePrimaryKey"), { sFullTableName });
        // A table that is not in the hash gives an empty text, meaning no primary key.
        return m_Server.PrimaryKeys.value(sFullTableName);
    }
    // The call is recorded and can be made to fail, but the list is always empty: the server has
    // no hook for indexes, nor for foreign keys, constraints or procedure parameters.
    std::unique_ptr<TIndexList> DoCreateIndexList(const QString &sFullTableName) override
    {
        Call(QStringLiteral("CreateIndexList"), { sFullTableName });
        return std::make_unique<TIndexList>();
    }
    std::unique_ptr<TProcList> DoCreateProcedureList(const QString &sSchema) override
    {
        Call(QStringLiteral("CreateProcedureList"), { sSchema });
        return m_Server.OnProcedureList ? m_Server.OnProcedureList(sSchema) : std::make_unique<TProcList>();
    }
    std::unique_ptr<TSPParamList> DoCreateProcedureParameterList(
        const QString &sFullProcedureName, const QString &sOverloadId) override
    {
        Call(QStringLiteral("CreateProcedureParameterList"), { sFullProcedureName, sOverloadId });
        return std::make_unique<TSPParamList>();
    }
    std::unique_ptr<TFKList> DoCreateFkList(const QString &sPkFullTableName, const QString &sFkFullTableName) override
    {
        Call(QStringLiteral("CreateFkList"), { sPkFullTableName, sFkFullTableName });
        return std::make_unique<TFKList>();
    }
    std::unique_ptr<TConstraintList> DoCreateConstraintList(const QString &sFullTableName) override
    {
        Call(QStringLiteral("CreateConstraintList"), { sFullTableName });
        return std::make_unique<TConstraintList>();
    }
    QVariant DoGetDatabaseProperty(const QString &sPropertyName) override
    {
        Call(QStringLiteral("GetDatabaseProperty"), { sPropertyName });
        return m_Server.Properties.value(sPropertyName);
    }
    QString DoGetRDBMSName() override { return m_Server.sRDBMSName; }
    QString DoGetRDBMSVersion() override { return m_Server.sRDBMSVersion; }
    void DoApplyUpdate(TDataSet &) override { }
    void DoCancelUpdate(TDataSet &) override { }

private:
    // Records first and fails last, so a call listed in FailingProviderCalls still shows up in
    // ProviderCalls and still opens the transaction. CreateFkList for A and B is recorded as
    // "CreateFkList(A,B)", while FailingProviderCalls is matched by the bare name "CreateFkList".
    void Call(const QString &sName, const QStringList &Arguments)
    {
        m_Server.ProviderCalls << sName + u'(' + Arguments.join(u',') + u')';
        if (m_Server.bStatementsOpenTransaction)
            m_Server.bInTransaction = true;
        if (m_Server.FailingProviderCalls.contains(sName))
            throw EVelqError(sName + QLatin1String(" failed"));
    }

    TKqConnectionProviderKind m_Kind;
    TFakeVendorServer &m_Server;
    bool m_bConnected = false;
};

class TFakeVendorCommand : public TKqExSqlCommand
{
public:
    explicit TFakeVendorCommand(TFakeVendorServer &Server)
        : m_Server(Server)
    {
    }
    // Hands over the address of the command's own parameters, so that RunExecute can write output
    // values back into them.
    std::int32_t Execute() override { return m_Server.RunExecute(Sql(), &Parameters()); }
    // Does not end a wait at HoldStatements; a held statement goes on after ReleaseStatements.
    void CancelExecute() override { }

private:
    TFakeVendorServer &m_Server;
};

// Defined after TFakeVendorCommand because make_unique needs the complete class.
std::unique_ptr<TKqExSqlCommand> TFakeVendorProvider::DoCreateSqlCommand()
{
    return std::make_unique<TFakeVendorCommand>(m_Server);
}

} // namespace

// ---- Canned results

TCannedResult &TCannedResult::Column(const QString &sName, TFieldType Type, int nSize, bool bRequired)
{
    m_lstColumns.push_back({ sName, Type, nSize, bRequired });
    return *this;
}

TCannedResult &TCannedResult::Row(const QVariantList &Values)
{
    m_lstRows.push_back(Values);
    return *this;
}

TCannedResult &TCannedResult::MadeBy(std::function<std::unique_ptr<TDataSet>()> Make)
{
    m_Make = std::move(Make);
    return *this;
}

// Builds a fresh data set on each call, so a rule without bOnce can answer any number of
// statements. A function given to MadeBy takes precedence, and the columns and rows are then
// ignored.
std::unique_ptr<TDataSet> TCannedResult::Open() const
{
    if (m_Make)
        return m_Make();
    auto dataSet = std::make_unique<TMemDataSet>();
    for (const TColumn &column : m_lstColumns)
        dataSet->AddFieldDef(column.sName, column.Type, column.nSize, column.bRequired);
    // The field definitions must be complete before the data set is created, and it must exist
    // before rows can be appended.
    dataSet->CreateDataSet();
    for (const QVariantList &row : m_lstRows)
        dataSet->AppendRecord(row);
    dataSet->First();
    return dataSet;
}

// ---- Server

void TFakeVendorServer::AnswerQuery(const QString &sPart, TCannedResult Result, bool bOnce)
{
    TRule rule;
    rule.sPart = sPart;
    rule.bOnce = bOnce;
    rule.Result = std::move(Result);
    const std::lock_guard lock(m_Mutex);
    m_lstRules.push_back(std::move(rule));
}

// Rules are not tied to a kind of statement. A query that matches this rule gets an empty data set
// without columns, since Result stays unset; an execute that matches an AnswerQuery rule affects 0
// rows.
void TFakeVendorServer::AnswerExecute(const QString &sPart, int nRows, const QVariantMap &OutValues, bool bOnce)
{
    TRule rule;
    rule.sPart = sPart;
    rule.bOnce = bOnce;
    rule.nRows = nRows;
    rule.OutValues = OutValues;
    const std::lock_guard lock(m_Mutex);
    m_lstRules.push_back(std::move(rule));
}

void TFakeVendorServer::FailOn(const QString &sPart, const QString &sMessage, bool bOnce)
{
    TRule rule;
    rule.sPart = sPart;
    rule.bOnce = bOnce;
    rule.bFail = true;
    rule.sMessage = sMessage;
    const std::lock_guard lock(m_Mutex);
    m_lstRules.push_back(std::move(rule));
}

void TFakeVendorServer::HoldStoredProc()
{
    const std::lock_guard lock(m_Mutex);
    m_bHoldStoredProc = true;
}

void TFakeVendorServer::ReleaseStoredProc()
{
    {
        // The flag changes under the mutex so that a waiter cannot miss it between testing the
        // condition and falling asleep. The inner block ends before the notify, so woken threads
        // need not wait for this one to let go of the mutex.
        const std::lock_guard lock(m_Mutex);
        m_bHoldStoredProc = false;
    }
    // Both holds share this condition variable, so all waiters are woken: notify_one could pick
    // one waiting at the other hold, which would go back to sleep while the right one stays
    // blocked.
    m_HoldReleased.notify_all();
}

bool TFakeVendorServer::StoredProcWaiting() const
{
    const std::lock_guard lock(m_Mutex);
    return m_nWaitingAtHold > 0;
}

// One text is held at a time; a second call replaces the first.
void TFakeVendorServer::HoldStatements(const QString &sPart)
{
    const std::lock_guard lock(m_Mutex);
    m_sHeldStatements = sPart;
}

void TFakeVendorServer::ReleaseStatements()
{
    {
        const std::lock_guard lock(m_Mutex);
        m_sHeldStatements.clear();
    }
    m_HoldReleased.notify_all();
}

void TFakeVendorServer::WaitAtStoredProcHold()
{
    std::unique_lock lock(m_Mutex);
    // With the hold off, the wait returns without giving up the mutex, so the count is back to its
    // old value before StoredProcWaiting can see it. A count above 0 therefore means that a run
    // really reached the hold.
    ++m_nWaitingAtHold;
    m_HoldReleased.wait(lock, [this] { return !m_bHoldStoredProc; });
    --m_nWaitingAtHold;
}

// Returns a copy made under the lock, so the caller can walk through it while statements still
// arrive.
std::vector<TFakeStatement> TFakeVendorServer::Statements() const
{
    const std::lock_guard lock(m_Mutex);
    return m_lstStatements;
}

QStringList TFakeVendorServer::Sqls() const
{
    const std::lock_guard lock(m_Mutex);
    QStringList ss;
    for (const TFakeStatement &statement : m_lstStatements)
        ss << statement.sSql;
    return ss;
}

void TFakeVendorServer::ClearStatements()
{
    const std::lock_guard lock(m_Mutex);
    m_lstStatements.clear();
}

// Returns false and leaves Rule untouched when nothing matches. The statement is recorded either
// way, also when its rule makes it fail.
bool TFakeVendorServer::Receive(
    TFakeStatement::TKind Kind, const QString &sSql, const TKqExParameters *Params, TRule &Rule)
{
    const std::lock_guard lock(m_Mutex);
    TFakeStatement statement;
    statement.Kind = Kind;
    statement.sSql = sSql;
    // Parameters are copied now, before RunExecute fills in output values, so the record shows
    // them as they were sent. A null Params records none.
    for (qsizetype i = 0; Params && i < Params->ParamCount(); ++i)
        statement.Params.push_back(Params->GetParam(i));
    // Runs with the mutex held, so the callback must not call server methods that lock it, such as
    // Statements or AnswerQuery. It sees the state before this statement is recorded or opens a
    // transaction.
    if (OnReceive)
        OnReceive(statement);
    m_lstStatements.push_back(std::move(statement));
    if (bStatementsOpenTransaction)
        bInTransaction = true;
    // Searches from the newest rule back. With rules "select" and then "select a", the statement
    // "select a from t" gets the second; if that one was added with bOnce, the next such statement
    // falls through to the first.
    for (auto it = m_lstRules.rbegin(); it != m_lstRules.rend(); ++it) {
        if (!sSql.contains(it->sPart))
            continue;
        // Copied before the erase below destroys the original.
        Rule = *it;
        // The base of a reverse iterator points one element further on: for the last of three
        // rules (index 2) it is index 3, so stepping once more gives index 2, the rule itself. The
        // erase invalidates the iterator, hence the return right after it.
        if (it->bOnce)
            m_lstRules.erase(std::next(it).base());
        return true;
    }
    return false;
}

// The mutex is free again once Receive returns, so a function given to MadeBy may use the server.
std::unique_ptr<TDataSet> TFakeVendorServer::RunQuery(const QString &sSql, const TKqExParameters *Params)
{
    TRule rule;
    if (!Receive(TFakeStatement::skQuery, sSql, Params, rule))
        return TCannedResult().Open();
    if (rule.bFail)
        throw EVelqError(rule.sMessage);
    return rule.Result.Open();
}

// The rule is taken before the wait, so rules added while the statement is held do not change its
// answer. RunQuery has no such wait.
std::int32_t TFakeVendorServer::RunExecute(const QString &sSql, TKqExParameters *Params)
{
    TRule rule;
    const bool bRule = Receive(TFakeStatement::skExecute, sSql, Params, rule);
    {
        std::unique_lock lock(m_Mutex);
        // The test for an empty text is needed because every string contains the empty one;
        // without it all statements would block once ReleaseStatements has cleared the text.
        m_HoldReleased.wait(lock, [&] { return m_sHeldStatements.isEmpty() || !sSql.contains(m_sHeldStatements); });
    }
    if (!bRule)
        return 0;
    if (rule.bFail)
        throw EVelqError(rule.sMessage);
    for (qsizetype i = 0; Params && i < Params->ParamCount(); ++i) {
        TKqExParameter &param = Params->GetParam(i);
        // Input parameters are never overwritten, and names must match exactly: OutValues with
        // "ID" = 7 fills an output parameter ID but not one called Id. Outputs without an entry
        // keep their value.
        if (param.Direction != pdInput && rule.OutValues.contains(param.ParamName))
            param.Value = rule.OutValues.value(param.ParamName);
    }
    return rule.nRows;
}

// ---- Connection

TFakeVendorConnection::TFakeVendorConnection(TDBVendorOp *VendorOp, const QString &sConnectionString, bool bConnect)
    : m_Server(std::make_unique<TFakeVendorServer>())
{
    // The factories capture the plain pointer; it stays valid because the server is on the heap
    // and is destroyed after the connection.
    TFakeVendorServer *server = m_Server.get();
    const auto factory = [server](TKqConnectionProviderKind Kind) {
        return [server, Kind](TKqExConnection &Connection) -> std::unique_ptr<TKqConnectionProvider> {
            return std::make_unique<TFakeVendorProvider>(Connection, Kind, *server);
        };
    };
    // The factory registered before is kept, so that Unregister can put it back. With nested fakes
    // the last one made must go first, otherwise its destructor would bring back a factory whose
    // server is gone.
    m_PreviousInternal = RegisterConnectionProvider(cpkInternal, factory(cpkInternal));
    m_PreviousOdbc = RegisterConnectionProvider(cpkOdbc, factory(cpkOdbc));
    m_Logger.Start(m_Dir.filePath(QStringLiteral("velq.log")));
    m_Connection = std::make_unique<TKqExConnection>();
    m_Connection->SetLogger(&m_Logger);
    m_Connection->SetDatabaseName(QStringLiteral("fake"));
    m_Connection->SetConnectionString(sConnectionString);
    m_Connection->SetVendorOp(VendorOp);
    if (!bConnect)
        return;
    // A constructor that throws never gets its destructor run, so the factories have to be put
    // back here before the error goes on.
    try {
        m_Connection->Connect();
    } catch (...) {
        Unregister();
        throw;
    }
}

TFakeVendorConnection::~TFakeVendorConnection()
{
    Unregister();
}

// Drops the connection while its server and logger still exist. The saved factories are moved out,
// so this must run once per object: from the constructor's catch or from the destructor.
void TFakeVendorConnection::Unregister()
{
    m_Connection.reset();
    RegisterConnectionProvider(cpkInternal, std::move(m_PreviousInternal));
    RegisterConnectionProvider(cpkOdbc, std::move(m_PreviousOdbc));
}

QStringList LogTexts(TLogger &Logger, const QString &sFileName)
{
    // Stopped before the file is read, so that no line is added during the read.
    Logger.Terminate();
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The empty part after the final line break is skipped. A file that cannot be opened gives an
    // empty list above.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Only the texts: the time stamp and the level letter go.
    for (QString &sLine : lines)
        sLine = sLine.section(QStringLiteral(" : "), 2);
    return lines;
}

QStringList TFakeVendorConnection::LogLines()
{
    return LogTexts(m_Logger, m_Dir.filePath(QStringLiteral("velq.log")));
}
