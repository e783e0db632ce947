/*
 * Plays a database server for tests: the text of a statement picks what happens, while one
 * process-wide driver object logs events and counts statements that overlap. Commands, direct
 * execution and result sets all pass through RunScript, which registers a cancelable statement
 * with the connection, enters the driver, logs the text and acts on its first word. A result set
 * is built after that, either as a cursor that enters the driver again for each block or as a
 * small table in memory. TFakeProviderRegistration resets the driver and swaps the factories, so
 * it must exist before a connection asks for its provider.
 */
#include "support/FakeConnectionProvider.h"
#include "core/DataSet.h"
#include "core/MemDataSet.h"
#include "db/connection/ColumnList.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/TableList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <condition_variable>
#include <thread>

namespace {

// A statement on the fake driver that a cancel wakes.
class TFakeStatement : public IKqCancelableCommand
{
public:
    // The flag changes under the mutex, so a cancel cannot slip in unseen between the check and
    // the wait in SleepFor. The lock is given up before the notify so that the woken thread can
    // take it at once.
    void CancelCommand() noexcept override
    {
        {
            const std::lock_guard lock(m_Mutex);
            m_bCancelled = true;
        }
        m_Cancelled.notify_all();
    }
    // False when cancelled before the time was up.
    bool SleepFor(int nMs)
    {
        std::unique_lock lock(m_Mutex);
        // wait_for returns the predicate's last answer, true meaning cancelled, hence the
        // negation. The predicate is tested before waiting, so a cancel that came earlier ends the
        // sleep immediately.
        return !m_Cancelled.wait_for(lock, std::chrono::milliseconds(nMs), [this] { return m_bCancelled; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cancelled;
    bool m_bCancelled = false;
};

// Keeps the driver entered for a scope.
class TDriverUse
{
public:
    // Leaving in the destructor keeps the driver's count right when a statement throws; otherwise
    // later statements would be counted as overlaps.
    TDriverUse() { TFakeDriver::Instance().Enter(); }
    ~TDriverUse() { TFakeDriver::Instance().Leave(); }
};

// Rows 1..n of one integer column N, read in blocks as the data set asks;
// every block is a trip to the driver.
class TFakeCursor : public IProviderCursor
{
public:
    TFakeCursor(TKqExConnection &Connection, int nRows, int nFailAfter)
        : m_Connection(Connection)
        , m_nRows(nRows)
        , m_nFailAfter(nFailAfter)
    {
    }
    std::vector<TFieldDef> Open() override
    {
        TFieldDef def;
        def.sName = QStringLiteral("N");
        def.nDataType = ftInteger;
        return { def };
    }
    bool FetchBlock(TRowSink &sink, int nMaxRows) override
    {
        // The busy guard is taken before the driver is entered, so by reverse destruction the
        // driver is left before the guard ends.
        const TKqBusyGuard guard(m_Connection.BusyState());
        const TDriverUse use;
        for (int i = 0; i < nMaxRows && m_nNext < m_nRows; ++i) {
            // Checked before BeginRow, so no row is left half written. With blocks of 10 and a
            // failure after 15, the first block gives 1 to 10, the second gives 11 to 15 and then
            // throws.
            if (m_nFailAfter >= 0 && m_nNext >= m_nFailAfter)
                throw EVelqError(QStringLiteral("connection lost while fetching"));
            TRecordBuffer &row = sink.BeginRow();
            row.SetInt32(0, ++m_nNext);
            sink.EndRow();
        }
        // True while rows remain. For 20 rows in blocks of 10 the second block already answers
        // false, so no empty third block is needed.
        return m_nNext < m_nRows;
    }

private:
    TKqExConnection &m_Connection;
    int m_nRows;
    // A negative value means the fetch does not fail.
    int m_nFailAfter;
    int m_nNext = 0;
};

// The caller owns the result; the factories below wrap it in a unique_ptr at once.
TFakeConnectionProvider *MakeFake(TKqExConnection &Connection, TKqConnectionProviderKind Kind)
{
    return new TFakeConnectionProvider(Connection, Kind);
}

} // namespace

// ---- Driver

TFakeDriver &TFakeDriver::Instance()
{
    static TFakeDriver driver;
    return driver;
}

// The counts of living providers and of statements inside are left alone, since their later
// decrements would take a zeroed count below zero. Call it while no statement runs: the hooks are
// read without the mutex.
void TFakeDriver::Reset()
{
    const std::lock_guard lock(m_Mutex);
    m_ssLog.clear();
    m_ssConnectTexts.clear();
    m_nOverlaps.store(0);
    BeforeStatement = nullptr;
    OnRecord = nullptr;
    nConnectDelayMs.store(0);
    nDisconnectDelayMs.store(0);
    bFailConnect.store(false);
}

void TFakeDriver::Enter()
{
    // fetch_add gives the count before the addition, so anything but 0 means another statement is
    // inside. The newcomer is counted, not blocked: three at once make two overlaps.
    if (m_nInUse.fetch_add(1) != 0)
        ++m_nOverlaps;
    // Widens the window in which a second statement would be seen.
    std::this_thread::yield();
}

void TFakeDriver::Leave()
{
    m_nInUse.fetch_sub(1);
}

void TFakeDriver::Record(const QString &sWhat)
{
    {
        const std::lock_guard lock(m_Mutex);
        m_ssLog << sWhat;
    }
    // Called after the mutex is released, so the hook can call Log() without locking the same
    // mutex twice.
    if (OnRecord)
        OnRecord(sWhat);
}

QStringList TFakeDriver::Log() const
{
    const std::lock_guard lock(m_Mutex);
    return m_ssLog;
}

QStringList TFakeDriver::ConnectTexts() const
{
    const std::lock_guard lock(m_Mutex);
    return m_ssConnectTexts;
}

void TFakeDriver::AddConnectText(const QString &s)
{
    const std::lock_guard lock(m_Mutex);
    m_ssConnectTexts << s;
}

// ---- Provider

TFakeConnectionProvider::TFakeConnectionProvider(TKqExConnection &Connection, TKqConnectionProviderKind Kind)
    : TKqConnectionProvider(Connection)
    , m_Kind(Kind)
{
    ++TFakeDriver::Instance().nProvidersAlive;
}

TFakeConnectionProvider::~TFakeConnectionProvider()
{
    --TFakeDriver::Instance().nProvidersAlive;
}

void TFakeConnectionProvider::SendInfoMessage(const QString &sDescription)
{
    TKqInfoMessage message;
    message.Description = sDescription;
    // The status is not read after the call, so a handler's answer changes nothing here.
    TKqEventStatus status = esOK;
    DoInfoMessage(message, status);
}

std::int32_t TFakeConnectionProvider::RunScript(const QString &sSql)
{
    TFakeDriver &driver = TFakeDriver::Instance();
    TFakeStatement statement;
    // Registered before the hook and the script run, so a cancel that arrives early is remembered
    // by the statement and ends a following SLEEP at once.
    Connection().SetAsyncSQLCommand(&statement);
    // The statement lives on this stack frame, so the connection must drop its pointer on every
    // way out, thrown errors included. Declared after the statement, this object is destroyed
    // before it.
    struct TUnregister
    {
        TKqExConnection &Connection;
        ~TUnregister() { Connection.SetAsyncSQLCommand(nullptr); }
    } unregister { Connection() };
    const TDriverUse use;
    // Logged before the hook and the script, so statements that fail or are cancelled appear in
    // the log too.
    driver.Record(sSql);
    if (driver.BeforeStatement)
        driver.BeforeStatement(sSql);
    const QString sVerb = sSql.section(u' ', 0, 0);
    // Everything after the first space: "FAIL no such table" gives the verb FAIL and the error
    // text "no such table". Verbs are case-sensitive.
    const QString sArgument = sSql.section(u' ', 1);
    if (sVerb == QLatin1String("SLEEP") && !statement.SleepFor(sArgument.toInt()))
        throw EVelqError(QStringLiteral("canceled"));
    if (sVerb == QLatin1String("FAIL"))
        throw EVelqError(sArgument);
    return 1;
}

void TFakeConnectionProvider::DoConnect(const QString &sConnectionString)
{
    TFakeDriver &driver = TFakeDriver::Instance();
    if (driver.nConnectDelayMs.load() > 0)
        QThread::msleep(static_cast<unsigned long>(driver.nConnectDelayMs.load()));
    // Read after the delay, so a test can still make a connect fail while it is waiting. A refused
    // connect leaves no entry in ConnectTexts.
    if (driver.bFailConnect.load())
        throw EVelqError(QStringLiteral("server refused the connection"));
    driver.AddConnectText(sConnectionString);
    m_bConnected.store(true);
}

void TFakeConnectionProvider::DoDisconnect()
{
    TFakeDriver &driver = TFakeDriver::Instance();
    if (driver.nDisconnectDelayMs.load() > 0)
        QThread::msleep(static_cast<unsigned long>(driver.nDisconnectDelayMs.load()));
    // Recorded while the provider still counts as connected, which is what an OnRecord hook sees.
    driver.Record(QStringLiteral("disconnect"));
    m_bConnected.store(false);
}

std::int32_t TFakeConnectionProvider::DoExecuteSQL(const QString &sSql, TKqExParameters *)
{
    // Marks this path in the log: a direct run leaves "direct" and then the statement, while
    // TFakeSqlCommand adds no such mark.
    TFakeDriver::Instance().Record(QStringLiteral("direct"));
    return RunScript(sSql);
}

std::unique_ptr<TDataSet> TFakeConnectionProvider::DoCreateResultSet(
    const QString &sSql, TKqExParameters *, bool bBidirectional, std::int32_t, bool)
{
    // Runs first, so FAIL and a cancelled SLEEP throw before a data set exists. The driver is left
    // again on return, and the cursor enters it anew for each block.
    RunScript(sSql);
    const QString sVerb = sSql.section(u' ', 0, 0);
    const int nCount = sSql.section(u' ', 1, 1).toInt();
    if (sVerb == QLatin1String("ROWS") || sVerb == QLatin1String("FAILFETCH")) {
        auto dataSet = std::make_unique<TDataSet>();
        dataSet->SetFetchRows(10);
        dataSet->SetUniDirectional(!bBidirectional);
        // ROWS 25 becomes 25 rows with no failure (-1). FAILFETCH 25 becomes a million rows
        // failing after 25, so the error comes well before the natural end.
        dataSet->SetProviderCursor(std::make_unique<TFakeCursor>(Connection(),
            sVerb == QLatin1String("ROWS") ? nCount : 1000000, sVerb == QLatin1String("ROWS") ? -1 : nCount));
        dataSet->Open();
        return dataSet;
    }
    auto dataSet = std::make_unique<TMemDataSet>();
    dataSet->AddFieldDef(QStringLiteral("X"), ftInteger);
    dataSet->CreateDataSet();
    // The word may stand anywhere in the text; the result then keeps its column X but has no row.
    if (!sSql.contains(QLatin1String("NOROWS")))
        dataSet->AppendRecord({ 1 });
    dataSet->First();
    return dataSet;
}

void TFakeConnectionProvider::DoBeginTrans()
{
    const TDriverUse use;
    TFakeDriver::Instance().Record(QStringLiteral("begin"));
    // Set after the event is recorded, so an OnRecord hook still sees the state before the change;
    // commit and rollback keep the same order.
    m_bInTransaction.store(true);
}

void TFakeConnectionProvider::DoCommitTrans()
{
    const TDriverUse use;
    TFakeDriver::Instance().Record(QStringLiteral("commit"));
    m_bInTransaction.store(false);
}

void TFakeConnectionProvider::DoRollbackTrans()
{
    const TDriverUse use;
    TFakeDriver::Instance().Record(QStringLiteral("rollback"));
    m_bInTransaction.store(false);
}

QString TFakeConnectionProvider::DoGetUserId()
{
    const TDriverUse use;
    TFakeDriver::Instance().Record(QStringLiteral("userid"));
    return QStringLiteral("fake_user");
}

std::unique_ptr<TKqExSqlCommand> TFakeConnectionProvider::DoCreateSqlCommand()
{
    return std::make_unique<TFakeSqlCommand>(*this);
}

std::unique_ptr<TKqStoredProc> TFakeConnectionProvider::DoSetupStoredProc(const QString &, const TSPParamList &)
{
    return std::make_unique<TKqStoredProc>();
}

TDataSet *TFakeConnectionProvider::DoExecStoredProc(TKqStoredProc &, bool)
{
    // Running a procedure gives no data set, and nothing is logged.
    return nullptr;
}

QStringList TFakeConnectionProvider::DoCreateSchemaList()
{
    const TDriverUse use;
    TFakeDriver::Instance().Record(QStringLiteral("schemas"));
    return { QStringLiteral("public") };
}

// This list and the column, index, procedure, parameter, key and constraint lists come back empty
// without touching the driver, unlike the schema list, which is logged and can count as an
// overlap.
std::unique_ptr<TTableList> TFakeConnectionProvider::DoCreateTableList(const QString &, bool, bool)
{
    return std::make_unique<TTableList>();
}

std::unique_ptr<TColumnList> TFakeConnectionProvider::DoCreateTableColumnDetailList(const QString &)
{
    return std::make_unique<TColumnList>();
}

std::unique_ptr<TIndexList> TFakeConnectionProvider::DoCreateIndexList(const QString &)
{
    return std::make_unique<TIndexList>();
}

std::unique_ptr<TProcList> TFakeConnectionProvider::DoCreateProcedureList(const QString &)
{
    return std::make_unique<TProcList>();
}

std::unique_ptr<TSPParamList> TFakeConnectionProvider::DoCreateProcedureParameterList(const QString &, const QString &)
{
    return std::make_unique<TSPParamList>();
}

std::unique_ptr<TFKList> TFakeConnectionProvider::DoCreateFkList(const QString &, const QString &)
{
    return std::make_unique<TFKList>();
}

std::unique_ptr<TConstraintList> TFakeConnectionProvider::DoCreateConstraintList(const QString &)
{
    return std::make_unique<TConstraintList>();
}

QVariant TFakeConnectionProvider::DoGetDatabaseProperty(const QString &sPropertyName)
{
    // Logged without entering the driver, so reading a property does not count as an overlap.
    // Unknown names are logged too, before the throw.
    TFakeDriver::Instance().Record(QStringLiteral("property ") + sPropertyName);
    if (sPropertyName == QLatin1String("DBMS Name"))
        return QStringLiteral("FakeDB");
    throw EVelqError(QStringLiteral("unknown property"));
}

// ---- Command

TFakeSqlCommand::TFakeSqlCommand(TFakeConnectionProvider &Provider)
    : m_Provider(Provider)
{
}

// Parameters are logged with the values sent, then output ones are overwritten, and only then does
// the script run. An output parameter p1 holding 5 logs "param p1=5 bytes=" and afterwards holds
// "out-p1", even if the statement then fails.
std::int32_t TFakeSqlCommand::Execute()
{
    for (qsizetype i = 0; i < Parameters().ParamCount(); ++i) {
        TKqExParameter &param = Parameters().GetParam(i);
        TFakeDriver::Instance().Record(
            QStringLiteral("param %1=%2 bytes=%3")
                .arg(param.ParamName, param.Value.toString(), QString::fromLatin1(param.Bytes)));
        if (param.Direction == pdOutput || param.Direction == pdInputOutput) {
            param.Value = QStringLiteral("out-") + param.ParamName;
            // Bytes are replaced only where the caller supplied some, so a text parameter stays
            // without them.
            if (!param.Bytes.isEmpty())
                param.Bytes = QByteArrayLiteral("out-bytes");
        }
    }
    return m_Provider.RunScript(Sql());
}

// ---- Registration

TFakeProviderRegistration::TFakeProviderRegistration()
{
    // Clears logs, hooks and delays left by an earlier test before new providers can be made.
    TFakeDriver::Instance().Reset();
    // The factory returned by each registration is kept so that the destructor can put it back.
    m_PreviousInternal = RegisterConnectionProvider(cpkInternal, [](TKqExConnection &Connection) {
        return std::unique_ptr<TKqConnectionProvider>(MakeFake(Connection, cpkInternal));
    });
    m_PreviousOdbc = RegisterConnectionProvider(cpkOdbc, [](TKqExConnection &Connection) {
        return std::unique_ptr<TKqConnectionProvider>(MakeFake(Connection, cpkOdbc));
    });
}

// Restores what was registered at construction, so nested registrations must end in reverse order,
// as scopes do.
TFakeProviderRegistration::~TFakeProviderRegistration()
{
    RegisterConnectionProvider(cpkInternal, std::move(m_PreviousInternal));
    RegisterConnectionProvider(cpkOdbc, std::move(m_PreviousOdbc));
}

bool WaitUntil(const std::function<bool()> &Condition, int nTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!Condition()) {
        // The condition gets one last check, as it may have come true since the loop tested it.
        // Time is looked at only between rounds, so a slow condition or event handler can stretch
        // the wait.
        if (timer.elapsed() > nTimeoutMs)
            return Condition();
        // Lets queued events of this thread run, since the condition may depend on them; the short
        // sleep below leaves time to worker threads instead of spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}
