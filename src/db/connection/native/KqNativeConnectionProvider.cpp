/*
 * Runs the SQL, result sets, transactions, stored procedures and catalog queries of a connection
 * on a native database backend. The provider shares one TNativeLink with its commands, cursors and
 * row writers; it holds the backend and the connection, and raises once the provider has gone.
 * Parameterised text passes through PrepareText, which rewrites the markers and records how they
 * moved the text, so that error positions can be mapped back. Commands, cursors and row writers
 * reserve the connection with a busy guard, then open a TNativeCancelScope so that another thread
 * can stop the work.
 */
#include "db/connection/native/KqNativeConnectionProvider.h"

#include "core/DelimitedText.h"
#include "core/Logger.h"
#include "core/TickCount.h"
#include "db/connection/ColumnList.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/ProcList.h"
#include "db/connection/RowChangeStatement.h"
#include "db/connection/SPParamList.h"
#include "db/connection/SSHBridge.h"
#include "db/connection/TableList.h"
#include "db/connection/native/KqNativeCatalog.h"
#include "db/connection/native/NativeMetaData.h"
#include "db/connection/native/NativeParams.h"
#include "db/connection/native/NativeSupport.h"
#include "settings/KqOption.h"
#include "sql/SqlTextQueries.h"

#include <QThread>

#include <chrono>
#include <system_error>

namespace {

// The values of the parameters a rewritten text binds, one per marker.
std::vector<TNativeParamValue> MarkerValues(const TKqExParameters *Params, const std::vector<qsizetype> &lstIndex)
{
    // One entry per marker and not per parameter: with indexes 0, 1, 0 the first parameter's value
    // is copied twice. Params is touched only inside the loop, so it may be null when there are no
    // markers.
    std::vector<TNativeParamValue> values;
    values.reserve(lstIndex.size());
    for (const qsizetype nIdx : lstIndex) {
        const TKqExParameter &param = Params->GetParam(nIdx);
        TNativeParamValue value;
        value.nType = param.DataType;
        value.Value = param.Value;
        value.Bytes = param.Bytes;
        // A return value counts as an output here too; the flag tells the backend that the marker
        // receives a value.
        value.bOutput = param.Direction == pdOutput || param.Direction == pdInputOutput
            || param.Direction == pdReturnValue;
        values.push_back(std::move(value));
    }
    return values;
}

std::vector<TFieldType> TypesOf(const std::vector<TNativeParamValue> &Values)
{
    // Keeps the order of the values, because a type and its value belong together by position
    // between Prepare and Run.
    std::vector<TFieldType> types;
    types.reserve(Values.size());
    for (const TNativeParamValue &value : Values)
        types.push_back(value.nType);
    return types;
}

// Rewrites the markers of sSql for the backend and prepares it; the text as
// prepared, the parameter of each marker and their values come back, and the
// link learns how the markers moved the text.
std::unique_ptr<TNativeStatement> PrepareText(TNativeLink &Link, const QString &sSql, const TKqExParameters *Params,
    std::vector<qsizetype> &lstIndex, std::vector<TNativeParamValue> &Values, QString *pPreparedSql = nullptr)
{
    TNativeBackend &Backend = Link.Backend();
    // The backend decides how a marker looks, how text is quoted and whether a marker may be used
    // more than once; lstParamIndex then says which parameter stands behind each marker.
    const TNativeSqlText text = RewriteParamMarkers(
        sSql, Params, Backend.QuoteRules(), [&Backend](int n) { return Backend.ParamMarker(n); },
        Backend.ReusableMarkers());
    lstIndex = text.lstParamIndex;
    // Stored before Prepare, because a syntax error raised there is already located through these
    // shifts in LastErrorPosition.
    Link.SetLastShifts(text.lstShifts);
    // A cursor keeps this text for reopening. It calls Prepare directly, so it needs the markers
    // already in the backend's form.
    if (pPreparedSql)
        *pPreparedSql = text.sSql;
    Values = MarkerValues(Params, lstIndex);
    return Backend.Prepare(text.sSql, TypesOf(Values));
}

// The statement of a data set, run again when the data set reopens. Each
// block is read inside the connection's busy reservation, with the cancel
// reaching the backend.
class TNativeProviderCursor : public IProviderCursor
{
public:
    TNativeProviderCursor(std::shared_ptr<TNativeLink> Link, QString sSql, std::vector<TNativeParamValue> Values,
        std::unique_ptr<TNativeStatement> Statement)
        : m_Link(std::move(Link))
        , m_sSql(std::move(sSql))
        , m_Values(std::move(Values))
        , m_Statement(std::move(Statement))
    {
    }
    // Ends an open run while the link and the statement still exist.
    ~TNativeProviderCursor() override { Close(); }

    std::vector<TFieldDef> Open() override
    {
        // A reopen ends the earlier run first and then runs the same statement again with the
        // values stored at creation.
        Close();
        TKqExConnection &connection = m_Link->Connection();
        // Connection() above raises when the provider is gone, so the backend is not reached
        // through a dead connection.
        const TKqBusyGuard guard(connection.BusyState());
        // Declared after the guard and so destroyed before it: the run has ended for cancels
        // before the reservation is given back and another statement can start.
        const TNativeCancelScope cancel(*m_Link);
        // The statement usually arrives prepared from DoCreateResultSet; this covers a cursor that
        // was created without one.
        if (!m_Statement)
            m_Statement = m_Link->Backend().Prepare(m_sSql, TypesOf(m_Values));
        m_Cursor = m_Statement->Run(m_Values);
        return m_Cursor->Columns();
    }

    bool FetchBlock(TRowSink &Sink, int nMaxRows) override
    {
        // Before Open and after Close there is nothing to read, which is answered as the end of
        // the rows and not as an error.
        if (!m_Cursor)
            return false;
        TKqExConnection &connection = m_Link->Connection();
        // Reserved for one block only, so other work can use the connection between two blocks.
        const TKqBusyGuard guard(connection.BusyState());
        const TNativeCancelScope cancel(*m_Link);
        return m_Cursor->FetchBlock(Sink, nMaxRows);
    }

    // The reading thread works in the run of the thread that starts it, so
    // its blocks are not refused as another run's while that run holds the
    // connection.
    TReaderScope ReaderScope() override
    {
        // An empty scope means that the reads need no wrapping, either because nothing is open or
        // because this cursor does not read under the lock.
        if (!m_Cursor || !m_Cursor->ReadsUnderLock())
            return {};
        // Taken here, on the thread that starts the reader; inside the returned function it would
        // already be the reading thread's own state.
        const quint64 nToken = CurrentRunToken(m_Link->Connection().BusyState());
        // Copies the shared link into the function, so the link stays alive for a reader that is
        // still at work when the cursor goes away.
        return [Link = m_Link, nToken](const std::function<void()> &fnRead) {
            // Token 0 stands for no run to join, so the block is read without a run scope.
            if (nToken == 0) {
                fnRead();
                return;
            }
            const TKqRunScope scope(Link->Connection().BusyState(), nToken);
            fnRead();
        };
    }

    // Takes no busy guard, since the statement to be stopped is the one holding the reservation.
    void Interrupt() noexcept override { m_Link->CancelCommand(); }

    // May be called repeatedly. The prepared statement is kept on purpose, so that Open can run it
    // again without preparing it.
    void Close() override
    {
        if (m_Cursor) {
            m_Cursor->Close();
            m_Cursor.reset();
        }
    }

private:
    // Shared ownership lets a data set outlive the provider; using it then raises from
    // Connection() and does not follow a dangling pointer.
    std::shared_ptr<TNativeLink> m_Link;
    QString m_sSql;
    std::vector<TNativeParamValue> m_Values;
    std::unique_ptr<TNativeStatement> m_Statement;
    std::unique_ptr<TNativeCursor> m_Cursor;
};

// Writes the changes of a result set of one table through generated
// statements, finding each row by the table's key (every column when the
// table has none).
class TNativeRowWriter : public IRowWriter
{
public:
    TNativeRowWriter(std::shared_ptr<TNativeLink> Link, QString sTableName)
        : m_Link(std::move(Link))
        , m_sTableName(std::move(sTableName))
    {
    }

    void WriteRow(TRowChange &Change) override
    {
        TKqExConnection &connection = m_Link->Connection();
        const TKqBusyGuard guard(connection.BusyState());
        TNativeBackend &backend = m_Link->Backend();
        // The key is read at the first write and kept for the writer's lifetime. The flag is
        // needed because a table without a key gives an empty list, which would otherwise be read
        // again for each row.
        if (!m_bKeysRead) {
            m_ssKeys = backend.PrimaryKeyColumns(m_sTableName);
            m_bKeysRead = true;
        }
        std::vector<TNativeParamValue> values;
        // The statement and its values are built together: RowChangeStatement calls back to quote
        // names and, for each value it binds, to store the value and get its marker.
        const QString sSql = RowChangeStatement(
            Change, m_sTableName, m_ssKeys, [&backend](const QString &sName) { return backend.QuoteName(sName); },
            [&](const QVariant &Value, TFieldType nType) {
                TNativeParamValue value;
                value.nType = nType;
                if (Value.typeId() == QMetaType::QByteArray)
                    value.Bytes = Value.toByteArray();
                value.Value = Value;
                values.push_back(std::move(value));
                // The marker number is the value's position, counted from 0: the third value
                // stored gets ParamMarker(2). Storing it first keeps numbers and values in step.
                return backend.ParamMarker(static_cast<int>(values.size()) - 1);
            });
        // An empty text means the change needs no statement, so nothing is sent.
        if (sSql.isEmpty())
            return;
        connection.AddGeneratedStatement(sSql);
        const TNativeCancelScope cancel(*m_Link);
        // This text is generated and has no source text of the caller, so the shifts of an earlier
        // statement must not be applied to its error positions.
        m_Link->SetLastShifts({});
        std::unique_ptr<TNativeCursor> cursor = backend.Prepare(sSql, TypesOf(values))->Run(values);
        // Only an exact 0 is treated as a missing row below; a negative count from the driver
        // passes.
        const std::int32_t nRows = cursor->RowsAffected();
        cursor->Close();
        // A row that another session changed or deleted must not count as
        // written.
        if (nRows == 0)
            throw EVelqError(QStringLiteral("the row to write was not found in %1; it was changed or deleted")
                    .arg(m_sTableName));
    }

private:
    std::shared_ptr<TNativeLink> m_Link;
    QString m_sTableName;
    QStringList m_ssKeys;
    bool m_bKeysRead = false;
};

// The values of a run's first row, one per column; empty without rows.
QVariantList FirstRowValues(TNativeCursor &Cursor)
{
    // Goes through a temporary data set so that the columns arrive as variants of their field
    // types. A fetch size of 1 avoids reading rows that would be thrown away.
    TDataSet dataSet;
    dataSet.SetFetchRows(1);
    // The data set only borrows the cursor, which Execute still owns and closes afterwards.
    dataSet.SetProviderCursor(std::make_unique<TNativeBorrowedCursor>(Cursor));
    dataSet.Open();
    QVariantList values;
    if (!dataSet.IsEmpty()) {
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            values << dataSet.Fields(i)->AsVariant();
    }
    return values;
}

bool IsOutputDirection(TParamDirection Direction)
{
    // The return value belongs to the outputs here, unlike in ExecGeneratedCall's own test, which
    // is about arguments only.
    return Direction == pdOutput || Direction == pdInputOutput || Direction == pdReturnValue;
}

// The catalog lists of the provider's driver connection, read through the
// provider's own result sets.
TKqNativeCatalog CatalogOf(TKqNativeConnectionProvider &Provider)
{
    // A backend that has its own metadata source is preferred. Otherwise the listings are queries
    // run through the provider.
    std::unique_ptr<INativeMetaDataSource> source
        = Provider.Backend() ? Provider.Backend()->CreateMetaDataSource() : nullptr;
    if (!source) {
        // The function keeps a reference to the provider, so the catalog must not be stored beyond
        // it; the callers below use it as a temporary within one call.
        source = CreateNativeMetaDataSource(
            Provider.GetProviderType(), [&Provider](const QString &sSql, TKqExParameters *Params) {
                return Provider.CreateResultSet(sSql, Params, false, 0, false);
            });
    }
    return TKqNativeCatalog(Provider.Connection(), std::move(source), Provider.GetProviderType());
}

} // namespace

// ---- TNativeLink

TNativeLink::TNativeLink(TKqExConnection &Connection)
    : m_Connection(&Connection)
{
}

// The check made by everything that holds the link: it raises when the provider has detached, and
// also while there is no backend yet.
TKqExConnection &TNativeLink::Connection() const
{
    const std::lock_guard lock(m_Mutex);
    if (!m_Connection || !m_Backend)
        throw TKqDBException(QStringLiteral("the connection of this result set is closed"));
    return *m_Connection;
}

// Clears only the connection pointer. The backend object stays in the link, so statements and
// cursors released later still find it.
void TNativeLink::Detach()
{
    const std::lock_guard lock(m_Mutex);
    m_Connection = nullptr;
}

TNativeLink::~TNativeLink()
{
    // Stops a cancel repeater that is still alive. The thread uses this object, and destroying a
    // joinable std::thread would end the program.
    EndRun();
}

namespace {

// How often and how long a cancel is sent again while its statement runs.
constexpr auto kCancelRepeatInterval = std::chrono::milliseconds(250);
// 20 repeats at 250 ms keep a cancel going for about 5 seconds, after which the repeater gives up.
constexpr int kCancelRepeats = 20;

} // namespace

void TNativeLink::CancelCommand() noexcept
{
    // The lock is held while the backend is told to cancel. EndRun needs the same lock, so the run
    // cannot be replaced by the next one in the middle and the cancel cannot hit the wrong
    // statement.
    const std::lock_guard lock(m_RunMutex);
    // Set even when nothing runs yet: a TNativeCancelScope that is just starting finds the request
    // and raises before its statement is sent.
    m_bCancelRequested.store(true);
    if (!m_Backend)
        return;
    m_Backend->Cancel();
    // One repeater per run is enough; a second cancel during the same run only sends its immediate
    // request.
    if (m_bRunning && !m_CancelRepeater.joinable()) {
        try {
            m_CancelRepeater = std::thread([this, nRun = m_nRun] { RepeatCancel(nRun); });
        } catch (const std::system_error &) {
            // Without a thread the cancel sent above stays the only one.
        }
    }
}

// Works on the number of the run it was started for, so that it stops even if another run has
// begun by the time it wakes.
void TNativeLink::RepeatCancel(std::uint64_t nRun)
{
    std::unique_lock lock(m_RunMutex);
    for (int i = 0; i < kCancelRepeats; ++i) {
        // The wait gives up the lock, which lets EndRun in. It answers true once the run is over,
        // and false after 250 ms with the run still going, when the cancel is sent again.
        if (m_RunEnded.wait_for(lock, kCancelRepeatInterval, [&] { return !m_bRunning || m_nRun != nRun; }))
            return;
        m_Backend->Cancel();
    }
}

void TNativeLink::BeginRun()
{
    const std::lock_guard lock(m_RunMutex);
    // A new number for each run is what lets a repeater tell its own run from a later one.
    ++m_nRun;
    m_bRunning = true;
}

void TNativeLink::EndRun() noexcept
{
    // The thread is moved out under the lock but joined outside it: the repeater needs the lock to
    // wake from its wait, so joining while holding it would block both for good.
    std::thread repeater;
    {
        const std::lock_guard lock(m_RunMutex);
        m_bRunning = false;
        repeater = std::move(m_CancelRepeater);
    }
    // Wakes the repeater at once, so a canceled statement does not wait out the rest of a 250 ms
    // interval before it returns.
    m_RunEnded.notify_all();
    // Without a cancel there is no thread and nothing to join, so EndRun can also be called when
    // no run is active.
    if (repeater.joinable())
        repeater.join();
}

TNativeCancelScope::TNativeCancelScope(TNativeLink &Link)
    : m_Link(Link)
    , m_Connection(Link.Connection())
{
    // Discards a request left from earlier work. This has to come before the link is registered,
    // as clearing later could lose a cancel meant for this statement.
    m_Link.ClearCancelRequest();
    m_Link.BeginRun();
    m_Connection.SetAsyncSQLCommand(&m_Link);
    // Catches a cancel that arrived while the scope was being set up: it had no statement to stop,
    // so the work is refused before it starts.
    if (m_Link.CancelRequested()) {
        // Undone by hand, because the destructor does not run for an object whose constructor
        // throws.
        m_Connection.SetAsyncSQLCommand(nullptr);
        m_Link.EndRun();
        throw EVelqError(QStringLiteral("canceled"));
    }
}

TNativeCancelScope::~TNativeCancelScope()
{
    // Unregisters first so that no new cancel comes in through the connection, then ends the run,
    // which waits for the repeater, and clears the request last.
    m_Connection.SetAsyncSQLCommand(nullptr);
    m_Link.EndRun();
    m_Link.ClearCancelRequest();
}

// ---- TKqExNativeQuery

void TKqExNativeQuery::OpenCursor()
{
    // Starts the count again on each open; otherwise a reopened query would go on from the rows of
    // its last run and stop too early.
    m_nFetched = 0;
    TDataSet::OpenCursor();
}

void TKqExNativeQuery::DoBeforeFetch(bool &bCancel)
{
    TDataSet::DoBeforeFetch(bCancel);
    // A limit of 0 or less means no limit.
    if (m_nMaxRecords <= 0)
        return;
    // Counts the block size asked for and not the rows received, so the limit works in whole
    // blocks. With a limit of 100 and blocks of 40, the count goes 40, 80, 120 and the fourth
    // block is refused, so up to 120 rows can arrive.
    if (m_nFetched < m_nMaxRecords)
        m_nFetched += FetchRows();
    else
        bCancel = true;
}

// ---- TKqExSqlCommand_Native

TKqExSqlCommand_Native::TKqExSqlCommand_Native(std::shared_ptr<TNativeLink> Link)
    : m_Link(std::move(Link))
{
}

TKqExSqlCommand_Native::~TKqExSqlCommand_Native() = default;

std::int32_t TKqExSqlCommand_Native::Execute()
{
    TKqExConnection &connection = m_Link->Connection();
    const TKqBusyGuard guard(connection.BusyState());
    connection.CountStatement();
    TKqExParameters &params = Parameters();
    std::vector<TNativeParamValue> values;
    // Fills values in marker order and says whether the earlier statement could be kept.
    const bool bReuse = PrepareStatement(values);
    bool bCopyBack = false;
    for (qsizetype i = 0; i < params.ParamCount(); ++i) {
        const TParamDirection direction = params.GetParam(i).Direction;
        if (IsOutputDirection(direction))
            bCopyBack = true;
        else if (direction != pdInput)
            bCopyBack = false;
    }

    // The time-out of now, not of the statement that ran last.
    if (const auto *pProvider = dynamic_cast<const TKqNativeConnectionProvider *>(connection.ConnectionProvider()))
        pProvider->ApplyCommandTimeout(m_Link->Backend());
    const TNativeCancelScope cancel(*m_Link);
    std::unique_ptr<TNativeCursor> cursor = m_Statement->Run(values);
    connection.SetLastExecuteTickCount(GetTickCount());
    // Taken before the output row is read, while the cursor still stands at the result of the run.
    const std::int32_t nRows = cursor->RowsAffected();
    if (bCopyBack && !bReuse && !cursor->Columns().empty()) {
        // The statement answers its output values as one row, in the order
        // of the output parameters.
        const QVariantList row = FirstRowValues(*cursor);
        // Counts output parameters only: with directions in, out, out, column 0 goes to the second
        // parameter and column 1 to the third. When the row is shorter, or there is none, the
        // remaining parameters keep their values.
        qsizetype nColumn = 0;
        for (qsizetype i = 0; i < params.ParamCount() && nColumn < row.size(); ++i) {
            TKqExParameter &param = params.GetParam(i);
            if (!IsOutputDirection(param.Direction))
                continue;
            const QVariant &value = row.at(nColumn++);
            // A parameter that was given as bytes gets its answer as bytes; the others take the
            // variant as it is.
            if (!param.Bytes.isEmpty())
                param.Bytes = value.toByteArray();
            else
                param.Value = value;
        }
    }
    cursor->Close();
    // A negative count is answered as 0, so callers can add the result up without checking it.
    return std::max<std::int32_t>(nRows, 0);
}

bool TKqExSqlCommand_Native::PrepareStatement(std::vector<TNativeParamValue> &Values)
{
    TKqExParameters &params = Parameters();
    // The statement is kept only while the text is the same and the parameters are still flagged
    // as prepared; otherwise the command prepares anew.
    if (m_Statement && params.ParamPrepared() && m_sPreparedSql == Sql()) {
        // The marker order is known from the first preparation, so only the current values are
        // read again.
        Values = MarkerValues(&params, m_lstParamIndex);
        // The link holds the shifts of whichever statement ran last on the connection, so this
        // command's own must be put back before an error position is looked up.
        m_Link->SetLastShifts(m_lstShifts);
        return true;
    }
    // Released before the new one is prepared. If preparing fails, the command is left without a
    // statement and the next call cannot reuse a stale one.
    m_Statement.reset();
    m_Statement = PrepareText(*m_Link, Sql(), &params, m_lstParamIndex, Values);
    m_lstShifts = m_Link->LastShifts();
    // Remembered only after PrepareText has succeeded, like the flag below, so a text that failed
    // is not taken as prepared.
    m_sPreparedSql = Sql();
    params.SetParamPrepared(true);
    return false;
}

std::int64_t TKqExSqlCommand_Native::ExecuteArray(const TKqExParamRows &Rows, std::size_t &nWritten)
{
    // Set first, so the caller reads a defined count even when a later step raises.
    nWritten = 0;
    // No rows means no work: the statement is neither counted nor prepared.
    if (Rows.empty())
        return 0;
    TKqExConnection &connection = m_Link->Connection();
    const TKqBusyGuard guard(connection.BusyState());
    connection.CountStatement();
    // These come from the command's own parameters and serve as the pattern for each marker; the
    // batch combines them with the rows through m_lstParamIndex.
    std::vector<TNativeParamValue> markers;
    PrepareStatement(markers);
    // Values() lays the whole batch out as one value list per row, unlike SendArray, which hands
    // over the batch itself.
    const std::vector<std::vector<TNativeParamValue>> rows = TNativeBatchRows { markers, m_lstParamIndex, Rows }.Values();
    const TNativeCancelScope cancel(*m_Link);
    const std::int64_t nRows = m_Statement->RunBatch(rows, nWritten);
    connection.SetLastExecuteTickCount(GetTickCount());
    return nRows;
}

bool TKqExSqlCommand_Native::SendArray(const TKqExParamRows &Rows, std::size_t &nWritten)
{
    nWritten = 0;
    // False says that nothing is pending, so there is no result to collect.
    if (Rows.empty())
        return false;
    TKqExConnection &connection = m_Link->Connection();
    const TKqBusyGuard guard(connection.BusyState());
    connection.CountStatement();
    // The rows are read where they are: a batch copies no value.
    std::vector<TNativeParamValue> markers;
    PrepareStatement(markers);
    const TNativeCancelScope cancel(*m_Link);
    // The result of a pending batch is collected by FinishArray from the same m_Statement, so the
    // command must not be prepared with another text in between.
    const bool bPending = m_Statement->SendBatch(TNativeBatchRows { markers, m_lstParamIndex, Rows }, nWritten);
    connection.SetLastExecuteTickCount(GetTickCount());
    return bPending;
}

std::int64_t TKqExSqlCommand_Native::FinishArray(std::size_t &nWritten)
{
    nWritten = 0;
    // Nothing has been prepared, so there can be no batch to finish.
    if (!m_Statement)
        return 0;
    TKqExConnection &connection = m_Link->Connection();
    const TKqBusyGuard guard(connection.BusyState());
    const TNativeCancelScope cancel(*m_Link);
    const std::int64_t nRows = m_Statement->FinishBatch(nWritten);
    connection.SetLastExecuteTickCount(GetTickCount());
    return nRows;
}

void TKqExSqlCommand_Native::CancelExecute()
{
    // Reaches whatever the link is running at that moment, not just a statement of this command.
    // It takes no busy guard, since the running statement holds it.
    m_Link->CancelCommand();
}

// ---- TKqNativeConnectionProvider

TKqNativeConnectionProvider::TKqNativeConnectionProvider(TKqExConnection &Connection)
    : TKqClientConnectionProvider(Connection)
    , m_Link(std::make_shared<TNativeLink>(Connection))
{
}

TKqNativeConnectionProvider::~TKqNativeConnectionProvider()
{
    // Detached before the backend closes, so that cursors and commands still held elsewhere raise
    // a clear error and do not use a connection that is going away.
    m_Link->Detach();
    if (m_Link->HasBackend())
        m_Link->Backend().Close();
}

TKqConnectionProviderFactory TKqNativeConnectionProvider::Register()
{
    return RegisterConnectionProvider(cpkInternal,
        [](TKqExConnection &Connection) { return std::make_unique<TKqNativeConnectionProvider>(Connection); });
}

// Null before the first connect. After a disconnect it still answers the backend, which is then
// closed but present, so callers that need an open one use OpenBackend.
TNativeBackend *TKqNativeConnectionProvider::Backend() const
{
    return m_Link->HasBackend() ? &m_Link->Backend() : nullptr;
}

// The entry for work that needs a live session: it raises for a missing backend as well as for a
// closed one.
TNativeBackend &TKqNativeConnectionProvider::OpenBackend() const
{
    if (!m_Link->HasBackend() || !m_Link->Backend().IsConnected())
        throw TKqDBException(QStringLiteral("Not connected"));
    return m_Link->Backend();
}

QString TKqNativeConnectionProvider::EncryptedPassword(const QString &sPassword, const QString &sUser)
{
    return OpenBackend().EncryptedPassword(sPassword, sUser);
}

std::int32_t TKqNativeConnectionProvider::LastErrorPosition() const
{
    if (!m_Link->HasBackend())
        return -1;
    const std::int32_t nPos = m_Link->Backend().LastErrorPosition();
    // The backend counts in the text as it was sent, so a real position is mapped back over the
    // rewritten markers. Zero and negative answers carry no position and pass unchanged.
    return nPos > 0 ? SourcePosition(m_Link->LastShifts(), nPos) : nPos;
}

QString TKqNativeConnectionProvider::LastErrorText() const
{
    return m_Link->HasBackend() ? m_Link->Backend().LastErrorText() : QString();
}

// Tries up to three times, but only for the one failure whose text is tested below; any other
// error leaves at the first attempt.
void TKqNativeConnectionProvider::OpenWithRetries(const QStringList &ssDefinition)
{
    constexpr int kAttempts = 3;
    for (int nAttempt = 1;; ++nAttempt) {
        try {
            m_Link->Backend().Open(Connection().IsReadOnly());
            return;
        } catch (const std::exception &e) {
            // Clears away a half-open session, both before the error is passed on and before
            // another attempt.
            m_Link->Backend().Close();
            if (nAttempt >= kAttempts || !ExceptionMessage(e).contains(QLatin1String("Unable to get server version")))
                throw;
        }
        // Holds up the calling thread for a second, two seconds in all when the third attempt is
        // reached.
        QThread::msleep(1000);
        // The settings are applied afresh after the Close above, so the next Open starts from the
        // same definition as the first.
        m_Link->Backend().ApplyConnectionString(ssDefinition, m_bIsMeta);
    }
}

void TKqNativeConnectionProvider::DoConnect(const QString &sConnectionString)
{
    // Connecting twice is harmless: an open backend is left alone, together with its tunnel and
    // its metadata provider.
    if (m_Link->HasBackend() && m_Link->Backend().IsConnected())
        return;
    QStringList list = ReadDelimitedText(sConnectionString, u';', true);
    // The metadata provider opens no tunnel of its own. It gets the definition already rewritten
    // by the main provider, which points at the local end of the tunnel.
    if (!m_bIsMeta && !ValueOfName(list, QStringLiteral("__SSHHostName")).isEmpty())
        OpenSshTunnel(list);

    const QString sProviderName = ValueOfName(list, QStringLiteral("ProviderName"));
    m_sProviderName = sProviderName;
    // Created at the first connect and kept by the link; a later connect opens the same backend
    // again.
    if (!m_Link->HasBackend())
        m_Link->SetBackend(CreateNativeBackend(sProviderName));
    TNativeBackend &backend = m_Link->Backend();
    m_ProviderType = backend.ProviderType();
    const TKqOption &option = GlobalOption();
    // PostgreSQL's text columns, and SQLite's columns of unknown type, can
    // be read as strings instead of memos.
    const TInternalDBProviderType nType = m_ProviderType;
    // False for every product other than these two, which makes the hook below leave their columns
    // alone.
    const bool bTextToString
        = nType == iptPostgreSQL ? option.PgSQLTextToString : nType == iptSQLite && option.SQLiteTextToString;
    // Copies the option's value, so a changed option takes effect with the next connect and not in
    // the middle of a session.
    backend.SetColumnTypeHook([bTextToString, nType](const QString &sTypeName, TFieldDef &Def) {
        if (!bTextToString || Def.nDataType != ftWideMemo)
            return;
        // For PostgreSQL only the type called "text" is turned into a string; for SQLite only a
        // column without a type name is.
        if (nType == iptPostgreSQL ? sTypeName == QLatin1String("text") : sTypeName.isEmpty())
            Def.nDataType = ftWideString;
    });
    // Messages sent by the server become the connection's info messages. The status is needed for
    // the call but is not looked at afterwards.
    backend.SetNoticeHandler([this](const QString &sMessage) {
        TKqInfoMessage message;
        message.Description = sMessage;
        TKqEventStatus status = esOK;
        DoInfoMessage(message, status);
    });
    // Settings and time-out are given before opening, and the type and notice handlers are already
    // in place by then.
    backend.ApplyConnectionString(list, m_bIsMeta);
    ApplyCommandTimeout(backend);
    OpenWithRetries(list);

    const QString sUseUnicode = ValueOfName(list, QStringLiteral("UseUnicode"));
    // A second provider is opened only when UseUnicode is given and differs from
    // UseUnicodeMetaData, for example "True" against "False"; a missing UseUnicodeMetaData counts
    // as different. The meta check stops that provider from opening a third.
    if (!m_bIsMeta && !sUseUnicode.isEmpty() && sUseUnicode != ValueOfName(list, QStringLiteral("UseUnicodeMetaData"))) {
        auto meta = std::make_unique<TKqNativeConnectionProvider>(Connection());
        // Must be set before DoConnect, which relies on it to skip both the tunnel and this very
        // step.
        meta->SetIsMeta(true);
        meta->DoConnect(WriteDelimitedText(list, u';', true));
        // Handed over only once it is connected, so the connection does not hold a metadata
        // provider that failed to open.
        Connection().SetConnectionProviderMeta(std::move(meta));
    }
}

void TKqNativeConnectionProvider::OpenSshTunnel(QStringList &ssDefinition)
{
    const QString sMode = ValueOfName(ssDefinition, QStringLiteral("__SSHMode"));
    // The built-in mode is used for a missing or unknown __SSHMode; both ssh_command spellings
    // lead to the same mode.
    TSSHMode mode = smInternal;
    if (sMode.compare(QLatin1String("ssh_command"), Qt::CaseInsensitive) == 0
        || sMode.compare(QLatin1String("ssh_command_w"), Qt::CaseInsensitive) == 0)
        mode = smSshCommand;
    else if (sMode.compare(QLatin1String("putty"), Qt::CaseInsensitive) == 0)
        mode = smPutty;

    const QString sSSHHost = ValueOfName(ssDefinition, QStringLiteral("__SSHHostName"));
    const QString sServer = ValueOfName(ssDefinition, QStringLiteral("ServerName"));
    const TIPVersion sshVersion
        = SshHostIPVersion(sSSHHost, ValueOfName(ssDefinition, QStringLiteral("__SSHIPVersion")), true);
    const TIPVersion destVersion
        = SshHostIPVersion(sServer, ValueOfName(ssDefinition, QStringLiteral("IPVersion")), false);

    auto bridge = std::make_unique<TSSHBridge>();
    TSSHBridge &tunnel = *bridge;
    // The connection owns the bridge before it is opened, so it can clean up if Open raises. The
    // reference taken above stays valid, since moving the pointer does not move the object.
    Connection().SetSSHBridge(std::move(bridge));
    if (ValueOfName(ssDefinition, QStringLiteral("__SSHLocalportMode"))
            .compare(QLatin1String("manual"), Qt::CaseInsensitive)
        == 0) {
        // Minimum and maximum are the same port, so the search has exactly one candidate: 15432
        // allows 15432 and nothing else.
        const std::int32_t nPort = ValueOfName(ssDefinition, QStringLiteral("__SSHLocalport")).toInt();
        tunnel.SetFindLocalPortMode(flpmApp);
        tunnel.SetFindLocalPortMin(nPort);
        tunnel.SetFindLocalPortMax(nPort);
    }
    // Reads the real server and port from the definition, so it has to run before the lines below
    // replace them.
    const std::int32_t nLocalPort
        = tunnel.Open(mode, sSSHHost, ValueOfName(ssDefinition, QStringLiteral("__SSHPort")).toInt(), sServer,
            ValueOfName(ssDefinition, QStringLiteral("Port")).toInt(),
            ValueOfName(ssDefinition, QStringLiteral("__SSHUserName")),
            ValueOfName(ssDefinition, QStringLiteral("__SSHPassword")),
            ValueOfName(ssDefinition, QStringLiteral("__SSHKeyFile")), sshVersion, destVersion);
    // From here on the definition names the local end of the tunnel: Port=5432 becomes Port=50001
    // if that is the local port, and the backend connects there without knowing of the tunnel.
    SetValueOfName(ssDefinition, QStringLiteral("ServerName"), TunnelServerName(destVersion));
    SetValueOfName(ssDefinition, QStringLiteral("Port"), QString::number(nLocalPort));
}

void TKqNativeConnectionProvider::DoDisconnect()
{
    // Closes the session but keeps the backend object, so that DoConnect can open it again.
    if (m_Link->HasBackend())
        m_Link->Backend().Close();
}

// The families whose drivers take a statement time-out get SqlTimeout; the
// others (PostgreSQL sets its own at the session) get none.
void TKqNativeConnectionProvider::ApplyCommandTimeout(TNativeBackend &Backend) const
{
    switch (Backend.ProviderType()) {
    case iptOracle:
    case iptDB2:
    case iptSQLServer:
    case iptMySQL:
    case iptODBC:
        Backend.SetCommandTimeout(StatementTimeout());
        break;
    default:
        // Set explicitly to 0, so an earlier value does not linger in the backend.
        Backend.SetCommandTimeout(0);
        break;
    }
}

std::int32_t TKqNativeConnectionProvider::DoExecuteSQL(const QString &sSql, TKqExParameters *Params)
{
    // With parameters a temporary command does the work, including marker rewriting, the busy
    // guard and the row count. Without them the text goes to the backend as it is.
    if (Params) {
        std::unique_ptr<TKqExSqlCommand> command = DoCreateSqlCommand();
        command->SetConnection(&Connection());
        command->SetSql(sSql);
        for (qsizetype i = 0; i < Params->ParamCount(); ++i) {
            const TKqExParameter &param = Params->GetParam(i);
            command->Parameters().AddParam(param.ParamName, param.DataType, param.Size, param.Value, param.Direction);
        }
        return command->Execute();
    }
    TNativeBackend &backend = OpenBackend();
    ApplyCommandTimeout(backend);
    const TNativeCancelScope cancel(*m_Link);
    // The text is sent unchanged, so error positions must be taken as they come and not moved by
    // the shifts of an earlier statement.
    m_Link->SetLastShifts({});
    backend.ExecuteDirect(sSql);
    // No row count is read on this path, so 0 says nothing about how many rows changed.
    return 0;
}

bool TKqNativeConnectionProvider::CanCopyIn() const
{
    const TNativeBackend *backend = Backend();
    // Without a backend the answer is simply false, so this can be asked before connecting.
    return backend && backend->CanCopyIn();
}

void TKqNativeConnectionProvider::DoSendCopyIn(const QString &sCopySql, const QString &sData)
{
    // First half of a pair: this sends the data and DoFinishCopyIn collects the count or the
    // failure. Both need an open backend.
    TNativeBackend &backend = OpenBackend();
    ApplyCommandTimeout(backend);
    const TNativeCancelScope cancel(*m_Link);
    m_Link->SetLastShifts({});
    backend.SendCopyIn(sCopySql, sData);
}

std::int64_t TKqNativeConnectionProvider::DoFinishCopyIn()
{
    TNativeBackend &backend = OpenBackend();
    // A scope of its own, since the one used for sending ended with that call. The shifts are left
    // as the sending set them, because an error reported now still belongs to that text.
    const TNativeCancelScope cancel(*m_Link);
    return backend.FinishCopyIn();
}

bool TKqNativeConnectionProvider::CanSendSQL() const
{
    const TNativeBackend *backend = Backend();
    return backend && backend->CanSendDirect();
}

void TKqNativeConnectionProvider::DoSendSQL(const QString &sSql)
{
    // Sends the text without waiting for its outcome here; DoFinishSentSQL collects that later.
    // Nothing is rewritten, hence the empty shifts.
    TNativeBackend &backend = OpenBackend();
    ApplyCommandTimeout(backend);
    const TNativeCancelScope cancel(*m_Link);
    m_Link->SetLastShifts({});
    backend.SendDirect(sSql);
}

std::int64_t TKqNativeConnectionProvider::DoFinishSentSQL()
{
    // A lost connection still answers with the failure of the statement.
    TNativeBackend *backend = Backend();
    // Only a missing backend raises here. A closed one goes on to FinishDirect, which OpenBackend
    // would have prevented.
    if (!backend)
        throw TKqDBException(QStringLiteral("Not connected"));
    const TNativeCancelScope cancel(*m_Link);
    return backend->FinishDirect();
}

std::unique_ptr<TDataSet> TKqNativeConnectionProvider::DoCreateResultSet(
    const QString &sSql, TKqExParameters *Params, bool bBidirectional, std::int32_t nMaxRecords, bool bCachedUpdates)
{
    TNativeBackend &backend = OpenBackend();
    backend.SetMoneyScale(Connection().PgSQLMoneyScaleRatio());
    const TKqOption &option = GlobalOption();
    ApplyCommandTimeout(backend);

    // Result-set parameters are bound as wide strings where they are strings.
    TKqExParameters bound;
    // Works on a copy, so the change of type below does not show in the caller's parameters.
    if (Params) {
        for (qsizetype i = 0; i < Params->ParamCount(); ++i) {
            const TKqExParameter &param = Params->GetParam(i);
            bound.AddParam(param.ParamName, param.DataType == ftString ? ftWideString : param.DataType, param.Size,
                param.Value, param.Direction);
        }
    }
    std::vector<qsizetype> lstIndex;
    std::vector<TNativeParamValue> values;
    std::unique_ptr<TNativeStatement> statement;
    QString sPrepared;
    {
        // The scope ends with this block, before query->Open() makes its own on the same link.
        // Nested scopes would clash: the inner one would unregister the link and end the run of
        // the outer.
        const TNativeCancelScope cancel(*m_Link);
        // Keeps the rewritten text as well, for the cursor to prepare again when the data set
        // reopens after losing its statement.
        statement = PrepareText(*m_Link, sSql, Params ? &bound : nullptr, lstIndex, values, &sPrepared);
    }

    auto query = std::make_unique<TKqExNativeQuery>();
    query->SetUniDirectional(!bBidirectional);
    // A size of 0 or less leaves the data set's own default in place.
    if (option.DBFetchSize > 0)
        query->SetFetchRows(option.DBFetchSize);
    if (nMaxRecords > 0)
        query->SetMaxRecords(nMaxRecords);
    query->SetCachedUpdates(bCachedUpdates);
    // The cursor takes over the values and the prepared statement, so the first open does not
    // prepare the text a second time.
    query->SetProviderCursor(
        std::make_unique<TNativeProviderCursor>(m_Link, sPrepared, std::move(values), std::move(statement)));
    // Changes can be written back only for a scrollable result of an updatable query. The writer
    // works on the first table named in the text, and without one the query gets no writer.
    if (bBidirectional && TKqExConnection::IsUpdatableQuery(sSql)) {
        const QString sTable = GetFirstTableName(sSql);
        if (!sTable.isEmpty())
            query->SetRowWriter(std::make_shared<TNativeRowWriter>(m_Link, sTable));
    }
    // Runs the statement, so the fetch size, the record limit and the cursor have to be set before
    // it. If it raises, the query is released with everything it owns.
    query->Open();
    if (Connection().IsReadOnly() && Connection().Logger().IsStarted())
        Connection().Logger().WriteDebug(Connection().DatabaseName() + QLatin1String(" : Set readonly to DataSet."));
    return query;
}

bool TKqNativeConnectionProvider::DoIsConnected() const
{
    return m_Link->HasBackend() && m_Link->Backend().IsConnected();
}

bool TKqNativeConnectionProvider::DoInTransaction() const
{
    // The connection test comes first, so a missing backend is not asked.
    return DoIsConnected() && m_Link->Backend().InTransaction();
}

void TKqNativeConnectionProvider::DoBeginTrans()
{
    // Isolation and read-only mode are read at each start, so a change on the connection applies
    // from the next transaction.
    OpenBackend().BeginTransaction(Connection().IsolationLebel(), Connection().IsReadOnly());
}

void TKqNativeConnectionProvider::DoBeginReadOnlyTrans()
{
    TNativeBackend &backend = OpenBackend();
    if (!backend.HonoursReadOnlyTransaction())
        TKqConnectionProvider::DoBeginReadOnlyTrans();
    backend.BeginTransaction(Connection().IsolationLebel(), true);
}

void TKqNativeConnectionProvider::SetLoadExtensionFunction(bool bEnabled)
{
    OpenBackend().SetLoadExtensionFunction(bEnabled);
}

void TKqNativeConnectionProvider::DoCommitTrans()
{
    OpenBackend().Commit();
}

void TKqNativeConnectionProvider::DoRollbackTrans()
{
    OpenBackend().Rollback();
}

QString TKqNativeConnectionProvider::DoGetUserId()
{
    return m_Link->HasBackend() ? m_Link->Backend().UserName() : QString();
}

std::unique_ptr<TKqExSqlCommand> TKqNativeConnectionProvider::DoCreateSqlCommand()
{
    return std::make_unique<TKqExSqlCommand_Native>(m_Link);
}

std::unique_ptr<TKqStoredProc> TKqNativeConnectionProvider::DoSetupStoredProc(
    const QString &sStoredProcName, const TSPParamList &ParamList)
{
    auto proc = std::make_unique<TKqClientStoredProc>();
    proc->sName = sStoredProcName;
    for (qsizetype i = 0; i < ParamList.GetCount(); ++i) {
        const std::shared_ptr<TSPParamInfo> info = ParamList.GetParamInfo(i);
        // Name and type are paired by position in the list. Size and value start empty, and the
        // order kept here is the one ExecGeneratedCall builds its argument names from.
        proc->Params.AddParam(ParamList.ParamList().Strings(i), info->FieldType(), 0, QVariant(), info->Direction());
    }
    return proc;
}

// Builds the call from the backend's call form and takes one of three ways: a function with output
// arguments is selected from as a row source, any other function is selected as a value, and a
// procedure is executed with the backend's prefix. Parameters are renamed P0, P1 and so on by
// position, so their own names do not matter to the text.
void TKqNativeConnectionProvider::ExecGeneratedCall(TKqStoredProc &StoredProc)
{
    TKqClientStoredProc &proc = ClientProc(StoredProc);
    const TNativeCallForm form = OpenBackend().CallForm();
    TKqExParameters list;
    QStringList args;
    bool bFunction = false;
    for (qsizetype i = 0; i < proc.Params.ParamCount(); ++i) {
        const TKqExParameter &param = proc.Params.GetParam(i);
        const QString sName = QStringLiteral("P%1").arg(i);
        // A procedure's typeless result row takes none of the values the
        // call answers, which belong to its output arguments in order.
        const TParamDirection direction = param.Direction != pdReturnValue ? param.Direction
            : param.DataType != ftUnknown                                  ? pdOutput
                                                                           : pdInput;
        // Every parameter is added, even one that gets no place in the argument text, so index i
        // means the same parameter in list and in proc.Params. The copying at the end depends on
        // that.
        TKqExParameter &added = list.AddParam(sName, param.DataType, param.Size, param.Value, direction);
        added.Bytes = param.Bytes;
        // A return value with a type makes the call a function; in either case it is not an
        // argument, so it is left out of the text.
        if (param.Direction == pdReturnValue) {
            if (param.DataType != ftUnknown)
                bFunction = true;
            continue;
        }
        // Where the call form takes no outputs as arguments, a pure output is dropped. An in/out
        // parameter stays, because it also carries a value in.
        if (param.Direction == pdOutput && !form.bOutputsAsArguments)
            continue;
        args << QLatin1Char(':') + sName;
    }
    // A function with output arguments answers them as the columns of its
    // row: it is called with its input arguments only.
    const auto isOutputArgument = [](const TKqExParameter &param) {
        // The return value is left out on purpose: it exists for each function and would otherwise
        // send them all down the row path.
        return param.Direction == pdOutput || param.Direction == pdInputOutput;
    };
    bool bFunctionOutputs = false;
    // Looks at functions only; for a procedure the loop ends at once and the flag stays false.
    for (qsizetype i = 0; bFunction && i < proc.Params.ParamCount(); ++i)
        bFunctionOutputs = bFunctionOutputs || isOutputArgument(proc.Params.GetParam(i));
    if (bFunctionOutputs) {
        QStringList inputs;
        for (qsizetype i = 0; i < proc.Params.ParamCount(); ++i) {
            const TKqExParameter &param = proc.Params.GetParam(i);
            if (param.Direction == pdInput || param.Direction == pdInputOutput)
                inputs << QStringLiteral(":P%1").arg(i);
        }
        // With a return value at 0, an input at 1 and an output at 2 this gives "select * from
        // f(:P1)". The list still holds P0 and P2, which do no harm as values are bound per marker
        // in the text.
        const QString sSql = QLatin1String("select * from ") + proc.sName + QLatin1Char('(')
            + inputs.join(QLatin1String(", ")) + QLatin1Char(')');
        std::unique_ptr<TDataSet> result = Connection().CreateResultSet(sSql, &list, true, false, false);
        const bool bRow = result->FieldCount() > 0 && !result->IsEmpty();
        int nColumn = 0;
        for (qsizetype i = 0; i < proc.Params.ParamCount(); ++i) {
            TKqExParameter &param = proc.Params.GetParam(i);
            // The return value takes the first column without using it up, so the first output
            // argument reads column 0 as well and the next one column 1.
            if (param.Direction == pdReturnValue)
                param.Value = bRow ? result->Fields(0)->AsVariant() : QVariant();
            else if (isOutputArgument(param)) {
                // Outputs beyond the last column, and all of them when no row came back, are set
                // to an empty variant, so no old value remains.
                param.Value = bRow && nColumn < result->FieldCount() ? result->Fields(nColumn)->AsVariant() : QVariant();
                ++nColumn;
            }
        }
        return;
    }
    // A return value at 0 and an input at 1 give "select f(:P1)" followed by the function suffix.
    // Without arguments the parentheses are left out too.
    QString sSql = (bFunction ? QLatin1String("select ") : form.sProcedurePrefix) + proc.sName;
    if (!args.isEmpty())
        sSql += QLatin1Char('(') + args.join(QLatin1String(", ")) + QLatin1Char(')');
    if (bFunction)
        sSql += form.sFunctionSuffix;

    if (bFunction) {
        std::unique_ptr<TDataSet> result = Connection().CreateResultSet(sSql, &list, true, false, false);
        // A function that yields no row gives its return value an empty variant.
        const QVariant first = result->FieldCount() > 0 && !result->IsEmpty() ? result->Fields(0)->AsVariant() : QVariant();
        for (qsizetype i = 0; i < proc.Params.ParamCount(); ++i) {
            TKqExParameter &param = proc.Params.GetParam(i);
            param.Value = param.Direction == pdReturnValue ? first : list.GetParam(i).Value;
        }
        return;
    }
    Connection().ExecuteSQL(sSql, &list);
    for (qsizetype i = 0; i < proc.Params.ParamCount(); ++i)
        proc.Params.GetParam(i).Value = list.GetParam(i).Value;
}

TDataSet *TKqNativeConnectionProvider::DoExecStoredProc(TKqStoredProc &StoredProc, bool bIsQuery)
{
    TKqClientStoredProc &proc = ClientProc(StoredProc);
    if (bIsQuery) {
        QStringList args;
        TKqExParameters inputs;
        for (qsizetype i = 0; i < proc.Params.ParamCount(); ++i) {
            const TKqExParameter &param = proc.Params.GetParam(i);
            // Pure outputs and the return value have no place in a call made for its rows; an
            // in/out parameter is passed as an input.
            if (IsOutputDirection(param.Direction) && param.Direction != pdInputOutput)
                continue;
            const QString sName = QStringLiteral("P%1").arg(i);
            // AddParam answers the parameter it added, which lets the bytes be copied along with
            // the value.
            inputs.AddParam(sName, param.DataType, param.Size, param.Value, pdInput).Bytes = param.Bytes;
            args << QLatin1Char(':') + sName;
        }
        // The parentheses are written even without arguments, as in "select * from p()", unlike in
        // ExecGeneratedCall.
        const QString sSql = (OpenBackend().CallForm().bRowsFromCall ? QLatin1String("call ")
                                                                      : QLatin1String("select * from "))
            + proc.sName + QLatin1Char('(') + args.join(QLatin1String(", ")) + QLatin1Char(')');
        // The procedure owns the result, so the pointer returned below lasts only until its next
        // query or its end. The false in the place of the record limit is 0, which means no limit.
        proc.Result = DoCreateResultSet(sSql, &inputs, true, false, false);
        return proc.Result.get();
    }
    ExecGeneratedCall(StoredProc);
    // Null tells the caller that the call gave no result set; the outputs are in the procedure's
    // parameters.
    return nullptr;
}

void TKqNativeConnectionProvider::DoCancelStoredProc(TKqStoredProc &)
{
    m_Link->CancelCommand();
}

void TKqNativeConnectionProvider::DoReceiveStoredProcParams(TKqStoredProc &StoredProc, TKqExParameters &Parameters)
{
    TKqClientStoredProc &proc = ClientProc(StoredProc);
    // The caller's list is replaced and not merged, so it ends up with the procedure's parameters
    // in their own order.
    Parameters.Clear();
    for (qsizetype i = 0; i < proc.Params.ParamCount(); ++i) {
        const TKqExParameter &param = proc.Params.GetParam(i);
        // A parameter without a type gets size 0, since a size has no meaning for it.
        Parameters.AddParam(param.ParamName, param.DataType, param.DataType == ftUnknown ? 0 : param.Size,
            param.Value, param.Direction);
    }
}

QStringList TKqNativeConnectionProvider::DoCreateSchemaList()
{
    // As in the calls below, the catalog is a temporary that lives for this one call and is built
    // anew each time, so it follows the backend of the moment.
    return CatalogOf(*this).CreateSchemaList();
}

std::unique_ptr<TTableList> TKqNativeConnectionProvider::DoCreateTableList(
    const QString &sSchema, bool bEnumSysTable, bool bEnumView)
{
    return CatalogOf(*this).CreateTableList(sSchema, bEnumSysTable, bEnumView);
}

std::unique_ptr<TColumnList> TKqNativeConnectionProvider::DoCreateTableColumnDetailList(const QString &sFullTableName)
{
    return CatalogOf(*this).CreateTableColumnDetailList(sFullTableName);
}

QString TKqNativeConnectionProvider::DoGetTablePrimaryKey(const QString &sFullTableName)
{
    return CatalogOf(*this).GetTablePrimaryKey(sFullTableName);
}

std::unique_ptr<TIndexList> TKqNativeConnectionProvider::DoCreateIndexList(const QString &sFullTableName)
{
    return CatalogOf(*this).CreateIndexList(sFullTableName);
}

std::unique_ptr<TProcList> TKqNativeConnectionProvider::DoCreateProcedureList(const QString &sSchema)
{
    return CatalogOf(*this).CreateProcedureList(sSchema);
}

std::unique_ptr<TSPParamList> TKqNativeConnectionProvider::DoCreateProcedureParameterList(
    const QString &sFullProcedureName, const QString &sOverloadId)
{
    return CatalogOf(*this).CreateProcedureParameterList(sFullProcedureName, sOverloadId);
}

std::unique_ptr<TFKList> TKqNativeConnectionProvider::DoCreateFkList(const QString &, const QString &)
{
    // Needs no catalog object and no open backend, since the answer is an empty list.
    return TKqNativeCatalog::CreateFkList();
}

std::unique_ptr<TConstraintList> TKqNativeConnectionProvider::DoCreateConstraintList(const QString &)
{
    return TKqNativeCatalog::CreateConstraintList();
}

QVariant TKqNativeConnectionProvider::DoGetDatabaseProperty(const QString &sPropertyName)
{
    TNativeBackend &backend = OpenBackend();
    // Ignores case, so "username" and "Username" ask for the same property.
    auto is = [&sPropertyName](const char *sName) {
        return sPropertyName.compare(QLatin1String(sName), Qt::CaseInsensitive) == 0;
    };
    if (is("Username"))
        return backend.UserName();
    if (is("ServerVersion") || is("DBMS Version"))
        return backend.ServerVersion();
    if (is("ServerVersionFull") || is("DBMS Name"))
        return backend.ServerVersionFull();
    // A name not handled above is passed on to the backend as the caller wrote it.
    return backend.Property(sPropertyName);
}

QString TKqNativeConnectionProvider::DoGetRDBMSName()
{
    TNativeBackend &backend = OpenBackend();
    const QString sFull = backend.ServerVersionFull();
    const QString sVersion = backend.ServerVersion();
    // With "PostgreSQL 16.2" as the full text and "16.2" as the version, the name is "PostgreSQL":
    // the version is cut off the end and then the blanks before it. If the full text ends
    // differently, it is answered whole.
    if (!sVersion.isEmpty() && sFull.endsWith(sVersion)) {
        QString sName = sFull.left(sFull.size() - sVersion.size());
        while (!sName.isEmpty() && sName.back().isSpace())
            sName.chop(1);
        return sName;
    }
    return sFull;
}

QString TKqNativeConnectionProvider::DoGetRDBMSVersion()
{
    return OpenBackend().ServerVersion();
}

TConnectionPropertyList TKqNativeConnectionProvider::DoConnectionProperties()
{
    // "OracleDirect" is reported as "Oracle", while other names appear as given in the connection
    // string. Before the first connect the name is empty.
    TConnectionPropertyList properties { { QStringLiteral("ProviderName"),
        m_sProviderName == QLatin1String("OracleDirect") ? QStringLiteral("Oracle") : m_sProviderName } };
    // The backend's own options are added once there is one; until then the provider name is the
    // sole entry.
    if (m_Link->HasBackend())
        properties.append(m_Link->Backend().ConnectOptions());
    return properties;
}
