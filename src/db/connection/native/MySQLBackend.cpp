/*
 * Talks to the server through one session object that the backend, its statements and its cursors
 * share by reference count. Opening the backend builds a new session; a statement runs on it and
 * returns a cursor, which fetches rows block by block into a sink. Commands go through
 * PrepareForCommand first, which collects the answer of a statement sent ahead, moves a streaming
 * cursor's remaining rows into memory and brings the time-out up to date. Errors become
 * ENativeError, and a lost connection marks the session, whose Handle then refuses further use.
 * Work stays on one thread at a time, except that Cancel may come from another and reads the
 * thread id under a lock.
 */
#include "core/DateTimeMicro.h"
#include "core/DateTimeUtils.h"
#include "core/Encoding.h"
#include "core/Logger.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/DataTypeSwitches.h"
#include "db/connection/native/MySQLTypes.h"
#include "db/connection/native/NativeBackend.h"
#include "db/connection/native/NativeCharsets.h"
#include "db/connection/native/NativeConnectSettings.h"
#include "db/connection/native/NativeSupport.h"
#include "settings/KqOption.h"

#include <QDateTime>
#include <QFile>

#include <errmsg.h>
#include <mysql.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

// The MySQL and MariaDB backend on libmariadb. Statements without parameters
// go as text; with parameters as server-side prepared statements whose
// results the client library turns into the same text, so one reader serves
// both.
//
// A MySQL connection streams one result at a time. When another statement is
// sent while a cursor still has rows on the wire, that cursor first reads its
// remaining rows into memory, so no row is lost and no command runs out of
// order.

namespace {

class TMySqlCursor;

// libmariadb keeps state per thread: set up on a thread's first use, released
// when the thread ends.
struct TMySqlThreadGuard
{
    TMySqlThreadGuard() { mysql_thread_init(); }
    ~TMySqlThreadGuard() { mysql_thread_end(); }
};

void EnsureMySqlThread()
{
    // The library must be initialised once per process before a thread sets up its own state, so
    // call_once comes ahead of the thread_local guard. The guard is built when a thread first
    // passes here, and later calls find it in place.
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
    thread_local TMySqlThreadGuard guard;
}

// TIME spans -838:59:59 to 838:59:59, more than a time of day holds: with
// the program's switch on, its values stay the server's text, so the hours
// past a day, the sign and the microseconds reach every writer unchanged.
void ReadTimeAsText(TMySqlColumn &Column, const MYSQL_FIELD &Field, bool bUnicode)
{
    // Runs between MySqlColumn and the type hook in Describe. Type, size, conversion and kind
    // change together, because the reader goes by the conversion while the consumer goes by the
    // column definition.
    if (Column.Conversion != TMySqlConversion::Time || !DataTypeSwitches().MySQLTimeToString)
        return;
    Column.Def.nDataType = bUnicode ? ftWideString : ftString;
    Column.Def.nSize = static_cast<int>(Field.length);
    Column.Conversion = TMySqlConversion::Text;
    Column.Kind = ValueKindOf(Column.Def.nDataType);
}

// Client error codes after which the handle is of no further use. LastError and RaiseStmt set
// bLost on them, and from then on Handle throws instead of handing out the connection.
bool IsConnectionLoss(unsigned nError)
{
    return nError == CR_SERVER_GONE_ERROR || nError == CR_SERVER_LOST || nError == CR_CONNECTION_ERROR
        || nError == CR_SERVER_LOST_EXTENDED;
}

struct TMySqlSession;

// Closing a prepared statement is a command to the server: a statement sent
// without waiting is answered first.
struct TStmtCloser
{
    // Not owned. The statement and cursor classes declare their session reference ahead of their
    // statement reference, so members are destroyed in an order that keeps this pointer valid
    // while the closer runs.
    TMySqlSession *pSession = nullptr;
    void operator()(MYSQL_STMT *stmt) const;
};
using TStmtPtr = std::unique_ptr<MYSQL_STMT, TStmtCloser>;

// One open connection, shared by the backend and its statements and cursors.
struct TMySqlSession
{
    ~TMySqlSession() { CloseHandle(); }

    // The way to the connection for commands: a closed handle and a lost one raise the same error,
    // so a caller never passes null to the library.
    MYSQL *Handle() const
    {
        if (!pMysql || bLost)
            throw ENativeError(QStringLiteral("Lost connection to server"));
        return pMysql;
    }

    [[noreturn]] void Raise() { throw LastError(); }

    // The client's last error; a lost connection is marked.
    ENativeError LastError()
    {
        if (IsConnectionLoss(mysql_errno(pMysql)))
            bLost = true;
        return ENativeError(QString::fromUtf8(mysql_error(pMysql)), -1, QString::fromLatin1(mysql_sqlstate(pMysql)));
    }

    // The library keeps a prepared statement's error on the statement handle, not only on the
    // connection, so it is read from there.
    [[noreturn]] void RaiseStmt(MYSQL_STMT *stmt)
    {
        if (IsConnectionLoss(mysql_stmt_errno(stmt)))
            bLost = true;
        throw ENativeError(
            QString::fromUtf8(mysql_stmt_error(stmt)), -1, QString::fromLatin1(mysql_stmt_sqlstate(stmt)));
    }

    // Must agree with the character set that Connect asks for: UTF-8 while TextEncoding is null,
    // otherwise the code page Open selected.
    QByteArray Encode(const QString &sText) const
    {
        return TextEncoding ? TextEncoding->GetBytes(sText) : sText.toUtf8();
    }

    // Before any command: the statement sent without waiting is answered, a
    // cursor still streaming takes its rows off the wire.
    void PrepareForCommand();
    // Reads the answer of the statement sent without waiting: its rows
    // counted, its failure kept for FinishDirect.
    void CollectSent() noexcept;
    void ApplyTimeout();
    void CloseHandle() noexcept;
    // Drops the results that follow the one just handled (the status of a
    // CALL, say).
    void DrainResults() noexcept;
    // The same, raising a failure among them.
    void FinishResults();
    // A new client handle connected with the settings; raises the client's
    // message.
    MYSQL *Connect() const;

    // A copy made by Open, so a changed connection definition does not touch a session already
    // open, and Cancel connects with the same values.
    TNativeConnectSettings Settings;
    MYSQL *pMysql = nullptr;
    // Stays set once a loss is seen; only a new session from Open starts clean.
    bool bLost = false;
    bool bUnicode = true;
    // Decodes the connection's text when it is not UTF-8; null for UTF-8.
    std::unique_ptr<TEncoding> TextEncoding;
    // Not owned. Describe sets it when a result opens and ReleaseResult clears it, so it names the
    // one cursor that still has rows on the wire, or is null.
    TMySqlCursor *pStreaming = nullptr;
    // A statement sent by SendDirect and not yet answered; the rows the
    // answered ones changed, and the failure of the one that failed.
    bool bSent = false;
    // Summed over the statements sent since FinishDirect last took the total.
    std::int64_t nSentRows = 0;
    // Holds the first failure only, until SendDirect or FinishDirect throws it.
    std::optional<ENativeError> SentError;
    TNativeColumnTypeHook ColumnTypeHook;
    // The statement time-out asked for, in seconds (0: none), and the one
    // the server session holds (-1: not set on this handle yet).
    int nTimeout = 0;
    // As the requested value is never negative, -1 differs from it and the first command sends the
    // setting, even when it is 0.
    int nAppliedTimeout = -1;

    // What Cancel reads from another thread.
    std::mutex CancelMutex;
    // Guarded by CancelMutex. 0 means there is no connection to cancel on.
    unsigned long nThreadId = 0;
};

// The parameters of one run, with the storage their binds point into.
class TMySqlParamBinds
{
public:
    // The vectors get their final size here and are not resized later, because each bind holds raw
    // pointers into m_data, m_times and m_lengths. Moving the object keeps those heap blocks and
    // so the pointers; a copy would still point into the original.
    TMySqlParamBinds(const std::vector<TNativeParamValue> &Values, const TMySqlSession &Session)
        : m_binds(Values.size())
        , m_data(Values.size())
        , m_times(Values.size())
        , m_lengths(Values.size())
    {
        for (size_t i = 0; i < Values.size(); ++i)
            Bind(i, Values[i], Session);
    }
    MYSQL_BIND *Binds() { return m_binds.empty() ? nullptr : m_binds.data(); }

private:
    // Chooses the wire type in a fixed order: non-empty Bytes win, then a null Value becomes SQL
    // NULL, then the variant's own type decides. The declared field type matters only for a
    // floating-point value that stands for a date or time.
    void Bind(size_t i, const TNativeParamValue &p, const TMySqlSession &session)
    {
        MYSQL_BIND &b = m_binds[i];
        b = {};
        const QVariant &v = p.Value;
        if (!p.Bytes.isEmpty()) {
            SetBuffer(b, i, MYSQL_TYPE_BLOB, p.Bytes);
            return;
        }
        if (v.isNull()) {
            b.buffer_type = MYSQL_TYPE_NULL;
            return;
        }
        const int type = v.typeId();
        switch (type) {
        case QMetaType::QDateTime:
        case QMetaType::QDate:
        case QMetaType::QTime:
            BindTime(b, i, type == QMetaType::QDateTime ? QDateTimeToDateTime(v.toDateTime())
                    : type == QMetaType::QDate          ? QDateToDateTime(v.toDate())
                                                        : QTimeToDateTime(v.toTime()),
                type == QMetaType::QDate ? ftDate : type == QMetaType::QTime ? ftTime : ftDateTime);
            return;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long: {
            // The smaller integer types and bool widen to one eight-byte form. This gives them a
            // single bind type, so a batch column that mixes, say, Int and LongLong rows still
            // counts as one kind.
            const qint64 n = v.toLongLong();
            SetBuffer(b, i, MYSQL_TYPE_LONGLONG, QByteArray(reinterpret_cast<const char *>(&n), sizeof n));
            return;
        }
        case QMetaType::ULongLong: {
            const quint64 n = v.toULongLong();
            SetBuffer(b, i, MYSQL_TYPE_LONGLONG, QByteArray(reinterpret_cast<const char *>(&n), sizeof n));
            // Without the flag the upper half of the range would arrive negative:
            // 18446744073709551615 has the same bits as -1.
            b.is_unsigned = 1;
            return;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            // A floating-point value for a date or time field is a TDateTime number, so it is sent
            // as a date, not as a DOUBLE.
            if (IsDateTimeFieldType(p.nType)) {
                BindTime(b, i, v.toDouble(), p.nType);
                return;
            }
            const double d = v.toDouble();
            SetBuffer(b, i, MYSQL_TYPE_DOUBLE, QByteArray(reinterpret_cast<const char *>(&d), sizeof d));
            return;
        }
        case QMetaType::QByteArray:
            SetBuffer(b, i, MYSQL_TYPE_BLOB, v.toByteArray());
            return;
        default:
            // Other types go as their text in the connection's encoding, and the server converts
            // that to the column's type.
            SetBuffer(b, i, MYSQL_TYPE_STRING, session.Encode(v.toString()));
            return;
        }
    }

    // Fills only the parts the type has and leaves the others zero. b.length stays null for these
    // types, which the column-wise binding below allows for.
    void BindTime(MYSQL_BIND &b, size_t i, TDateTime value, TFieldType nType)
    {
        MYSQL_TIME &t = m_times[i];
        t = {};
        TDateParts date;
        TTimeParts time;
        int nSubMilli = 0;
        DecodeDateTimeMicro(value, date, time, nSubMilli);
        if (nType != ftTime) {
            t.year = static_cast<unsigned>(date.nYear);
            t.month = static_cast<unsigned>(date.nMonth);
            t.day = static_cast<unsigned>(date.nDay);
        }
        if (nType != ftDate) {
            t.hour = static_cast<unsigned>(time.nHour);
            t.minute = static_cast<unsigned>(time.nMinute);
            t.second = static_cast<unsigned>(time.nSecond);
            // second_part counts microseconds: 123 milliseconds with a remainder of 456 give 123 *
            // 1000 + 456 = 123456.
            t.second_part
                = static_cast<unsigned long>(time.nMilliSecond) * 1000 + static_cast<unsigned long>(nSubMilli);
        }
        t.time_type = nType == ftDate ? MYSQL_TIMESTAMP_DATE
            : nType == ftTime         ? MYSQL_TIMESTAMP_TIME
                                      : MYSQL_TIMESTAMP_DATETIME;
        // Has to name the same kind as time_type above, since both describe the one MYSQL_TIME
        // structure.
        b.buffer_type = nType == ftDate ? MYSQL_TYPE_DATE : nType == ftTime ? MYSQL_TYPE_TIME : MYSQL_TYPE_DATETIME;
        b.buffer = &t;
    }

    void SetBuffer(MYSQL_BIND &b, size_t i, enum_field_types type, QByteArray data)
    {
        // The bytes move into m_data before their address is taken, because the caller's array is
        // a temporary and the library reads the buffer only at execution.
        m_data[i] = std::move(data);
        b.buffer_type = type;
        b.buffer = m_data[i].data();
        m_lengths[i] = static_cast<unsigned long>(m_data[i].size());
        b.buffer_length = m_lengths[i];
        b.length = &m_lengths[i];
    }

    std::vector<MYSQL_BIND> m_binds;
    std::vector<QByteArray> m_data;
    std::vector<MYSQL_TIME> m_times;
    std::vector<unsigned long> m_lengths;
};

// The rows of one run. Reads straight from the text protocol's row buffer, or
// copies each row of a prepared statement (and of a detached result).
class TMySqlCursor : public TNativeCursor
{
public:
    // A text-protocol result; res null for a statement without rows.
    TMySqlCursor(std::shared_ptr<TMySqlSession> Session, MYSQL_RES *res, std::int32_t nRowsAffected)
        : m_session(std::move(Session))
        , m_res(res)
        , m_nRowsAffected(nRowsAffected)
    {
        // With a result this also registers the cursor as the streaming one, so from here on
        // another command on the session detaches it.
        Describe();
    }
    // A prepared statement's result; its metadata res null without rows.
    TMySqlCursor(std::shared_ptr<TMySqlSession> Session, std::shared_ptr<TStmtPtr> Stmt, MYSQL_RES *res,
        std::int32_t nRowsAffected)
        : m_session(std::move(Session))
        , m_stmt(std::move(Stmt))
        , m_res(res)
        , m_nRowsAffected(nRowsAffected)
    {
        // Describe comes first: it fills m_columns, whose count ReadWireRow uses to walk the
        // buffers that BindResult sets up.
        Describe();
        if (m_res)
            BindResult();
    }
    ~TMySqlCursor() override { Close(); }

    const std::vector<TFieldDef> &Columns() const override { return m_defs; }
    std::int32_t RowsAffected() const override { return m_nRowsAffected; }

    // Returns false once the rows have ended. With 250 rows and blocks of 100 the calls return
    // true, true and false, the last one having delivered 50. With 200 rows still on the wire the
    // second call returns true, and a third delivers nothing and returns false.
    bool FetchBlock(TRowSink &Sink, int nMaxRows) override
    {
        // Null when the connection speaks UTF-8. Otherwise text is decoded and encoded again as
        // UTF-8, so the sink gets the same form from both kinds of connection; numbers, dates and
        // bytes pass through as they are.
        const TEncoding *pEncoding = m_session->TextEncoding.get();
        for (int n = 0; n < nMaxRows; ++n) {
            if (!NextRow())
                return false;
            Sink.StartRow();
            for (size_t i = 0; i < m_columns.size(); ++i) {
                // A NULL stores nothing for its column between StartRow and FinishRow, whereas an
                // empty string is stored as a value of length zero.
                const std::optional<QByteArrayView> value = Value(i);
                if (!value)
                    continue;
                const TMySqlColumn &column = m_columns[i];
                if (column.Conversion == TMySqlConversion::Text && pEncoding)
                    StoreMySqlValue(Sink, static_cast<int>(i), column,
                        pEncoding->GetString(value->data(), value->size()).toUtf8());
                else
                    StoreMySqlValue(Sink, static_cast<int>(i), column, *value);
            }
            Sink.FinishRow();
        }
        // The block is full. An error kept by Detach counts as more to come, or the caller would
        // stop here and never see it.
        return m_res || !m_buffered.empty() || m_pendingError;
    }

    void Close() noexcept override
    {
        // Without bRaise nothing is thrown from the results that follow, as a noexcept close
        // requires. A second call finds no result and does nothing more.
        ReleaseResult();
        m_buffered.clear();
        m_pendingError = nullptr;
    }

    // Another command needs the connection: the rest of the rows stay here.
    // A failure the server sends after some rows is kept and raised after
    // them, in this cursor's own reading, never in the other command's.
    void Detach()
    {
        try {
            while (ReadWireRow()) {
                // The values are copied, because Value returns views that hold only until the next
                // row is fetched.
                TRawRow row(m_columns.size());
                for (size_t i = 0; i < m_columns.size(); ++i) {
                    if (const std::optional<QByteArrayView> value = Value(i))
                        row[i] = value->toByteArray();
                }
                m_buffered.push_back(std::move(row));
            }
            // Raising here lands in the handler below, so a failure reported after the last row is
            // kept as well.
            ReleaseResult(true);
        } catch (...) {
            // Rows read before the failure stay in m_buffered, and NextRow hands them out before
            // it throws this.
            m_pendingError = std::current_exception();
            ReleaseResult();
        }
    }

    // The connection closes: the rows not read yet are gone.
    void Abandon() noexcept
    {
        // Read before Close, which clears m_res. Only a cursor with an open result loses rows; one
        // that was detached earlier is no longer registered, so it keeps its buffered rows past
        // the end of the connection.
        m_bLost = m_res != nullptr;
        Close();
    }

private:
    using TRawRow = std::vector<std::optional<QByteArray>>;

    void Describe()
    {
        if (!m_res)
            return;
        const unsigned nFields = mysql_num_fields(m_res);
        const MYSQL_FIELD *fields = mysql_fetch_fields(m_res);
        for (unsigned i = 0; i < nFields; ++i) {
            // The order counts: the column is built, the time switch may alter it, the hook may
            // alter its definition, and only then is the definition copied to m_defs for Columns.
            m_columns.push_back(MySqlColumn(fields[i], m_session->bUnicode, m_session->Settings.bTextAsString));
            ReadTimeAsText(m_columns.back(), fields[i], m_session->bUnicode);
            ApplyTypeHook(m_session->ColumnTypeHook, MySqlTypeName(fields[i]), m_columns.back().Def);
            m_defs.push_back(m_columns.back().Def);
        }
        // Skipped when there is no result, so a statement without rows never has to be detached.
        m_session->pStreaming = this;
    }

    // Frees the result and those that follow it. With bRaise, a failure the
    // server reported after the rows (a procedure that failed after its
    // SELECT) is raised.
    void ReleaseResult(bool bRaise = false)
    {
        // The cursor's own state is cleared before anything below can throw, so a later Close or a
        // second call finds nothing left to release.
        if (m_session->pStreaming == this)
            m_session->pStreaming = nullptr;
        m_wireRow = nullptr;
        if (!m_res)
            return;
        // Freeing reads what is left of the result off the wire.
        mysql_free_result(m_res);
        m_res = nullptr;
        // On a lost connection there are no further results to ask for.
        if (m_session->bLost)
            return;
        if (m_stmt) {
            MYSQL_STMT *stmt = m_stmt->get();
            // For a prepared statement m_res holds only the column descriptions; the unread rows
            // belong to the statement and are dropped here.
            mysql_stmt_free_result(stmt);
            int rc = 0;
            // 0 means another result follows, -1 that there is none, and a positive value is an
            // error. Each result has to be freed before the next is requested, or the connection
            // stays busy.
            while ((rc = mysql_stmt_next_result(stmt)) == 0)
                mysql_stmt_free_result(stmt);
            if (rc > 0 && bRaise)
                m_session->RaiseStmt(stmt);
        } else if (bRaise) {
            m_session->FinishResults();
        } else {
            m_session->DrainResults();
        }
    }

    void BindResult()
    {
        // The starting size for each column. Longer values are not cut: ReadWireRow sees their
        // real length and fetches them again into a buffer that fits.
        constexpr unsigned long kInitialBuffer = 64;
        const unsigned nFields = mysql_num_fields(m_res);
        const MYSQL_FIELD *fields = mysql_fetch_fields(m_res);
        m_resultBinds.assign(nFields, MYSQL_BIND {});
        // These copies share one block of memory until the non-const data() call below detaches
        // them, which gives each column its own buffer. Afterwards the arrays are only read
        // through constData, so the bound addresses stay valid.
        m_resultBuffers.assign(nFields, QByteArray(kInitialBuffer, Qt::Uninitialized));
        m_resultLengths.assign(nFields, 0);
        m_resultNulls.assign(nFields, 0);
        m_resultErrors.assign(nFields, 0);
        for (unsigned i = 0; i < nFields; ++i) {
            // Numbers and dates come as the text the text protocol sends;
            // other binary values stay raw bytes.
            const enum_field_types type = fields[i].type;
            // An INT or DATETIME column binds as a string although its character set is the binary
            // one, while a BLOB column binds as bytes. StoreMySqlValue can then parse the same
            // text for both protocols.
            const bool bText = fields[i].charsetnr != 63 || IS_NUM(type) || type == MYSQL_TYPE_DATE
                || type == MYSQL_TYPE_NEWDATE || type == MYSQL_TYPE_TIME || type == MYSQL_TYPE_DATETIME
                || type == MYSQL_TYPE_TIMESTAMP;
            MYSQL_BIND &b = m_resultBinds[i];
            b.buffer_type = bText ? MYSQL_TYPE_STRING : MYSQL_TYPE_BLOB;
            b.buffer = m_resultBuffers[i].data();
            b.buffer_length = kInitialBuffer;
            b.length = &m_resultLengths[i];
            b.is_null = &m_resultNulls[i];
            b.error = &m_resultErrors[i];
        }
        if (mysql_stmt_bind_result(m_stmt->get(), m_resultBinds.data()) != 0)
            m_session->RaiseStmt(m_stmt->get());
    }

    bool NextRow()
    {
        // The order of the checks is the order of the rows: buffered rows came before a kept
        // failure, and both came before whatever is still on the wire.
        if (m_bLost)
            throw ENativeError(QStringLiteral("the connection was closed before all rows were read"));
        if (!m_buffered.empty()) {
            // Makes Value read from m_row instead of the library's row.
            m_wireRow = nullptr;
            m_row = std::move(m_buffered.front());
            m_buffered.pop_front();
            return true;
        }
        if (m_pendingError)
            std::rethrow_exception(std::exchange(m_pendingError, nullptr));
        if (ReadWireRow())
            return true;
        // At the end the results that follow are read too, which frees the connection for the next
        // command and raises a failure the server sent after the rows.
        ReleaseResult(true);
        return false;
    }

    // Reads the library's row if there is one, else the copied row. The view is valid until the
    // cursor moves on. Lengths are used rather than a terminator, since a value may contain zero
    // bytes.
    std::optional<QByteArrayView> Value(size_t i) const
    {
        if (m_wireRow) {
            if (!m_wireRow[i])
                return std::nullopt;
            return QByteArrayView(m_wireRow[i], static_cast<qsizetype>(m_wireLengths[i]));
        }
        if (!m_row[i])
            return std::nullopt;
        return QByteArrayView(*m_row[i]);
    }

    // The next row from the wire; false at the end of the result. A broken
    // connection raises the client's message.
    bool ReadWireRow()
    {
        m_wireRow = nullptr;
        if (!m_res)
            return false;
        if (!m_stmt) {
            MYSQL_ROW row = mysql_fetch_row(m_res);
            if (!row) {
                // A null row means either the end or a failure, and only the error number tells
                // them apart.
                if (mysql_errno(m_session->pMysql) != 0) {
                    try {
                        // The error is built before the result is released, because the calls made
                        // while releasing can replace the client's last error. It also sets bLost
                        // first, so the release knows whether further results can be read.
                        m_session->Raise();
                    } catch (...) {
                        ReleaseResult();
                        throw;
                    }
                }
                return false;
            }
            m_wireRow = row;
            // The lengths belong to the current row only and have to be fetched again with each
            // one.
            m_wireLengths = mysql_fetch_lengths(m_res);
            return true;
        }
        MYSQL_STMT *stmt = m_stmt->get();
        // Besides success, no data and 1 for an error, the call can report truncation. That falls
        // through on purpose and is settled per column by comparing lengths.
        const int rc = mysql_stmt_fetch(stmt);
        if (rc == MYSQL_NO_DATA)
            return false;
        if (rc == 1) {
            try {
                m_session->RaiseStmt(stmt);
            } catch (...) {
                ReleaseResult();
                throw;
            }
        }
        m_row.assign(m_columns.size(), std::nullopt);
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (m_resultNulls[i])
                continue;
            const unsigned long length = m_resultLengths[i];
            // A value of 64 bytes fits the buffer and is copied; one of 200 bytes has its true
            // length in m_resultLengths and takes the path below.
            if (length <= m_resultBinds[i].buffer_length) {
                m_row[i] = QByteArray(m_resultBuffers[i].constData(), static_cast<qsizetype>(length));
                continue;
            }
            // Longer than the buffer: the whole value by itself.
            QByteArray whole(static_cast<qsizetype>(length), Qt::Uninitialized);
            // Starts from the column's bind to keep its type and flags, and redirects only the
            // buffer and length. The row is still the current one, so the column can be read again
            // from offset 0.
            MYSQL_BIND b = m_resultBinds[i];
            unsigned long got = 0;
            b.buffer = whole.data();
            b.buffer_length = length;
            b.length = &got;
            if (mysql_stmt_fetch_column(stmt, &b, static_cast<unsigned>(i), 0) != 0)
                m_session->RaiseStmt(stmt);
            m_row[i] = std::move(whole);
        }
        return true;
    }

    // Declared before m_stmt so that it is destroyed after it: closing the statement still uses
    // the session.
    std::shared_ptr<TMySqlSession> m_session;
    // Shared with the statement object, so the prepared handle lives until both are gone. Null for
    // a text-protocol result.
    std::shared_ptr<TStmtPtr> m_stmt;
    MYSQL_RES *m_res = nullptr;
    std::int32_t m_nRowsAffected;
    std::vector<TMySqlColumn> m_columns;
    std::vector<TFieldDef> m_defs;
    // Points into the library's memory and is not owned. Null whenever the current row is the copy
    // in m_row.
    MYSQL_ROW m_wireRow = nullptr;
    const unsigned long *m_wireLengths = nullptr;
    TRawRow m_row;
    std::deque<TRawRow> m_buffered;
    std::exception_ptr m_pendingError;
    // This cursor lost unread rows when the connection closed, so NextRow throws instead of
    // pretending that the result ended.
    bool m_bLost = false;

    // The binds point into the four arrays below, which therefore must not be resized after
    // BindResult.
    std::vector<MYSQL_BIND> m_resultBinds;
    std::vector<QByteArray> m_resultBuffers;
    std::vector<unsigned long> m_resultLengths;
    std::vector<my_bool> m_resultNulls;
    std::vector<my_bool> m_resultErrors;
};

void TMySqlSession::PrepareForCommand()
{
    // The steps depend on each other. The answer to a sent statement is next on the wire, so it is
    // read before a cursor or a command; the handle is checked before a cursor is touched; and the
    // time-out goes last because setting it is itself a command that needs a free connection.
    EnsureMySqlThread();
    if (bSent)
        CollectSent();
    Handle();
    if (pStreaming)
        pStreaming->Detach();
    if (nTimeout != nAppliedTimeout)
        ApplyTimeout();
}

// The server stops a statement at its time-out by itself, so the connection
// stays usable: MariaDB by max_statement_time (seconds), MySQL by
// max_execution_time (milliseconds, SELECT only). A server without either
// variable runs without a time-out.
void TMySqlSession::ApplyTimeout()
{
    const bool bMariaDB = QByteArray(mysql_get_server_info(pMysql)).contains("MariaDB");
    // For 30 seconds MariaDB is sent 30 and MySQL 30000. A value of 0 turns the limit off on both.
    const std::string sql = bMariaDB ? "SET SESSION max_statement_time = " + std::to_string(nTimeout)
                                     : "SET SESSION max_execution_time = " + std::to_string(nTimeout * 1000);
    if (mysql_real_query(pMysql, sql.c_str(), static_cast<unsigned long>(sql.size())) != 0) {
        if (IsConnectionLoss(mysql_errno(pMysql)))
            Raise();
        GlobalLogger().Write(
            QStringLiteral("MySQL: the server takes no statement time-out: ") + QString::fromUtf8(mysql_error(pMysql)),
            llWarn);
    }
    // Recorded even when the server refused the setting, so the warning appears once for a new
    // value and not before each command.
    nAppliedTimeout = nTimeout;
}

void TMySqlSession::CollectSent() noexcept
{
    EnsureMySqlThread();
    // Cleared first, so the statement counts as answered even when reading it fails and no later
    // call waits for it again.
    bSent = false;
    try {
        if (mysql_read_query_result(pMysql) != 0)
            Raise();
        // As ExecuteDirect: rows are discarded.
        if (MYSQL_RES *res = mysql_store_result(pMysql))
            mysql_free_result(res);
        else if (mysql_field_count(pMysql) != 0)
            Raise();
        else
            nSentRows += static_cast<std::int64_t>(mysql_affected_rows(pMysql));
        FinishResults();
    } catch (const ENativeError &e) {
        // A later failure does not replace an earlier one, which is more likely to be the cause.
        if (!SentError)
            SentError = e;
    }
}

void TStmtCloser::operator()(MYSQL_STMT *stmt) const
{
    if (pSession && pSession->bSent)
        pSession->CollectSent();
    mysql_stmt_close(stmt);
}

void TMySqlSession::CloseHandle() noexcept
{
    // A statement never answered counts as failed, so FinishDirect on this session reports it
    // rather than returning a row count.
    if (std::exchange(bSent, false) && !SentError)
        SentError = ENativeError(QStringLiteral("the connection was closed before the statement finished"));
    // Comes before mysql_close, because the cursor frees its result through the handle that is
    // still open.
    if (pStreaming)
        pStreaming->Abandon();
    if (pMysql) {
        EnsureMySqlThread();
        mysql_close(pMysql);
        pMysql = nullptr;
    }
    // From here on Cancel reads 0 and does nothing. The function can run twice, as Close and the
    // destructor both lead here.
    const std::lock_guard lock(CancelMutex);
    nThreadId = 0;
}

void TMySqlSession::DrainResults() noexcept
{
    // Stops quietly at the first error. Each result has to be taken and freed before the next can
    // be requested.
    while (mysql_more_results(pMysql) && mysql_next_result(pMysql) == 0) {
        if (MYSQL_RES *res = mysql_store_result(pMysql))
            mysql_free_result(res);
    }
}

void TMySqlSession::FinishResults()
{
    int rc = 0;
    while (mysql_more_results(pMysql) && (rc = mysql_next_result(pMysql)) == 0) {
        if (MYSQL_RES *res = mysql_store_result(pMysql))
            mysql_free_result(res);
    }
    // -1 means no further result; only a positive value is an error.
    if (rc > 0)
        Raise();
}

// Builds a separate handle and changes nothing in the session, so Cancel can use it from its own
// thread while the main handle is busy. The caller owns what it returns.
MYSQL *TMySqlSession::Connect() const
{
    EnsureMySqlThread();
    MYSQL *mysql = mysql_init(nullptr);
    if (!mysql)
        throw ENativeError(QStringLiteral("out of memory for a MySQL connection"));
    const auto opt = [mysql](mysql_option option, const void *value) { mysql_optionsv(mysql, option, value); };
    const QString sTimeout = Settings.Option(QStringLiteral("ConnectionTimeout"));
    // In seconds; 15 when the definition gives none.
    const unsigned timeout = sTimeout.isEmpty() ? 15 : sTimeout.toUInt();
    opt(MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // Definitions name a server and port; "localhost" must not turn into the
    // local socket.
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    opt(MYSQL_OPT_PROTOCOL, &protocol);
    const my_bool bNoLocalFiles = 0;
    // Turned off, so the client refuses LOAD DATA LOCAL and sends no local file to the server.
    opt(MYSQL_OPT_LOCAL_INFILE, &bNoLocalFiles);
    const QString sCharset = Settings.Option(QStringLiteral("Charset"));
    // Has to match what Open chose for TextEncoding. With Unicode on, a Charset in the definition
    // is ignored; with it off, "latin1" is requested as such, and an empty one means utf8mb4.
    const QByteArray charset = bUnicode || sCharset.isEmpty() ? QByteArray("utf8mb4") : sCharset.toLatin1();
    opt(MYSQL_SET_CHARSET_NAME, charset.constData());
    if (Settings.Option(QStringLiteral("Compress")) == QLatin1String("True"))
        opt(MYSQL_OPT_COMPRESS, nullptr);
    QByteArray ca, cert, key;
    if (Settings.Ssl) {
        const TNativeSslSetup &ssl = *Settings.Ssl;
        const my_bool bEnforce = 1;
        // With SSL set up, connecting fails when the server offers no encryption instead of going
        // on without it.
        opt(MYSQL_OPT_SSL_ENFORCE, &bEnforce);
        ca = QFile::encodeName(ssl.sCACertFile);
        cert = QFile::encodeName(ssl.sCertFile);
        key = QFile::encodeName(ssl.sKeyFile);
        if (!ca.isEmpty())
            opt(MYSQL_OPT_SSL_CA, ca.constData());
        if (!cert.isEmpty())
            opt(MYSQL_OPT_SSL_CERT, cert.constData());
        if (!key.isEmpty())
            opt(MYSQL_OPT_SSL_KEY, key.constData());
        // The server's certificate is checked against the CA unless the
        // definition says to trust it or to ignore its validity.
        const bool bTrust
            = ssl.TrustServerCertificate.value_or(false) || ssl.IgnoreServerCertificateValidity.value_or(false);
        const my_bool bVerify = !ca.isEmpty() && !bTrust;
        opt(MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &bVerify);
    }
    const QByteArray host
        = Settings.sServer.isEmpty() ? QByteArray("127.0.0.1") : PlainHostName(Settings.sServer).toUtf8();
    const QByteArray user = Settings.sUserName.toUtf8();
    const QByteArray password = Settings.sPassword.toUtf8();
    const QByteArray database = Settings.sDatabase.toUtf8();
    const unsigned port = Settings.nPort > 0 ? static_cast<unsigned>(Settings.nPort) : 3306;
    // CLIENT_MULTI_RESULTS lets a CALL return several results, which the draining functions above
    // then read. An empty database name goes as null, which selects no default database.
    if (!mysql_real_connect(mysql, host.constData(), user.constData(), password.constData(),
            database.isEmpty() ? nullptr : database.constData(), port, nullptr, CLIENT_MULTI_RESULTS)) {
        // The message is copied out before the handle that holds it is closed.
        const ENativeError error(
            QString::fromUtf8(mysql_error(mysql)), -1, QString::fromLatin1(mysql_sqlstate(mysql)));
        mysql_close(mysql);
        throw error;
    }
    return mysql;
}

// One SQL text, encoded once and run any number of times. The server-side statement is created
// only when a run has parameters, and it is then kept and shared with the cursors it produces.
class TMySqlStatement : public TNativeStatement
{
public:
    TMySqlStatement(std::shared_ptr<TMySqlSession> Session, const QString &sSql, size_t nParams)
        : m_session(std::move(Session))
        , m_sql(m_session->Encode(sSql))
        , m_nParams(nParams)
    {
    }

    std::unique_ptr<TNativeCursor> Run(const std::vector<TNativeParamValue> &Values) override
    {
        TMySqlSession &s = *m_session;
        // If the statement's own earlier cursor is still streaming, this detaches it, so running
        // again does not disturb the rows of the last run.
        s.PrepareForCommand();
        // Asked for again after the preparation, because detaching a cursor keeps a connection
        // loss in that cursor and only marks the session; this is where the new command notices
        // it.
        MYSQL *mysql = s.Handle();
        if (m_nParams == 0 && Values.empty()) {
            if (mysql_real_query(mysql, m_sql.constData(), static_cast<unsigned long>(m_sql.size())) != 0)
                s.Raise();
            // Streams the rows instead of loading them all, which leaves the connection occupied
            // until the cursor ends or is detached.
            MYSQL_RES *res = mysql_use_result(mysql);
            if (res)
                return std::make_unique<TMySqlCursor>(m_session, res, -1);
            if (mysql_field_count(mysql) != 0)
                s.Raise();
            // Read before FinishResults, which moves on to later results and so replaces the
            // count. No cursor will read them here, as this one has no result.
            const auto nAffected = static_cast<std::int32_t>(mysql_affected_rows(mysql));
            s.FinishResults();
            return std::make_unique<TMySqlCursor>(m_session, nullptr, nAffected);
        }
        MYSQL_STMT *stmt = PreparedStmt(Values.size());
        // The storage has to live until mysql_stmt_execute has sent the values; after that it may
        // go.
        TMySqlParamBinds binds(Values, s);
        if (!Values.empty() && mysql_stmt_bind_param(stmt, binds.Binds()) != 0)
            s.RaiseStmt(stmt);
        if (mysql_stmt_execute(stmt) != 0)
            s.RaiseStmt(stmt);
        MYSQL_RES *res = mysql_stmt_result_metadata(stmt);
        // Null metadata means the statement returns no rows and has a count; -1 stands for a
        // statement that returns rows.
        const std::int32_t nAffected = res ? -1 : static_cast<std::int32_t>(mysql_stmt_affected_rows(stmt));
        return std::make_unique<TMySqlCursor>(m_session, m_stmt, res, nAffected);
    }

    // The rows as one bulk execution of the prepared statement, each
    // parameter bound column-wise (an array of values, or of pointers for
    // text and bytes, with a NULL indicator per row). Servers without bulk
    // execution, and rows whose values differ in kind within a column, go
    // row by row.
    std::int64_t RunBatch(const std::vector<std::vector<TNativeParamValue>> &Rows, std::size_t &nWritten) override
    {
        // Stays 0 on a failed bulk execution and is set to the full number of rows only after
        // success.
        nWritten = 0;
        if (Rows.empty())
            return 0;
        if (m_nParams == 0 || Rows.front().empty())
            return TNativeStatement::RunBatch(Rows, nWritten);
        TMySqlSession &s = *m_session;
        s.PrepareForCommand();
        MYSQL_STMT *stmt = PreparedStmt(Rows.front().size());
        if (!BulkSupported(s.Handle()))
            return TNativeStatement::RunBatch(Rows, nWritten);
        // The column arrays below copy pointers to text and bytes from these binds, so this vector
        // has to outlive the execution.
        std::vector<TMySqlParamBinds> rowBinds;
        rowBinds.reserve(Rows.size());
        for (const std::vector<TNativeParamValue> &values : Rows)
            rowBinds.emplace_back(values, s);
        // Taken from the first row and used to index every other row, so all rows must hold the
        // same number of values.
        const size_t nColumns = Rows.front().size();
        std::vector<TBulkColumn> columns(nColumns);
        std::vector<MYSQL_BIND> binds(nColumns);
        for (size_t c = 0; c < nColumns; ++c) {
            if (!columns[c].Bind(binds[c], rowBinds, c))
                return TNativeStatement::RunBatch(Rows, nWritten);
        }
        // The array size stays on the statement, which later runs reuse for single rows, so both
        // ways out set it back to 0.
        auto setArraySize = [stmt](unsigned int n) { mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &n); };
        setArraySize(static_cast<unsigned int>(Rows.size()));
        if (mysql_stmt_bind_param(stmt, binds.data()) != 0 || mysql_stmt_execute(stmt) != 0) {
            try {
                // The error is built before the size is reset, so that call cannot disturb it.
                s.RaiseStmt(stmt);
            } catch (...) {
                setArraySize(0);
                throw;
            }
        }
        const auto nRows = static_cast<std::int64_t>(mysql_stmt_affected_rows(stmt));
        setArraySize(0);
        nWritten = Rows.size();
        return nRows;
    }

private:
    // One parameter's values of all rows, bound column-wise.
    struct TBulkColumn
    {
        std::vector<char> Indicators;
        // A column uses either Fixed, with the values side by side, or Pointers and Lengths, with
        // one entry per row. Indicators is used in both cases.
        std::vector<char> Fixed;
        std::vector<char *> Pointers;
        std::vector<unsigned long> Lengths;

        // False when the rows bind the parameter as different kinds.
        bool Bind(MYSQL_BIND &Bind, std::vector<TMySqlParamBinds> &Rows, size_t nColumn)
        {
            // The first pass settles one type for the column and the second fills the arrays. NULL
            // rows have no say in the type: 5, NULL, 7 gives LONGLONG with 24 bytes in Fixed and
            // the second row marked NULL, while 5 and 2.5 differ in type and return false.
            Bind = {};
            Bind.buffer_type = MYSQL_TYPE_NULL;
            for (TMySqlParamBinds &row : Rows) {
                const MYSQL_BIND &b = row.Binds()[nColumn];
                if (b.buffer_type == MYSQL_TYPE_NULL)
                    continue;
                if (Bind.buffer_type == MYSQL_TYPE_NULL) {
                    Bind.buffer_type = b.buffer_type;
                    Bind.is_unsigned = b.is_unsigned;
                } else if (Bind.buffer_type != b.buffer_type || Bind.is_unsigned != b.is_unsigned) {
                    return false;
                }
            }
            // Every row is NULL. The column still needs a real type for its indicators to apply
            // to, and no value is read through it.
            if (Bind.buffer_type == MYSQL_TYPE_NULL)
                Bind.buffer_type = MYSQL_TYPE_STRING;
            const size_t nSize = FixedSize(Bind.buffer_type);
            Indicators.assign(Rows.size(), STMT_INDICATOR_NONE);
            if (nSize > 0)
                Fixed.assign(Rows.size() * nSize, 0);
            else {
                Pointers.assign(Rows.size(), nullptr);
                Lengths.assign(Rows.size(), 0);
            }
            for (size_t r = 0; r < Rows.size(); ++r) {
                const MYSQL_BIND &b = Rows[r].Binds()[nColumn];
                if (b.buffer_type == MYSQL_TYPE_NULL)
                    Indicators[r] = STMT_INDICATOR_NULL;
                else if (nSize > 0)
                    std::memcpy(Fixed.data() + r * nSize, b.buffer, nSize);
                else {
                    Pointers[r] = static_cast<char *>(b.buffer);
                    // Dates and times have no length pointer, as BindTime sets none.
                    Lengths[r] = b.length ? *b.length : 0;
                }
            }
            // The bind points into this object's own vectors, so the object must stay unchanged
            // until the statement has run. RunBatch sizes its column list beforehand for that
            // reason.
            Bind.u.indicator = Indicators.data();
            if (nSize > 0) {
                Bind.buffer = Fixed.data();
            } else {
                Bind.buffer = Pointers.data();
                if (!IsTimeType(Bind.buffer_type))
                    Bind.length = Lengths.data();
            }
            return true;
        }

        // The size of one value of a type the library reads from an array
        // of values; 0 for the types it reads through an array of pointers
        // (text, bytes and the MYSQL_TIME of dates and times).
        static size_t FixedSize(enum_field_types Type)
        {
            // The sizes match what the parameter binds store: eight bytes for an integer of any
            // width and for a double.
            switch (Type) {
            case MYSQL_TYPE_LONGLONG:
                return sizeof(long long);
            case MYSQL_TYPE_DOUBLE:
                return sizeof(double);
            default:
                return 0;
            }
        }
        static bool IsTimeType(enum_field_types Type)
        {
            return Type == MYSQL_TYPE_DATE || Type == MYSQL_TYPE_TIME || Type == MYSQL_TYPE_DATETIME;
        }
    };

    // The server takes a statement's rows in one bulk execution (MariaDB
    // from 10.2; never a MySQL server).
    static bool BulkSupported(MYSQL *Mysql)
    {
        // A MySQL server sets the CLIENT_MYSQL bit, and a MariaDB server leaves it clear. The
        // extended capabilities come as the upper half of a 64-bit set, hence the shift by 32. If
        // either query fails, the rows go one by one.
        unsigned long nCapabilities = 0;
        unsigned long nExtended = 0;
        if (mariadb_get_infov(Mysql, MARIADB_CONNECTION_SERVER_CAPABILITIES, &nCapabilities) != 0
            || mariadb_get_infov(Mysql, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &nExtended) != 0)
            return false;
        return !(nCapabilities & CLIENT_MYSQL) && (nExtended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32));
    }

    // The statement prepared on first use, checked to take nValues values.
    MYSQL_STMT *PreparedStmt(size_t nValues)
    {
        TMySqlSession &s = *m_session;
        if (!m_stmt) {
            auto stmt = std::make_shared<TStmtPtr>(mysql_stmt_init(s.Handle()), TStmtCloser { &s });
            if (!*stmt)
                s.Raise();
            if (mysql_stmt_prepare(stmt->get(), m_sql.constData(), static_cast<unsigned long>(m_sql.size())) != 0)
                s.RaiseStmt(stmt->get());
            // Stored only after the server accepted the text, so a failed attempt leaves m_stmt
            // empty and the next run prepares again.
            m_stmt = std::move(stmt);
        }
        MYSQL_STMT *stmt = m_stmt->get();
        // Checked on each run against the server's own marker count, because the library would
        // read as many binds as there are markers, whatever the caller supplied.
        if (mysql_stmt_param_count(stmt) != nValues)
            throw ENativeError(QStringLiteral("the statement has %1 parameter markers but %2 values were given")
                    .arg(mysql_stmt_param_count(stmt))
                    .arg(nValues));
        return stmt;
    }

    std::shared_ptr<TMySqlSession> m_session;
    QByteArray m_sql;
    // Only whether it is zero matters here: it chooses between the text and the prepared path.
    size_t m_nParams;
    std::shared_ptr<TStmtPtr> m_stmt;
};

// Holds the settings for the next connection and the current session. Close empties the session
// but keeps it, so m_session is never null and calls on a closed backend end in the error from
// Handle.
class TMySQLBackend : public TNativeBackend
{
public:
    TMySQLBackend() { m_session = std::make_shared<TMySqlSession>(); }

    // Only noted here; the next command sends it to the server. Negative values count as 0, no
    // limit.
    void SetCommandTimeout(int nSeconds) override { m_session->nTimeout = std::max(nSeconds, 0); }
    ~TMySQLBackend() override { Close(); }

    TInternalDBProviderType ProviderType() const override { return iptMySQL; }

    void ApplyConnectionString(const QStringList &ssDefinition, bool bMetaConnection) override
    {
        // Filled in a local copy first, so the old settings survive if the definition raises an
        // error. The new ones take effect with the next Open.
        TNativeConnectSettings settings;
        ApplyConnectionString_MySQL(settings, ssDefinition, bMetaConnection, GlobalOption().MySQLTextToString);
        m_settings = settings;
    }

    TConnectionPropertyList ConnectOptions() const override { return m_settings.OptionList(); }

    void Open(bool bReadOnly) override
    {
        // Statements and cursors of the earlier session keep their reference to it and find it
        // closed; they do not move over to the new one.
        Close();
        auto session = std::make_shared<TMySqlSession>();
        session->Settings = m_settings;
        session->bUnicode = m_settings.Option(QStringLiteral("UseUnicode")) == QLatin1String("True");
        const QString sCharset = m_settings.Option(QStringLiteral("Charset"));
        if (!session->bUnicode && !sCharset.isEmpty()) {
            const int nCodePage = MySqlCharsetCodePage(sCharset);
            // 65001 is the UTF-8 code page, for which TextEncoding stays null. A name without a
            // code page gives 0 and ends in the error below.
            if (nCodePage != 65001) {
                session->TextEncoding = nCodePage ? TEncoding::GetEncoding(nCodePage) : nullptr;
                if (!session->TextEncoding)
                    throw ENativeError(QStringLiteral("character set not supported: ") + sCharset);
            }
        }
        session->ColumnTypeHook = ColumnTypeHook();
        // Carried over, since SetCommandTimeout may have been called before Open.
        session->nTimeout = m_session->nTimeout;
        session->pMysql = session->Connect();
        {
            const std::lock_guard lock(session->CancelMutex);
            session->nThreadId = mysql_thread_id(session->pMysql);
        }
        {
            // The session is published only once it is connected, so a failed Open leaves the
            // closed one in place and Cancel never sees one half built.
            const std::lock_guard lock(m_mutex);
            m_session = session;
        }
        // Applies to the transactions that follow in this session, so it is sent before any
        // statement of the caller.
        if (bReadOnly)
            ExecuteDirect(QStringLiteral("SET SESSION TRANSACTION READ ONLY"));
    }

    void Close() noexcept override
    {
        std::shared_ptr<TMySqlSession> session;
        {
            // The lock covers only the copy of the pointer, so the network work of closing does
            // not hold up Cancel.
            const std::lock_guard lock(m_mutex);
            session = m_session;
        }
        session->CloseHandle();
    }

    // Tells what is known from earlier calls and does not ask the server; a loss shows only after
    // a command has met it.
    bool IsConnected() const override { return m_session->pMysql && !m_session->bLost; }

    TSqlQuoteRules QuoteRules() const override { return TSqlQuoteRules(true); }
    QString ParamMarker(int) const override { return QStringLiteral("?"); }
    bool ReusableMarkers() const override { return false; }

    std::unique_ptr<TNativeStatement> Prepare(const QString &sSql, const std::vector<TFieldType> &nTypes) override
    {
        // Checks the connection but sends nothing. A mistake in the SQL therefore shows at the
        // first run, and of the types only their number is used.
        m_session->Handle();
        return std::make_unique<TMySqlStatement>(m_session, sSql, nTypes.size());
    }

    std::int32_t ExecuteDirect(const QString &sSql) override
    {
        TMySqlSession &s = *m_session;
        s.PrepareForCommand();
        MYSQL *mysql = s.Handle();
        const QByteArray sql = s.Encode(sSql);
        if (mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
            s.Raise();
        std::int32_t nAffected = 0;
        // Rows are read completely and thrown away, and the count is then 0. A row count is read
        // before FinishResults moves on to later results.
        if (MYSQL_RES *res = mysql_store_result(mysql))
            mysql_free_result(res);
        else if (mysql_field_count(mysql) != 0)
            s.Raise();
        else
            nAffected = static_cast<std::int32_t>(mysql_affected_rows(mysql));
        s.FinishResults();
        return nAffected;
    }

    bool CanSendDirect() const override { return true; }

    void SendDirect(const QString &sSql) override
    {
        TMySqlSession &s = *m_session;
        // At most one statement is unanswered at a time: sending B first waits for the answer to
        // A, and if A failed, its error is thrown and B is not sent.
        if (s.bSent)
            s.CollectSent();
        if (s.SentError)
            throw *std::exchange(s.SentError, std::nullopt);
        s.PrepareForCommand();
        const QByteArray sql = s.Encode(sSql);
        if (mysql_send_query(s.Handle(), sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
            s.Raise();
        // Set only after the send succeeded, so nothing waits for an answer that will not come.
        s.bSent = true;
    }

    std::int64_t FinishDirect() override
    {
        TMySqlSession &s = *m_session;
        if (s.bSent)
            s.CollectSent();
        if (s.SentError)
            throw *std::exchange(s.SentError, std::nullopt);
        // Returns the total and starts again at 0: two sent statements that changed 3 and 4 rows
        // give 7.
        return std::exchange(s.nSentRows, 0);
    }

    void Cancel() noexcept override
    {
        std::shared_ptr<TMySqlSession> session;
        {
            const std::lock_guard lock(m_mutex);
            session = m_session;
        }
        // Copied under the lock and used after it, so connecting does not block the session's own
        // thread.
        unsigned long nThreadId = 0;
        {
            const std::lock_guard lock(session->CancelMutex);
            nThreadId = session->nThreadId;
        }
        if (nThreadId == 0)
            return;
        try {
            // The session's connection is busy with the statement to be stopped, so the request
            // goes over a second one. KILL QUERY ends the running statement and leaves its
            // connection open.
            MYSQL *killer = session->Connect();
            const std::string sql = "KILL QUERY " + std::to_string(nThreadId);
            mysql_real_query(killer, sql.c_str(), static_cast<unsigned long>(sql.size()));
            mysql_close(killer);
        } catch (const std::exception &) {
            // A cancel that cannot reach the server leaves the statement to
            // end by itself.
        }
    }

    void BeginTransaction(TDBIsolationLebel Level, bool bReadOnly) override
    {
        static const char *const kLevels[] = { "READ UNCOMMITTED", "READ COMMITTED", "REPEATABLE READ", "SERIALIZABLE" };
        // Level is used as an index, so its values must run from 0 to 3 in the order of the table.
        // The setting holds for the next transaction only and must therefore come before START
        // TRANSACTION.
        ExecuteDirect(QLatin1String("SET TRANSACTION ISOLATION LEVEL ") + QLatin1String(kLevels[Level]));
        ExecuteDirect(bReadOnly ? QStringLiteral("START TRANSACTION READ ONLY") : QStringLiteral("START TRANSACTION"));
    }
    bool HonoursReadOnlyTransaction() const override { return true; }

    void Commit() override
    {
        // A cursor still streaming takes its rows into memory first, so it can be read on after
        // the commit.
        m_session->PrepareForCommand();
        if (mysql_commit(m_session->Handle()) != 0)
            m_session->Raise();
    }

    void Rollback() override
    {
        m_session->PrepareForCommand();
        if (mysql_rollback(m_session->Handle()) != 0)
            m_session->Raise();
    }

    bool InTransaction() const override
    {
        if (!IsConnected())
            return false;
        unsigned int status = 0;
        // Reads the status flags the client kept from the server's last reply, without a round
        // trip.
        mariadb_get_infov(m_session->pMysql, MARIADB_CONNECTION_SERVER_STATUS, &status);
        return (status & SERVER_STATUS_IN_TRANS) != 0;
    }

    QString UserName() const override { return m_settings.sUserName; }

    QString ServerVersion() override
    {
        const unsigned long n = mysql_get_server_version(m_session->Handle());
        // The version comes as one number: 101106 gives 10, 1011 % 100 = 11 and 6, so "10.11.6".
        return QStringLiteral("%1.%2.%3").arg(n / 10000).arg(n / 100 % 100).arg(n % 100);
    }

    QString ServerVersionFull() override { return QString::fromUtf8(mysql_get_server_info(m_session->Handle())); }

    QString Property(const QString &sName) override { return m_settings.Property(sName); }

    // Output parameters are markers of the call; the server answers their
    // values as a row.
    TNativeCallForm CallForm() const override
    {
        TNativeCallForm form;
        form.bRowsFromCall = true;
        return form;
    }

    // MySQL names no position; its messages say "near '...' at line n".
    std::int32_t LastErrorPosition() const override { return -1; }

    QString QuoteName(const QString &sName) const override
    {
        // A backtick inside the name is doubled, so a`b becomes `a``b` and cannot end the quoted
        // name early.
        return QLatin1Char('`') + QString(sName).replace(QLatin1String("`"), QLatin1String("``")) + QLatin1Char('`');
    }

    QStringList PrimaryKeyColumns(const QString &sTableName) override
    {
        const QStringList parts = SplitQualifiedName(sTableName);
        if (parts.isEmpty())
            return {};
        // The last part of the name is the table and the one before it the schema; earlier parts
        // are ignored. The values stand in marker order, table first. Without a schema the current
        // database is searched and one value is enough.
        std::vector<TNativeParamValue> values(parts.size() > 1 ? 2 : 1);
        values[0].nType = ftWideString;
        values[0].Value = parts.last();
        QString sSql = QStringLiteral(
            "SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE CONSTRAINT_NAME = 'PRIMARY'"
            " AND TABLE_NAME = ? AND TABLE_SCHEMA = ");
        if (parts.size() > 1) {
            values[1].nType = ftWideString;
            values[1].Value = parts.at(parts.size() - 2);
            sSql += QLatin1String("?");
        } else {
            sSql += QLatin1String("DATABASE()");
        }
        sSql += QLatin1String(" ORDER BY ORDINAL_POSITION");
        std::vector<TFieldType> types(values.size(), ftWideString);
        // The statement is a temporary that goes at the end of this line. The cursor can still be
        // read because it shares the prepared handle and the session.
        std::unique_ptr<TNativeCursor> cursor = Prepare(sSql, types)->Run(values);
        return ReadFirstColumn(*cursor);
    }

private:
    TNativeConnectSettings m_settings;
    // Replaced by each Open; Cancel reads it from another thread.
    mutable std::mutex m_mutex;
    // Statements and cursors hold their own references, so replacing it does not pull the old
    // session from under them.
    std::shared_ptr<TMySqlSession> m_session;
};

} // namespace

std::unique_ptr<TNativeBackend> CreateMySQLBackend() { return std::make_unique<TMySQLBackend>(); }
