/*
 * Runs SQL on one database connection through a replaceable provider and the vendor operations
 * chosen once it is connected. Connect turns the stored definition into the provider's text;
 * statements then run on the calling thread through ExecuteSQL_ or OpenResultSet, or StartAsync
 * gives them as a job to a worker thread, whose run lies between BeginAsyncRun and EndAsyncRun.
 * The busy state decides whose run holds the connection. m_Mutex guards the workers and the
 * terminate event, m_ProviderMutex the exchange of providers, and m_CommandMutex the registered
 * command and the token of the cancelled run.
 */
#include "db/connection/KqExConnection.h"

#include "core/DataSet.h"
#include "core/DelimitedText.h"
#include "core/Logger.h"
#include "core/RunProcess.h"
#include "core/SecureRandom.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/DefinitionConversion.h"
#include "db/connection/KqCatalogCache.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnectionThread.h"
#include "db/connection/KqExSqlCommand.h"
#include "db/connection/SSHBridge.h"
#include "settings/KqOption.h"
#include "settings/OptionTypes.h"
#include "sql/KqExParameters.h"
#include "sql/ReservedWordList.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <limits>
#include <mutex>
#include <utility>

namespace {

// The sum of m_nCountedRuns over the connections of the process. Each connection changes its share
// under its own m_Mutex, so the sum itself has to be atomic.
std::atomic<std::int32_t> g_nRunningCount { 0 };

// Guards the three hooks below. It is held only to copy or exchange a hook, never while one runs,
// so a hook may itself set another hook.
std::mutex g_HookMutex;
std::function<void()> g_ConnectionCheck;
TERDocumentFactory g_ERDocumentFactory;
TVendorOpChooser g_VendorOpChooser;

// Used while no vendor operations are set: the neutral answers.
TDBVendorOp &NeutralVendorOp()
{
    static TDBVendorOp vendorOp;
    return vendorOp;
}

} // namespace

// Splits a command line into program and arguments and puts pwsh in place of PowerShell.
// "PowerShell -File a.ps1" gives pwsh, -File, a.ps1; a bare "otp.ps1" gives pwsh, otp.ps1, as a
// script is not a program of its own. An empty command gives an empty list.
QStringList OtpCommandArguments(const QString &sCommand)
{
    QStringList args = QProcess::splitCommand(sCommand);
    if (args.isEmpty())
        return args;
    const QString sProgram = args.first();
    if (sProgram.compare(QLatin1String("PowerShell"), Qt::CaseInsensitive) == 0
        || sProgram.compare(QLatin1String("PowerShell.exe"), Qt::CaseInsensitive) == 0)
        args.first() = QStringLiteral("pwsh");
    else if (sCommand.endsWith(QLatin1String(".ps1"))
        && !sCommand.startsWith(QLatin1String("PowerShell"), Qt::CaseInsensitive))
        args.prepend(QStringLiteral("pwsh"));
    return args;
}

namespace {

// Level is used directly as the index into each table, so the enum has to run from read
// uncommitted (0) through read committed and repeatable read to serializable (3). Families without
// a table get an empty string, which SetIsolationLebel takes as nothing to send.
QString IsolationStatement(TDBVendorFamily Family, TDBIsolationLebel Level)
{
    static const char *const kSetTransaction[]
        = { "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", "SET TRANSACTION ISOLATION LEVEL READ COMMITTED",
              "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ", "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE" };
    // Oracle has only two of the four levels: 0 and 1 both become read committed, 2 and 3 both
    // become serializable, so a request never ends up weaker than asked.
    static const char *const kOracle[]
        = { "ALTER SESSION SET ISOLATION_LEVEL = READ COMMITTED", "ALTER SESSION SET ISOLATION_LEVEL = READ COMMITTED",
              "ALTER SESSION SET ISOLATION_LEVEL = SERIALIZABLE", "ALTER SESSION SET ISOLATION_LEVEL = SERIALIZABLE" };
    static const char *const kDB2[] = { "set current isolation UR", "set current isolation CS",
        "set current isolation RS", "set current isolation RR" };
    static const char *const kMySQL[] = { "SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED",
        "SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED",
        "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ",
        "SET SESSION TRANSACTION ISOLATION LEVEL SERIALIZABLE" };
    switch (Family) {
    case dvfOracle:
        return QLatin1String(kOracle[Level]);
    case dvfSQLServer:
    case dvfPostgreSQL:
    case dvfPostgreSQL72:
        return QLatin1String(kSetTransaction[Level]);
    case dvfDB2:
        return QLatin1String(kDB2[Level]);
    case dvfMySQL:
        return QLatin1String(kMySQL[Level]);
    case dvfOther:
    case dvfSQLServerCE:
        break;
    }
    return QString();
}

} // namespace

TKqExConnection::TKqExConnection()
    : m_nLastExecuteTickCount(GetTickCount())
    , m_nCacheVersion(static_cast<quint32>(SecureRandom(std::int32_t(2100000000))))
    , m_Cache(std::make_unique<TKqCatalogCache>())
    , m_Color(clNone)
    , m_Logger(&GlobalLogger())
{
}

// Workers hold a reference to this connection, so each one has to end before the members go. They
// are told to abandon their work first, then the running statement is cancelled, and only then are
// they waited for.
TKqExConnection::~TKqExConnection()
{
    m_LivenessToken.reset();
    std::vector<TKqExQueryThread *> workers;
    {
        // Only the pointers are gathered under the lock. Waiting with m_Mutex held would block for
        // good on a worker that needs it, for example in WorkerEnded.
        const std::lock_guard lock(m_Mutex);
        for (const auto &worker : m_lstWorkers)
            workers.push_back(worker.get());
    }
    for (TKqExQueryThread *worker : workers)
        worker->Abandon();
    // A statement still running on a worker would keep it from ending.
    if (!workers.empty())
        CancelAsyncSQLCommand();
    for (TKqExQueryThread *worker : workers)
        worker->wait();
    // Freed only after each wait: destroying a QThread that still runs ends the process.
    m_lstWorkers.clear();
}

// ---- Definition and state

TKqSqlTerminateEvent TKqExConnection::OnSqlTerminate() const
{
    const std::lock_guard lock(m_Mutex);
    return m_OnSqlTerminate;
}

void TKqExConnection::SetOnSqlTerminate(TKqSqlTerminateEvent Event)
{
    const std::lock_guard lock(m_Mutex);
    m_OnSqlTerminate = std::move(Event);
}

void TKqExConnection::SetLogger(TLogger *Logger)
{
    m_Logger = Logger ? Logger : &GlobalLogger();
}

void TKqExConnection::LogInfo(const QString &sText) const
{
    if (Log().IsStarted())
        Log().Write(m_sDatabaseName + sText, llInfo);
}

void TKqExConnection::LogDebug(const QString &sText) const
{
    if (Log().IsStarted())
        Log().Write(m_sDatabaseName + sText, llDebug);
}

TDBVendorOp &TKqExConnection::Vendor() const
{
    return m_VendorOp ? *m_VendorOp : NeutralVendorOp();
}

// Keeps the level even when nothing is sent, so BeginTrans can apply it later. Without vendor
// operations, or for a family without a statement, that is all it does. A failed statement also
// triggers the process-wide connection check before the exception goes on.
void TKqExConnection::SetIsolationLebel(TDBIsolationLebel Level)
{
    m_IsolationLebel = Level;
    if (!m_VendorOp)
        return;
    const QString sSql = IsolationStatement(m_VendorOp->VendorFamily(), Level);
    if (sSql.isEmpty())
        return;
    try {
        ExecuteSQL(sSql, nullptr);
    } catch (const std::exception &e) {
        if (Log().IsStarted())
            Log().WriteError(m_sDatabaseName + QLatin1String(" : Isolation level : ") + ExceptionMessage(e));
        CheckDatabaseConnections();
        throw;
    }
}

// A single blank stands for "not asked yet": the first call fetches the vendor's character and
// keeps it, and ChooseVendorOp writes the blank back after a connect. A vendor that answers with a
// blank itself gives an empty string here and is asked again next time. QuoteCharEnd works the
// same way.
QString TKqExConnection::QuoteCharStart()
{
    const std::lock_guard lock(m_Mutex);
    if (m_sQuoteCharStart == QLatin1String(" "))
        m_sQuoteCharStart = Vendor().QuoteCharStart();
    return m_sQuoteCharStart == QLatin1String(" ") ? QString() : m_sQuoteCharStart;
}

QString TKqExConnection::QuoteCharEnd()
{
    const std::lock_guard lock(m_Mutex);
    if (m_sQuoteCharEnd == QLatin1String(" "))
        m_sQuoteCharEnd = Vendor().QuoteCharEnd();
    return m_sQuoteCharEnd == QLatin1String(" ") ? QString() : m_sQuoteCharEnd;
}

void TKqExConnection::SetQuoteCharStart(const QString &s)
{
    const std::lock_guard lock(m_Mutex);
    m_sQuoteCharStart = s;
}

void TKqExConnection::SetQuoteCharEnd(const QString &s)
{
    const std::lock_guard lock(m_Mutex);
    m_sQuoteCharEnd = s;
}

// Gives the metadata queries a provider of their own. Null sends them back to the main provider,
// so m_ConnectionProviderMeta is null only when there is no provider at all.
void TKqExConnection::SetConnectionProviderMeta(std::unique_ptr<TKqConnectionProvider> Provider)
{
    const std::lock_guard lock(m_ProviderMutex);
    m_OwnedMetaProvider = std::move(Provider);
    m_ConnectionProviderMeta = m_OwnedMetaProvider ? m_OwnedMetaProvider.get() : m_ConnectionProvider.get();
}

bool TKqExConnection::IsInternalConnection() const
{
    const std::lock_guard lock(m_ProviderMutex);
    return m_ConnectionProvider && m_ConnectionProvider->Kind() == cpkInternal;
}

TInternalDBProviderType TKqExConnection::InternalDBProviderType() const
{
    const std::lock_guard lock(m_ProviderMutex);
    if (!m_ConnectionProvider || m_ConnectionProvider->Kind() != cpkInternal)
        return iptUnknown;
    return m_ConnectionProvider->InternalDBProviderType();
}

bool TKqExConnection::Connected() const
{
    const std::lock_guard lock(m_ProviderMutex);
    return m_ConnectionProvider && m_ConnectionProvider->IsConnected();
}

void TKqExConnection::SetConnected(bool bConnected)
{
    if (bConnected)
        Connect();
    else
        Disconnect(false);
}

TKqExQueryThread *TKqExConnection::SqlThread() const
{
    const std::lock_guard lock(m_Mutex);
    return m_SqlThread;
}

// Takes this connection's runs out of the process-wide count at once. With 2 runs counted here and
// 5 in all, the total drops to 3 and the own count to 0, so a later UncountRun for those runs
// finds 0 and subtracts nothing twice.
void TKqExConnection::SetDisposing(bool bDisposing)
{
    const std::lock_guard lock(m_Mutex);
    m_bDisposing.store(bDisposing);
    if (bDisposing)
        g_nRunningCount -= std::exchange(m_nCountedRuns, 0);
}

// Returns whether the run was counted, which the caller has to give back to UncountRun. The
// disposing flag is read under the mutex SetDisposing holds, so no run can slip into the count
// after it was emptied.
bool TKqExConnection::CountRun()
{
    const std::lock_guard lock(m_Mutex);
    if (m_bDisposing.load())
        return false;
    ++m_nCountedRuns;
    ++g_nRunningCount;
    return true;
}

void TKqExConnection::UncountRun(bool bCounted)
{
    const std::lock_guard lock(m_Mutex);
    if (!bCounted || m_nCountedRuns == 0)
        return;
    --m_nCountedRuns;
    --g_nRunningCount;
}

TKqBusyReservation TKqExConnection::ReserveBusy()
{
    TKqBusyReservation reservation = TryReserveBusy();
    if (!reservation.IsHeld())
        throw TKqDBException(KqConnectionText::BusySql());
    return reservation;
}

// The caller has to check IsHeld, as a busy connection gives back a reservation that is not held;
// ReserveBusy turns that case into an exception.
TKqBusyReservation TKqExConnection::TryReserveBusy()
{
    TKqBusyReservation reservation(m_BusyState, m_BusyState.TryAcquire(true));
    // A new run starts without the cancel of an earlier reserved run, which
    // would otherwise cut its fetches short.
    if (reservation.IsHeld() && !IsBusySqlThread()) {
        const std::lock_guard lock(m_CommandMutex);
        m_bCancelRequest.store(false);
    }
    return reservation;
}

// ---- Connect and disconnect

void TKqExConnection::SetProvider(std::unique_ptr<TKqConnectionProvider> Provider)
{
    // Declared before the lock, so the old providers are destroyed after m_ProviderMutex is
    // released, the metadata one first. Closing a session may take long, and Connected or
    // CancelAsyncSql would otherwise wait for it.
    std::unique_ptr<TKqConnectionProvider> oldProvider;
    std::unique_ptr<TKqConnectionProvider> oldMeta;
    const std::lock_guard lock(m_ProviderMutex);
    oldMeta = std::move(m_OwnedMetaProvider);
    oldProvider = std::exchange(m_ConnectionProvider, std::move(Provider));
    // A metadata provider belongs to the session it was set for, so a new main provider serves the
    // metadata queries too until SetConnectionProviderMeta is called again.
    m_ConnectionProviderMeta = m_ConnectionProvider.get();
}

void TKqExConnection::SetSSHBridge(std::unique_ptr<TSSHBridge> Bridge)
{
    // Destroyed outside the lock, like the providers in SetProvider, so CancelAsyncSql is not held
    // up while a tunnel closes.
    std::unique_ptr<TSSHBridge> old;
    {
        const std::lock_guard lock(m_ProviderMutex);
        old = std::exchange(m_SSHBridge, std::move(Bridge));
    }
}

// Does nothing when already connected. Otherwise it reads the definition, installs a provider of
// the right kind, completes the password where a command supplies it, opens the session and then
// settles the product. An exception on the way leaves the steps after it undone.
void TKqExConnection::Connect()
{
    if (Connected())
        return;
    const TKqBusyGuard guard(m_BusyState);
    LogInfo(QStringLiteral(" : Connect Database start"));

    const QStringList list = ReadDelimitedText(m_sConnectionString, u';', true);
    // The old provider goes before the definition is judged, so an unknown driver leaves the
    // connection with no provider rather than with the one of an earlier definition.
    SetProvider(nullptr);

    const QString sConnectionType = ValueOfName(list, QStringLiteral("__ConnectionType"));
    QString sConnectionText;
    // The default holds for two of the four branches below: ODBC definitions and those of any
    // other type, read as ADO, both run through the ODBC provider. Only the text conversion
    // differs.
    TKqConnectionProviderKind kind = cpkOdbc;
    QString sProduct = QStringLiteral("ODBC");
    if (sConnectionType.compare(QLatin1String("dbExpress"), Qt::CaseInsensitive) == 0) {
        sConnectionText = ConvertDbExpressDefinition(m_sConnectionString);
        if (sConnectionText.isEmpty())
            throw EVelqError(KqConnectionText::UnknownDatabaseDriver());
        kind = cpkInternal;
        sProduct = GetConnectionStringValue(sConnectionText, QStringLiteral("ProviderName"));
    } else if (sConnectionType.compare(QLatin1String("Internal"), Qt::CaseInsensitive) == 0) {
        sConnectionText = m_sConnectionString;
        kind = cpkInternal;
        sProduct = ValueOfName(list, QStringLiteral("ProviderName"));
    } else if (sConnectionType.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0) {
        sConnectionText = OdbcDefinitionToOleDbString(m_sConnectionString);
    } else {
        sConnectionText = AdoDefinitionToOleDbString(m_sConnectionString);
    }
    const TKqConnectionProviderFactory factory = ConnectionProviderFactory(kind);
    if (!factory)
        throw EVelqError(QStringLiteral("driver not available on this system: ") + sProduct);
    // Installed before it connects, so a cancel from another thread can find the provider through
    // m_ConnectionProvider while the session is still being opened.
    SetProvider(factory(*this));

    const QString sColor = ValueOfName(list, QStringLiteral("__Color"));
    // A colour that cannot be read becomes clNone. A definition without one leaves the colour as
    // it was.
    if (!sColor.isEmpty() && !ReadColorValue(sColor, m_Color))
        m_Color = clNone;

    const QString sOtpCommand = ValueOfName(list, QStringLiteral("OTPCommand"));
    // The command runs only when the definition has no password, so a stored password wins over
    // it.
    if (ValueOfName(list, QStringLiteral("Password")).isEmpty() && !sOtpCommand.isEmpty()) {
        // A command that came with an imported definition runs only once the
        // user has seen it and agreed.
        if (HasImportedOTPCommand(m_sDatabaseName)) {
            // Declining leaves by EVelqAbort before the command is started, and the imported mark
            // stays, so the next connect asks again. After consent the mark is cleared and the
            // question does not return.
            if (!ShellServices().MainWindow().ConfirmImportedCommand(m_sDatabaseName, sOtpCommand))
                throw EVelqAbort();
            ClearImportedOTPCommand(m_sDatabaseName);
        }
        QString sOutput;
        // Never longer than the opener waits for the whole connect.
        constexpr int kOtpCommandTimeoutMs = 180 * 1000;
        if (RunProcessAndCapture(OtpCommandArguments(sOtpCommand), sOutput, kOtpCommandTimeoutMs) != 0)
            throw EVelqError(KqConnectionText::OtpCommandFailed());
        // Only the first line of the output is the password. "123456\r\n" is cut at the CR to
        // "123456"; "a\nb\r\n" is cut to "a\nb" by the first step and to "a" by the second.
        // Without the cut the line end would become part of the password.
        const qsizetype nCr = sOutput.indexOf(u'\r');
        if (nCr >= 0)
            sOutput.truncate(nCr);
        const qsizetype nLf = sOutput.indexOf(u'\n');
        if (nLf >= 0)
            sOutput.truncate(nLf);
        // The password goes into the text handed to the provider only: the
        // definition itself never holds it.
        QStringList prepared = ReadDelimitedText(sConnectionText, u';', true);
        SetValueOfName(prepared, QStringLiteral("Password"), sOutput);
        sConnectionText = WriteDelimitedText(prepared, u';', true);
    }

    m_ConnectionProvider->Connect(sConnectionText);
    // ODBC diagnostics and the native drivers' notices (PostgreSQL's RAISE
    // NOTICE) alike reach the connection's information-message event.
    m_ConnectionProvider->SetOnInfoMessage(
        [this](const TKqInfoMessage &Message, TKqEventStatus &Status) { ForwardInfoMessage(Message, Status); });
    // The new session may belong to another user, so the name GetUserId remembered is dropped.
    m_bUserId = false;
    m_sUserId.clear();
    // Needs the open session, as the chooser is given the connection to find out which product it
    // talks to. If it throws, the session is closed again and Connect fails.
    ChooseVendorOp();
    ClearCatalogCaches();
    // A new session starts in its default schema.
    m_nCurrentSchema_ExecSqlCount = -1;
    LogInfo(QStringLiteral(" : Connect Database end"));
}

// Asks the chooser for the vendor operations of the new session. Without a chooser it returns at
// once, and both the operations and the quote characters stay as they were.
void TKqExConnection::ChooseVendorOp()
{
    TVendorOpChooser chooser;
    {
        const std::lock_guard lock(g_HookMutex);
        chooser = g_VendorOpChooser;
    }
    if (!chooser)
        return;
    // The products' checks (and the session set-up of the one that claims the
    // connection) run here only, never again on a later look-up.
    m_VendorOp = nullptr;
    try {
        // While the chooser runs, m_VendorOp is null. A statement it sends through ExecuteSQL is
        // therefore run without the Oracle TRUNCATE path and leaves no entry in GetLastError when
        // it fails, as a failed check is no error of the user's.
        m_VendorOp = chooser(*this);
    } catch (...) {
        // A connection whose product could not be settled is not handed out.
        try {
            // A failure to close is only logged, because the caller needs the chooser's error,
            // which the bare throw below raises again once the inner handler has ended.
            DisconnectNow();
        } catch (const std::exception &e) {
            if (Log().IsStarted())
                Log().WriteError(m_sDatabaseName + QLatin1String(" : Disconnect : ") + ExceptionMessage(e));
        }
        throw;
    }
    // The quote characters belong to the chosen object.
    SetQuoteCharStart(QStringLiteral(" "));
    SetQuoteCharEnd(QStringLiteral(" "));
}

// Passes a provider's message on if there is a receiver and receiving is switched on. A message
// held back leaves Status untouched.
void TKqExConnection::ForwardInfoMessage(const TKqInfoMessage &Message, TKqEventStatus &Status)
{
    if (!m_OnInfoMessage || !m_bReceiveInfoMessage)
        return;
    // The DB2 CLI driver reports every truncated-to-fit value; nobody reads it.
    if (m_VendorOp && m_VendorOp->VendorFamily() == dvfDB2
        && Message.Description.trimmed().startsWith(QLatin1String("CLI0005W"), Qt::CaseInsensitive))
        return;
    m_OnInfoMessage(*this, Message, Status);
}

// Closes the session on the calling thread, or on a worker of its own when bAsync is set. The
// second form still returns only when the worker is done or the user cancels, but it keeps
// handling events meanwhile, so other code of this thread can run inside the call.
void TKqExConnection::Disconnect(bool bAsync)
{
    LogInfo(QStringLiteral(" : Disconnect Database start"));
    ClearCatalogCaches();
    if (!bAsync) {
        const TKqBusyGuard guard(m_BusyState);
        m_bCancelRequest.store(false);
        DisconnectNow();
        LogInfo(QStringLiteral(" : Disconnect Database end"));
        return;
    }

    TAsyncJob job;
    job.RunMode = trmDisconnect;
    // The reservation travels inside the job, so the connection stays taken as long as the worker
    // holds the job, even when this call has already left after a cancel.
    job.Reservation = TKqBusyReservation(m_BusyState, m_BusyState.TryAcquire(false));
    if (!job.Reservation.IsHeld())
        throw TKqDBException(KqConnectionText::BusySql());
    m_bCancelRequest.store(false);
    TKqExQueryThread *worker = nullptr;
    {
        const std::lock_guard lock(m_Mutex);
        m_nCancelledRun = 0;
        m_lstWorkers.push_back(std::make_unique<TKqExQueryThread>(*this));
        worker = m_lstWorkers.back().get();
        // Keeps ReapFinishedWorkers from freeing the worker while the loop below still looks at
        // it: an event handled there may start a statement and so reap the finished workers.
        worker->m_bAwaited.store(true);
    }
    worker->SetJob(std::move(job));
    worker->start();
    // Each turn handles the pending events and then waits at most 20 ms for the worker, so the
    // window stays usable without the loop taking a whole processor.
    while (!worker->isFinished() && !m_bCancelRequest.load()) {
        QCoreApplication::processEvents();
        worker->wait(20);
    }
    if (m_bCancelRequest.load()) {
        // The worker finishes on its own; the connection waits for it before
        // it is freed.
        worker->Abandon();
        // From here nobody looks at the worker any more, so the next StartAsync may free it once
        // it has finished.
        worker->m_bAwaited.store(false);
        throw TKqDBException(KqConnectionText::SqlCancelled());
    }
    // Copied first, because erasing the worker from the list frees it together with its error
    // text.
    const QString sError = worker->Error();
    {
        const std::lock_guard lock(m_Mutex);
        std::erase_if(m_lstWorkers, [worker](const auto &w) { return w.get() == worker; });
    }
    if (!sError.isEmpty())
        throw TKqDBException(sError);
    m_bCancelRequest.store(false);
    LogInfo(QStringLiteral(" : Disconnect Database end"));
}

// Expects the caller to have settled the busy state. The provider object stays installed after its
// session is closed; Connect replaces it.
void TKqExConnection::DisconnectNow()
{
    m_bDisconnecting.store(true);
    // Lowers the flag on each way out, the early return and an exception included.
    struct TClear
    {
        std::atomic<bool> &b;
        ~TClear() { b.store(false); }
    } clear { m_bDisconnecting };
    if (!m_ConnectionProvider)
        return;
    // An open transaction is rolled back explicitly, as what a server or driver does with one at
    // disconnect differs.
    if (m_ConnectionProvider->InTransaction())
        RollbackTrans();
    m_ConnectionProvider->Disconnect();
    // Lives outside the block that holds the lock, so the metadata provider is destroyed only
    // after m_ProviderMutex is free again.
    std::unique_ptr<TKqConnectionProvider> oldMeta;
    if (m_OwnedMetaProvider) {
        m_OwnedMetaProvider->Disconnect();
        const std::lock_guard lock(m_ProviderMutex);
        oldMeta = std::move(m_OwnedMetaProvider);
        m_ConnectionProviderMeta = m_ConnectionProvider.get();
    }
}

void TKqExConnection::BeginTrans()
{
    const TKqBusyGuard guard(m_BusyState);
    if (!m_ConnectionProvider)
        throw EVelqError(QStringLiteral("Not connected"));
    m_ConnectionProvider->BeginTrans();
    try {
        // Sent after the transaction has begun: PostgreSQL's SET TRANSACTION acts on the current
        // transaction only and would be lost before it. SetIsolationLebel is called with the level
        // already kept, so nothing changes but the server's setting.
        SetIsolationLebel(m_IsolationLebel);
    } catch (...) {
        // A transaction whose level could not be set is not handed out.
        try {
            // Goes to the provider directly. A failure here is logged and must not replace the
            // error of the isolation statement, which is raised again below.
            m_ConnectionProvider->RollbackTrans();
        } catch (const std::exception &e) {
            if (Log().IsStarted())
                Log().WriteError(m_sDatabaseName + QLatin1String(" : Rollback transaction : ") + ExceptionMessage(e));
        }
        throw;
    }
    LogInfo(QStringLiteral(" : Begin transaction"));
}

// Unlike BeginTrans, this sends no isolation statement, so the level kept in m_IsolationLebel is
// not applied here.
void TKqExConnection::BeginReadOnlyTrans()
{
    const TKqBusyGuard guard(m_BusyState);
    if (!m_ConnectionProvider)
        throw EVelqError(QStringLiteral("Not connected"));
    m_ConnectionProvider->BeginReadOnlyTrans();
    LogInfo(QStringLiteral(" : Begin read-only transaction"));
}

void TKqExConnection::CommitTrans()
{
    const TKqBusyGuard guard(m_BusyState);
    if (!m_ConnectionProvider)
        throw EVelqError(QStringLiteral("Not connected"));
    m_ConnectionProvider->CommitTrans();
    LogInfo(QStringLiteral(" : Commit transaction"));
}

void TKqExConnection::RollbackTrans()
{
    const TKqBusyGuard guard(m_BusyState);
    if (!m_ConnectionProvider)
        throw EVelqError(QStringLiteral("Not connected"));
    m_ConnectionProvider->RollbackTrans();
    LogInfo(QStringLiteral(" : Rollback transaction"));
}

bool TKqExConnection::InTransaction() const
{
    const std::lock_guard lock(m_ProviderMutex);
    return m_ConnectionProvider && m_ConnectionProvider->InTransaction();
}

QString TKqExConnection::GetUserId()
{
    // A flag of its own tells whether the name is known, so an empty name is remembered as well.
    // It is set only after the provider has answered; a call that throws is tried again next time.
    // Connect clears it.
    if (m_bUserId)
        return m_sUserId;
    const TKqBusyGuard guard(m_BusyState);
    if (!m_ConnectionProvider)
        throw EVelqError(QStringLiteral("Not connected"));
    m_sUserId = m_ConnectionProvider->GetUserId();
    m_bUserId = true;
    return m_sUserId;
}

// Staging counts as production here. The comparison is exact, so only the lower-case words match,
// and a definition without the entry gives false.
bool TKqExConnection::IsProductionDatabase() const
{
    const QString sType = GetConnectionStringValue(m_sConnectionString, QStringLiteral("__DatabaseType"));
    return sType == QLatin1String("production") || sType == QLatin1String("staging");
}

QString TKqExConnection::GetFullProvider()
{
    return Vendor().GetFullProvider(*this);
}

TCaseIdentifier TKqExConnection::CaseIdentifier()
{
    return Vendor().CaseIdentifier();
}

QString TKqExConnection::GetRDBMSName()
{
    const TKqBusyGuard guard(m_BusyState);
    return Vendor().GetRDBMSName(*this);
}

QString TKqExConnection::GetRDBMSVersion()
{
    const TKqBusyGuard guard(m_BusyState);
    return Vendor().GetRDBMSVersion(*this);
}

QWidget *TKqExConnection::ShowControlPanel(QWidget *Form)
{
    {
        // The busy check only: the panel's statements take the reservation
        // themselves, from a worker the window waits for.
        const TKqBusyGuard guard(m_BusyState);
    }
    return Vendor().ShowControlPanel(*this, Form);
}

// ---- Names

QString TKqExConnection::SafedIdentifier(const QString &sIdentifier)
{
    // A name stays bare only if the server's own folding would leave it unchanged. With ciLower,
    // orders stays bare and Orders becomes "Orders"; any other case rule is treated as upper,
    // where it is ORDERS that stays bare.
    const QString sFolded = CaseIdentifier() == ciLower ? sIdentifier.toLower() : sIdentifier.toUpper();
    // A reserved word left bare is a syntax error (create database order),
    // so it is quoted like any name the server would not read as written.
    if (IsAsciiIdentifier(sIdentifier) && sIdentifier == sFolded && !GetReservedWords().Contains(sIdentifier))
        return sIdentifier;
    const QString sStart = QuoteCharStart();
    const QString sEnd = QuoteCharEnd();
    // Only the closing character needs doubling, since it alone would end the name early. With [
    // and ] as quote characters, a]b becomes [a]]b]. Without a closing character the inside is
    // left as it is.
    QString sInner = sIdentifier;
    if (!sEnd.isEmpty())
        sInner.replace(sEnd, sEnd + sEnd);
    return sStart + sInner + sEnd;
}

// Quotes each name of a comma list on its own and joins them without blanks. With upper-case
// folding and double quotes, "ID, Name" becomes ID,"Name".
QString TKqExConnection::SafedIdentifierCommaText(const QString &sIdentifier)
{
    QStringList items = ReadDelimitedText(sIdentifier, u',', true);
    for (QString &sItem : items)
        sItem = SafedIdentifier(sItem.trimmed());
    return items.join(u',');
}

QString TKqExConnection::SafedFullObjectName(const QString &sSchemaName, const QString &sTableName)
{
    return Vendor().SafedFullObjectName(sSchemaName, sTableName, QuoteCharStart(), QuoteCharEnd(), true);
}

void TKqExConnection::SepalateFullObjectName(
    const QString &sSafedFullObjectName, QString &sSchemaName, QString &sTableName)
{
    Vendor().SepalateFullObjectName(sSafedFullObjectName, sSchemaName, sTableName, QuoteCharStart(), QuoteCharEnd());
}

// ---- ER document

void TKqExConnection::LoadERObjects(const QString &sFileName)
{
    // The old document goes first, so a file that cannot be opened leaves none loaded, while
    // m_sERFileName already has the new name. An empty name just unloads.
    m_ERDocument.reset();
    m_sERFileName = sFileName;
    if (sFileName.isEmpty())
        return;
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(sFileName, file.errorString()));
    TERDocumentFactory factory;
    {
        const std::lock_guard lock(g_HookMutex);
        factory = g_ERDocumentFactory;
    }
    if (!factory)
        throw EVelqError(QStringLiteral("ER documents cannot be read here: ") + sFileName);
    m_ERDocument = factory();
    m_ERDocument->OpenDocument(file, sFileName);
}

// ---- Statements

namespace {

// The text with every secret in it written as asterisks.
QString MaskSecrets(QString sText, const QStringList &ssSecrets)
{
    // An empty secret has to be skipped, because QString::replace would put the asterisks between
    // all the characters of the text. The mask is eight asterisks whatever the secret's length, so
    // it does not tell how long the secret is.
    for (const QString &sSecret : ssSecrets)
        if (!sSecret.isEmpty())
            sText.replace(sSecret, QStringLiteral("********"));
    return sText;
}

} // namespace

std::int32_t TKqExConnection::ExecuteSQL(const QString &sSql, TKqExParameters *Params)
{
    return ExecuteSQL_(sSql, Params, {});
}

std::int32_t TKqExConnection::ExecuteSQL(const QString &sSql, const QStringList &ssSecrets)
{
    return ExecuteSQL_(sSql, nullptr, ssSecrets);
}

// The common way of the ExecuteSQL overloads: it runs the statement through a fresh command with
// copies of the parameters and returns the affected records. The secrets are masked in the log, in
// the recorded error and in the exception, but the server gets the statement as given.
std::int32_t TKqExConnection::ExecuteSQL_(const QString &sSql, TKqExParameters *Params, const QStringList &ssSecrets)
{
    const TKqBusyGuard guard(m_BusyState);
    QElapsedTimer timer;
    timer.start();
    // The line is built only for a started log: bulk statements are large.
    if (Log().IsStarted())
        LogDebug(QLatin1String(" : ExecuteSQL:") + MaskSecrets(sSql, ssSecrets));
    if (!m_ConnectionProvider)
        throw EVelqError(QStringLiteral("Not connected"));
    try {
        const bool bNoParams = !Params || Params->ParamCount() == 0;
        // Oracle over ODBC truncates only when the statement is sent directly.
        if (m_ConnectionProvider->Kind() == cpkOdbc && bNoParams && m_VendorOp
            && m_VendorOp->VendorFamily() == dvfOracle
            && AsciiUpperCase(GetSqlToken(sSql, SkipBlanksAndComments(sSql, 1), false, {}))
                == QLatin1String("TRUNCATE")) {
            SetLastExecuteTickCount(GetTickCount());
            CountStatement();
            const std::int32_t nCount = m_ConnectionProvider->ExecuteSQL(sSql, nullptr);
            SetLastExecuteTickCount(GetTickCount());
            return nCount;
        }
        std::unique_ptr<TKqExSqlCommand> command = CreateSqlCommand();
        command->SetSql(sSql);
        if (Params) {
            // The command works on copies, so a statement that fails leaves the caller's
            // parameters as they were.
            for (qsizetype i = 0; i < Params->ParamCount(); ++i) {
                const TKqExParameter &param = Params->GetParam(i);
                TKqExParameter &copy = command->Parameters().AddParam(
                    param.ParamName, param.DataType, param.Size, param.Value, param.Direction);
                // AddParam takes no bytes, so binary content has to be carried over separately,
                // here and on the way back.
                copy.Bytes = param.Bytes;
            }
        }
        SetLastExecuteTickCount(GetTickCount());
        const std::int32_t nCount = command->Execute();
        // Stamped a second time because a statement can run for long: the idle time counts from
        // its end, not from its start.
        SetLastExecuteTickCount(GetTickCount());
        if (Params) {
            // Values go back by position, output parameters among them. The smaller count bounds
            // the loop, so a command whose list differs in length is never read past its end.
            const qsizetype nCommon = std::min(Params->ParamCount(), command->Parameters().ParamCount());
            for (qsizetype i = 0; i < nCommon; ++i) {
                Params->GetParam(i).Value = command->Parameters().GetParam(i).Value;
                Params->GetParam(i).Bytes = command->Parameters().GetParam(i).Bytes;
            }
        }
        LogInfo(QLatin1String(" :   Affected records : ") + QString::number(nCount));
        LogDebug(QLatin1String(" : ExecuteSQL:End ") + QString::number(timer.elapsed()) + QLatin1String("ms"));
        return nCount;
    } catch (const std::exception &e) {
        const QString sMessage = ExceptionMessage(e);
        const QString sMasked = MaskSecrets(sMessage, ssSecrets);
        if (m_VendorOp) {
            RecordStatementError(MaskSecrets(sSql, ssSecrets), sMasked);
            // RecordStatementError has just filled ServerText from the provider, unmasked, so it
            // can be masked only afterwards.
            GetLastError().ServerText = MaskSecrets(GetLastError().ServerText, ssSecrets);
        }
        // A server that quotes the statement in its error must not carry a
        // secret further.
        if (sMasked != sMessage)
            throw TKqDBException(sMasked);
        // Nothing was masked, so the original exception goes on with its type; the masked case
        // above gives that up for a TKqDBException.
        throw;
    }
}

// The last step of CreateResultSet_ and CreateResultSet_Meta, which differ in the provider they
// pass. It counts the statement before sending it, so a failed one is counted too. For
// nMaxRecords, 0 means no limit.
std::unique_ptr<TDataSet> TKqExConnection::OpenResultSet(TKqConnectionProvider &Provider, const QString &sSql,
    TKqExParameters *Params, std::int32_t nMaxRecords, bool bBidirectional, bool bCachedUpdates)
{
    const TKqBusyGuard guard(m_BusyState);
    QElapsedTimer timer;
    timer.start();
    ++m_nExecSqlCount;
    CountStatement();
    LogDebug(QLatin1String(" : CreateResultSet_:") + sSql);
    std::unique_ptr<TDataSet> dataSet
        = Provider.CreateResultSet(sSql, Params, bBidirectional, nMaxRecords, bCachedUpdates);
    LogDebug(QLatin1String(" : CreateResultSet_:End ") + QString::number(timer.elapsed()) + QLatin1String("ms"));
    return dataSet;
}

// Works out the row limit, where 0 means none. With bUseMaxRecord off the result is 0 whatever
// nMaxRecords says. With it on, 200 stays 200, and -1 takes the user's option: 1000 there gives
// 1000, a negative option gives 0.
std::int32_t TKqExConnection::RowLimitOf(bool bUseMaxRecord, std::int32_t nMaxRecords)
{
    if (!bUseMaxRecord)
        return 0;
    return nMaxRecords < 0 ? std::max<std::int32_t>(GlobalOption().DBMaxRecords, 0) : nMaxRecords;
}

// Takes bUseMaxRecord before bBidirectional, while CreateResultSet has them the other way round.
// Both are bool, so the compiler does not notice a call with the two exchanged.
std::unique_ptr<TDataSet> TKqExConnection::CreateResultSet_(const QString &sSql, TKqExParameters *Params,
    bool bUseMaxRecord, bool bBidirectional, bool bCachedUpdates, std::int32_t nMaxRecords)
{
    if (!m_ConnectionProvider)
        throw EVelqError(QStringLiteral("Not connected"));
    return OpenResultSet(*m_ConnectionProvider, sSql, Params, RowLimitOf(bUseMaxRecord, nMaxRecords), bBidirectional,
        bCachedUpdates);
}

std::unique_ptr<TDataSet> TKqExConnection::CreateResultSet(const QString &sSql, TKqExParameters *Params,
    bool bBidirectional, bool bUseMaxRecord, bool bCachedUpdates, std::int32_t nMaxRecords)
{
    std::unique_ptr<TDataSet> dataSet
        = CreateResultSet_(sSql, Params, bUseMaxRecord, bBidirectional, bCachedUpdates, nMaxRecords);
    // The record count serves the log line alone, so the data set is asked for it only when a log
    // is started.
    if (Log().IsStarted())
        LogInfo(QLatin1String(" :   DataSet Record count : ") + QString::number(dataSet->RecordCount()));
    return dataSet;
}

std::unique_ptr<TDataSet> TKqExConnection::CreateResultSet_Meta(const QString &sSql, TKqExParameters *Params)
{
    LogDebug(QStringLiteral(" : CreateResultSet_Meta:Start"));
    if (!m_ConnectionProviderMeta)
        throw EVelqError(QStringLiteral("Not connected"));
    ++m_nExecSqlCount;
    // The first false lands on nMaxRecords and becomes 0, so metadata is read without a row limit.
    // The result can be scrolled and has no cached updates.
    std::unique_ptr<TDataSet> dataSet = OpenResultSet(*m_ConnectionProviderMeta, sSql, Params, false, true, false);
    LogDebug(QStringLiteral(" : CreateResultSet_Meta:End"));
    return dataSet;
}

// Returns the first field of the first row as text. A query without rows gives an empty string,
// which cannot be told from an empty value. The guard covers the reading as well, and the data set
// is freed before it.
QString TKqExConnection::Query1(const QString &sSql)
{
    const TKqBusyGuard guard(m_BusyState);
    std::unique_ptr<TDataSet> dataSet = CreateResultSet(sSql, nullptr, true, false, false);
    if (dataSet->Eof() || dataSet->FieldCount() == 0)
        return QString();
    return dataSet->Fields(0)->AsString();
}

// Packs the arguments into a job for StartAsync. The row limit is worked out here, so a change of
// the option after the call does not affect this query. Params goes into the job as the caller's
// pointer; nothing is copied here.
void TKqExConnection::CreateResultSetAsync(const QString &sSql, TKqExParameters *Params,
    TKqSqlTerminateEvent OnSqlTerminate, bool bBidirectional, bool bUseMaxRecord, bool bCachedUpdates,
    const TKqStatementFrame &Frame, std::int32_t nMaxRecords)
{
    TAsyncJob job;
    job.Frame = Frame;
    job.SQL = sSql;
    job.Params = Params;
    job.RunMode = trmQuery;
    job.IsBidiMode = bBidirectional;
    job.MaxRecords = RowLimitOf(bUseMaxRecord, nMaxRecords);
    job.CachedUpdates = bCachedUpdates;
    StartAsync(std::move(job), std::move(OnSqlTerminate));
}

void TKqExConnection::ExecuteSQLAsync(
    const QString &sSql, TKqExParameters *Params, TKqSqlTerminateEvent OnSqlTerminate, const TKqStatementFrame &Frame)
{
    TAsyncJob job;
    job.Frame = Frame;
    job.SQL = sSql;
    job.Params = Params;
    job.RunMode = trmExecute;
    StartAsync(std::move(job), std::move(OnSqlTerminate));
}

// Runs the frame's opening statements, then the statement itself. If either part fails, the
// frame's closing statement for errors runs and the first exception goes on; without such a
// statement the exception simply passes. After success nothing more is sent.
void TKqExConnection::RunFramed(const TKqStatementFrame &Frame, const std::function<void()> &Statement)
{
    try {
        for (const QString &sBefore : Frame.ssBefore)
            ExecuteSQL(sBefore);
        Statement();
    } catch (const std::exception &) {
        if (Frame.sAfterError.isEmpty())
            throw;
        // Kept as a copy because a closing statement that fails too would overwrite the entry, and
        // the user has to see the error of the real statement. It is put back before the exception
        // goes on.
        const TSqlErrorInfo statementError = GetLastError();
        // After a cancel the request is still set, and SetAsyncSQLCommand would stop the closing
        // statement as soon as it registers.
        ClearCancelRequest();
        try {
            ExecuteSQL(Frame.sAfterError);
        } catch (const std::exception &e) {
            LogInfo(QLatin1String(" : ") + ExceptionMessage(e));
        }
        GetLastError() = statementError;
        throw;
    }
}

// Gives the job to a worker, a new one or the one whose terminate event is running. The event is
// kept with the job's id, so only that job can fetch it through TakeTerminateFor.
void TKqExConnection::StartAsync(TAsyncJob Job, TKqSqlTerminateEvent OnSqlTerminate)
{
    // A caller that is already inside the run holding the connection would find it busy with
    // itself, so its job joins that run. Any other caller's job gets a reservation of its own.
    const quint64 nCurrentRun = CurrentRunToken(m_BusyState);
    if (nCurrentRun != 0 && m_BusyState.IsHeldBy(nCurrentRun))
        Job.nInheritedRun = nCurrentRun;
    else
        Job.Reservation = TKqBusyReservation(m_BusyState, m_BusyState.TryAcquire(false));

    const std::lock_guard lock(m_Mutex);
    Job.nId = ++m_nNextJobId;
    m_OnSqlTerminate = std::move(OnSqlTerminate);
    m_nTerminateJobId = Job.nId;
    m_bTerminatePending = true;
    m_bCancelRequest.store(false);
    m_nCancelledRun = 0;
    // Each job raises this once, and either EndAsyncRun or AsyncJobDropped lowers it again.
    ++m_nAsyncRuns;
    // The worker is inside the terminate event of its last statement, so it can take the next job
    // itself. It is already running and must not be started again.
    if (m_SqlThread && m_SqlThread->RunningSqlTerminate()) {
        m_SqlThread->SetJob(std::move(Job));
        return;
    }
    ReapFinishedWorkers();
    m_lstWorkers.push_back(std::make_unique<TKqExQueryThread>(*this));
    m_SqlThread = m_lstWorkers.back().get();
    m_SqlThread->SetJob(std::move(Job));
    m_SqlThread->start();
}

// Reads the worker list and m_SqlThread without locking, so the caller has to hold m_Mutex, as
// StartAsync does. The current worker and one that Disconnect is waiting for are left alone even
// when finished.
void TKqExConnection::ReapFinishedWorkers()
{
    std::erase_if(m_lstWorkers, [this](const std::unique_ptr<TKqExQueryThread> &worker) {
        return worker.get() != m_SqlThread && !worker->m_bAwaited.load() && worker->isFinished();
    });
}

// Marks the start of a worker's run and returns false when it was cancelled beforehand.
bool TKqExConnection::BeginAsyncRun(quint64 nRunToken)
{
    m_nAsyncSqlStartTime.store(GetTickCount());
    m_bAsyncRunCounted = CountRun();
    const std::lock_guard lock(m_CommandMutex);
    m_nAsyncRunToken = nRunToken;
    // A cancel that came between StartAsync and this point saw m_nAsyncRunToken as 0 and noted 0
    // as the cancelled run. The real token is filled in here; otherwise SetAsyncSQLCommand would
    // not recognize this run as the cancelled one.
    if (m_bCancelRequest.load())
        m_nCancelledRun = nRunToken;
    return !m_bCancelRequest.load();
}

void TKqExConnection::EndAsyncRun()
{
    {
        // Cleared first, so a cancel that comes from now on no longer names this run.
        const std::lock_guard lock(m_CommandMutex);
        m_nAsyncRunToken = 0;
    }
    UncountRun(std::exchange(m_bAsyncRunCounted, false));
    --m_nAsyncRuns;
}

// The counterpart of StartAsync for a job that never began a run: there is no token to clear and
// no counted run to take back.
void TKqExConnection::AsyncJobDropped()
{
    --m_nAsyncRuns;
}

// Ties the handler to the job started last. TakeAfterCancelledJob gives it out once, to that job
// only; for another id it stays where it is, and a second call here replaces it.
void TKqExConnection::AfterCancelledJob(std::function<void()> Handler)
{
    const std::lock_guard lock(m_Mutex);
    m_AfterCancelledJob = std::move(Handler);
    m_nAfterCancelledJobId = m_nTerminateJobId;
}

std::function<void()> TKqExConnection::TakeAfterCancelledJob(quint64 nJobId)
{
    const std::lock_guard lock(m_Mutex);
    if (!m_AfterCancelledJob || m_nAfterCancelledJobId != nJobId)
        return {};
    return std::exchange(m_AfterCancelledJob, nullptr);
}

// Gives out the terminate event at most once per job. It is empty for a job that a newer one has
// overtaken and after CancelAsyncSql has reported the cancel itself, so a receiver does not hear
// of the same job twice.
TKqSqlTerminateEvent TKqExConnection::TakeTerminateFor(quint64 nJobId)
{
    const std::lock_guard lock(m_Mutex);
    if (!m_bTerminatePending || m_nTerminateJobId != nJobId)
        return {};
    m_bTerminatePending = false;
    return m_OnSqlTerminate;
}

void TKqExConnection::WorkerEnded(TKqExQueryThread *Worker)
{
    const std::lock_guard lock(m_Mutex);
    // A newer worker may already have taken this place, and then it has to stay.
    if (m_SqlThread == Worker)
        m_SqlThread = nullptr;
}

void TKqExConnection::AddGeneratedStatement(const QString &sSql)
{
    const std::lock_guard lock(m_Mutex);
    // Nobody takes them on a connection without a result grid: keep the
    // list short.
    if (m_ssGeneratedStatements.size() >= 1000)
        m_ssGeneratedStatements.removeFirst();
    m_ssGeneratedStatements << sSql;
}

// Reads and empties the list under one lock, so a statement added meanwhile is either in this
// result or in the next, never lost.
QStringList TKqExConnection::TakeGeneratedStatements()
{
    const std::lock_guard lock(m_Mutex);
    return std::exchange(m_ssGeneratedStatements, QStringList());
}

// Steps from the current row to the end so that all rows are fetched, then returns to the row it
// came from. A one-way data set could not go back and is left alone. A cancel ends the loop
// without an exception, and the rows fetched so far remain.
void TKqExConnection::FetchAll(TDataSet &DataSet)
{
    if (!DataSet.Active() || DataSet.UniDirectional())
        return;
    const TKqBusyGuard guard(m_BusyState);
    const TBookmark bookmark = DataSet.GetBookmark();
    // Starts at 1 for the row the data set already stands on. The test in the loop therefore
    // stamps the time at 1, 1001, 2001 and so on, at once and then every 1000 rows.
    m_nFetchCount.store(1);
    m_bBusySqlClient.store(true);
    DataSet.DisableControls();
    // Puts things back on an exception from Next as well. The bookmark is restored before the
    // controls are enabled, so they show the final row and not the last one fetched.
    struct TRestore
    {
        TDataSet &DataSet;
        const TBookmark &Bookmark;
        std::atomic<bool> &bBusy;
        ~TRestore()
        {
            // Nothing may leave a destructor: an exception here would end the process.
            try {
                if (!Bookmark.isEmpty() && DataSet.BookmarkValid(Bookmark))
                    DataSet.GotoBookmark(Bookmark);
            } catch (const std::exception &) {
                // Leaving the data set on another row is all that is lost.
            }
            DataSet.EnableControls();
            bBusy.store(false);
        }
    } restore { DataSet, bookmark, m_bBusySqlClient };
    while (!DataSet.Eof() && !m_bCancelRequest.load()) {
        DataSet.Next();
        // The keep-alive only needs to know the connection is in use.
        if (m_nFetchCount.load() % 1000 == 1)
            SetLastExecuteTickCount(GetTickCount());
        ++m_nFetchCount;
    }
}

// Stops waiting for a tunnel, notes the cancel, signals the driver and reports the cancel to the
// receiver, in this order. It does not wait for the worker, which may still be running when the
// call returns.
void TKqExConnection::CancelAsyncSql()
{
    {
        // A connect waiting for its tunnel stops waiting.
        const std::lock_guard lock(m_ProviderMutex);
        if (m_SSHBridge)
            m_SSHBridge->Cancel();
    }
    if (!IsBusySqlThread() && !IsBusyReserved())
        return;
    {
        // Set before the driver is signalled, so a statement that registers
        // meanwhile is stopped as it registers.
        const std::lock_guard lock(m_CommandMutex);
        m_bCancelRequest.store(true);
        m_nCancelledRun = m_nAsyncRunToken;
    }
    {
        // The lock keeps SetProvider from exchanging the provider while it is being signalled.
        const std::lock_guard lock(m_ProviderMutex);
        if (m_ConnectionProvider)
            m_ConnectionProvider->CancelAsyncSql();
    }
    TKqSqlTerminateEvent callback;
    {
        const std::lock_guard lock(m_Mutex);
        // A receiver that stepped aside for the cancel (the MCP runner) hears
        // the worker's own completion once it is back.
        if (m_bTerminatePending && m_OnSqlTerminate) {
            // Taken out under the lock together with the pending flag, so the worker's later
            // TakeTerminateFor comes back empty. The call itself is made below with no lock held,
            // as the receiver may well start the next statement.
            callback = std::exchange(m_OnSqlTerminate, nullptr);
            m_bTerminatePending = false;
        }
    }
    if (!callback)
        return;
    try {
        callback(*this, 0, KqConnectionText::SqlCancelled(), nullptr, 0, 0);
    } catch (const std::exception &e) {
        if (Log().IsStarted())
            Log().WriteError(m_sDatabaseName + QLatin1String(" : ") + ExceptionMessage(e));
    }
}

// Clears the request and the token together under m_CommandMutex, so a command that registers at
// that moment sees both or neither.
void TKqExConnection::ClearCancelRequest()
{
    const std::lock_guard lock(m_CommandMutex);
    m_bCancelRequest.store(false);
    m_nCancelledRun = 0;
}

void TKqExConnection::SetLoadExtensionFunction(bool bEnabled)
{
    const TKqBusyGuard guard(m_BusyState);
    if (!m_ConnectionProvider)
        throw EVelqError(QStringLiteral("Not connected"));
    m_ConnectionProvider->SetLoadExtensionFunction(bEnabled);
}

// Creates the entry on first use and from then on returns the same object, so RunFramed can save
// its content and assign it back.
TSqlErrorInfo &TKqExConnection::GetLastError()
{
    if (!m_LastError)
        m_LastError = std::make_unique<TSqlErrorInfo>();
    return *m_LastError;
}

std::int32_t TKqExConnection::GetRunningCount()
{
    return g_nRunningCount.load();
}

std::unique_ptr<TKqExSqlCommand> TKqExConnection::CreateSqlCommand()
{
    if (!m_ConnectionProvider)
        throw EVelqError(QStringLiteral("Not connected"));
    std::unique_ptr<TKqExSqlCommand> command = m_ConnectionProvider->CreateSqlCommand();
    // The command gets this connection as a pointer, so it has to be gone before the connection
    // is.
    command->SetConnection(this);
    return command;
}

// ---- For providers

void TKqExConnection::SetAsyncSQLCommand(IKqCancelableCommand *Command)
{
    const std::lock_guard lock(m_CommandMutex);
    m_AsyncSQLCommand = Command;
    // Stops a command that registers after its run was cancelled, when the driver had nothing to
    // signal yet. The token has to match, so a statement of another run is not hit; 0 means that
    // no run was cancelled. A null Command only takes the registration back.
    if (Command && m_bCancelRequest.load() && m_nCancelledRun != 0 && CurrentRunToken(m_BusyState) == m_nCancelledRun)
        Command->CancelCommand();
}

void TKqExConnection::CancelAsyncSQLCommand()
{
    // The lock is held during the call, so the command cannot be unregistered halfway. Its owner
    // therefore has to register null before freeing it.
    const std::lock_guard lock(m_CommandMutex);
    if (m_AsyncSQLCommand)
        m_AsyncSQLCommand->CancelCommand();
}

void TKqExConnection::RecordStatementError(const QString &sSql, const QString &sMessage)
{
    // Overwrites each field of the last entry, so nothing of an earlier error remains. -1 stands
    // for an unknown position until the vendor operations find one; they run last because they get
    // the finished entry, the server's text included.
    TSqlErrorInfo &error = GetLastError();
    error.Sql = sSql;
    error.ErrorMessage = sMessage;
    error.Position = -1;
    error.Line = -1;
    error.Col = -1;
    error.ServerText = m_ConnectionProvider ? m_ConnectionProvider->LastErrorText() : QString();
    if (m_VendorOp)
        m_VendorOp->GetLastErrorPos(*this, error);
}

// ---- Process-wide hooks

void TKqExConnection::SetConnectionCheckHandler(std::function<void()> Handler)
{
    const std::lock_guard lock(g_HookMutex);
    g_ConnectionCheck = std::move(Handler);
}

void TKqExConnection::CheckDatabaseConnections()
{
    std::function<void()> handler;
    {
        // Copied so that the handler runs without the lock and may replace itself.
        const std::lock_guard lock(g_HookMutex);
        handler = g_ConnectionCheck;
    }
    if (handler)
        handler();
}

void TKqExConnection::SetERDocumentFactory(TERDocumentFactory Factory)
{
    const std::lock_guard lock(g_HookMutex);
    g_ERDocumentFactory = std::move(Factory);
}

// Returns the chooser that was set before, so a caller can put its own in for a time and restore
// the old one afterwards.
TVendorOpChooser TKqExConnection::SetVendorOpChooser(TVendorOpChooser Chooser)
{
    const std::lock_guard lock(g_HookMutex);
    return std::exchange(g_VendorOpChooser, std::move(Chooser));
}
