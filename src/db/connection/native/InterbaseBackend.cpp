/*
 * Turns the native backend interface into calls on the Firebird client's DSQL API. Open builds a
 * TFbSession, which owns the attachment and transactions and is shared with the statements and
 * cursors made from it. Prepare compiles SQL into a shared statement handle, Run binds values and
 * executes, and the returned cursor decodes rows into the caller's sink. Client errors go through
 * TFbSession::Raise, which also notes a lost connection. CurrentTransaction before a statement and
 * EndAutoStatement after it form a pair; a select leaves the second step to its cursor's Close.
 */
#include "core/DateTimeMicro.h"
#include "core/DateTimeUtils.h"
#include "core/Encoding.h"
#include "db/connection/native/FirebirdTypes.h"
#include "db/connection/native/NativeBackend.h"
#include "db/connection/native/NativeCharsets.h"
#include "db/connection/native/NativeConnectSettings.h"
#include "db/connection/native/NativeSupport.h"

#include <QDateTime>
#include <QFile>

#include <ibase.h>
#include <iberror.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

// The InterBase and Firebird backend on libfbclient: a database named without
// a server opens in the embedded engine, one with a server through it.
//
// Every statement runs in a transaction. Outside an explicit one, each runs
// in the connection's own automatic transaction, committed when the
// statement is done; a cursor keeps that transaction until it is closed, and
// statements run meanwhile commit with their work kept open for it.

namespace {

// Passed to the DSQL calls that prepare, describe, execute and fetch. In this dialect double
// quotes delimit identifiers, which QuoteName relies on.
constexpr unsigned short kDialect = SQL_DIALECT_V6;

// Tells whether a failure means the attachment is gone, so that Raise can stop further use of its
// handles.
bool IsConnectionLoss(const ISC_STATUS *status)
{
    // The status vector is read as pairs of tag and value, and the walk ends at the first pair
    // that is not an error code, such as a string argument.
    for (const ISC_STATUS *p = status; *p == isc_arg_gds; p += 2) {
        const ISC_STATUS code = p[1];
        if (code == isc_network_error || code == isc_net_read_err || code == isc_net_write_err
            || code == isc_lost_db_connection || code == isc_shutdown || code == isc_att_shutdown)
            return true;
        // A zero code after the tag means success, so nothing more follows.
        if (code == 0)
            break;
    }
    return false;
}

// The client's message lines for a failed call.
QString StatusMessage(const ISC_STATUS *status)
{
    QStringList lines;
    const ISC_STATUS *p = status;
    char buffer[1024];
    // Each call formats one message and moves p to the next; zero ends the loop. p is a copy, so
    // the caller's vector can still be read by StatusSqlState.
    while (fb_interpret(buffer, sizeof buffer, &p) > 0)
        lines << QString::fromUtf8(buffer);
    return lines.join(QLatin1Char('\n'));
}

QString StatusSqlState(const ISC_STATUS *status)
{
    // Five characters of SQLSTATE and the terminating zero.
    char state[6] = {};
    fb_sqlstate(state, status);
    return QString::fromLatin1(state);
}

// Input and output descriptors with the storage of their values.
class TSqlda
{
public:
    explicit TSqlda(int n = 1) { Resize(n); }
    ~TSqlda() { std::free(m_p); }
    TSqlda(const TSqlda &) = delete;
    TSqlda &operator=(const TSqlda &) = delete;

    // Discards the old descriptor and starts a zeroed one with room for at least one entry.
    // Descriptions and value pointers are lost, so the caller must describe again and then call
    // AllocateValues. The server writes the real number of entries to sqld, which may exceed the
    // room given in sqln.
    void Resize(int n)
    {
        std::free(m_p);
        const int count = std::max(n, 1);
        m_p = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(count)));
        m_p->version = SQLDA_VERSION1;
        m_p->sqln = static_cast<ISC_SHORT>(count);
    }
    XSQLDA *Get() const { return m_p; }
    // Entries the server described, valid as an index range only once sqld is no larger than sqln.
    int Count() const { return m_p->sqld; }
    XSQLVAR &Var(int i) const { return m_p->sqlvar[i]; }

    // Room for every value as described, with its NULL flag.
    void AllocateValues()
    {
        // Both vectors get their final size before pointers into them are handed out; growing them
        // later would leave sqldata and sqlind dangling.
        m_values.assign(static_cast<size_t>(Count()), QByteArray());
        m_nulls.assign(static_cast<size_t>(Count()), 0);
        for (int i = 0; i < Count(); ++i) {
            XSQLVAR &v = Var(i);
            // A VARYING value is preceded by a two-byte length that sqllen leaves out. A column
            // with sqllen 40 therefore gets 42 bytes, while a two-byte SMALLINT gets the minimum
            // of 8.
            int size = v.sqllen;
            if ((v.sqltype & ~1) == SQL_VARYING)
                size += sizeof(ISC_USHORT);
            m_values[static_cast<size_t>(i)] = QByteArray(std::max(size, 8), '\0');
            v.sqldata = m_values[static_cast<size_t>(i)].data();
            v.sqlind = &m_nulls[static_cast<size_t>(i)];
        }
    }
    // The low bit of sqltype says that the indicator is in use; without it the value counts as not
    // NULL whatever sqlind holds.
    bool IsNull(int i) const { return (Var(i).sqltype & 1) && *Var(i).sqlind < 0; }

    // An input value of its own type and bytes.
    void SetInput(int i, short sqltype, short subtype, short scale, QByteArray data)
    {
        XSQLVAR &v = Var(i);
        // The bytes are moved in first, because sqllen and sqldata are taken from the stored copy,
        // which must live until the statement has executed.
        m_values[static_cast<size_t>(i)] = std::move(data);
        // The nullable bit makes the server look at sqlind, which is set to 0 for a present value.
        v.sqltype = static_cast<ISC_SHORT>(sqltype | 1);
        v.sqlsubtype = subtype;
        v.sqlscale = scale;
        v.sqllen = static_cast<ISC_SHORT>(m_values[static_cast<size_t>(i)].size());
        v.sqldata = m_values[static_cast<size_t>(i)].data();
        m_nulls[static_cast<size_t>(i)] = 0;
        v.sqlind = &m_nulls[static_cast<size_t>(i)];
    }
    void SetNull(int i)
    {
        // Type and data stay as they were described or last bound; only the indicator of -1 marks
        // the value as NULL.
        XSQLVAR &v = Var(i);
        v.sqltype = static_cast<ISC_SHORT>(v.sqltype | 1);
        m_nulls[static_cast<size_t>(i)] = -1;
        v.sqlind = &m_nulls[static_cast<size_t>(i)];
    }

private:
    XSQLDA *m_p = nullptr;
    // Owns the bytes that the sqldata pointers refer to, one array for each entry.
    std::vector<QByteArray> m_values;
    std::vector<ISC_SHORT> m_nulls;
};

struct TFbCursor;

// One attachment, shared by the backend, its statements and cursors.
struct TFbSession
{
    // Statement handles hold a shared pointer to the session, so this runs only after the last of
    // them is gone.
    ~TFbSession() { Detach(); }

    // Throws the client's message with its SQLSTATE. The lost flag is set first, so that
    // destructors running during the unwinding already skip calls on the dead attachment.
    [[noreturn]] void Raise(const ISC_STATUS *status)
    {
        if (IsConnectionLoss(status))
            bLost = true;
        throw ENativeError(StatusMessage(status), -1, StatusSqlState(status));
    }
    void Check(ISC_STATUS rc, const ISC_STATUS *status)
    {
        if (rc != 0)
            Raise(status);
    }
    // Gives the handle for a client call and throws if the session was detached or lost, so calls
    // that go through it fail early with a clear message.
    isc_db_handle *Db()
    {
        if (!db || bLost)
            throw ENativeError(QStringLiteral("the database connection is closed"));
        return &db;
    }

    // A null TextEncoding means the connection character set is UTF-8. SQL text and text
    // parameters both pass through here and so match the character set given at attach.
    QByteArray Encode(const QString &sText) const
    {
        return TextEncoding ? TextEncoding->GetBytes(sText) : sText.toUtf8();
    }

    // The transaction a statement runs in now: the explicit one, else the
    // automatic one (started when needed).
    isc_tr_handle *CurrentTransaction()
    {
        if (trExplicit)
            return &trExplicit;
        // The automatic transaction is read committed, and read-only when the connection was
        // opened that way.
        if (!trAuto)
            StartTransaction(trAuto, ilDBReadCommited, bReadOnly);
        return &trAuto;
    }
    // Builds the transaction parameter block and starts the transaction in the given handle.
    // Access mode and waiting on lock conflicts come first, then the isolation.
    void StartTransaction(isc_tr_handle &tr, TDBIsolationLebel level, bool bRead)
    {
        std::vector<char> tpb { isc_tpb_version3, static_cast<char>(bRead ? isc_tpb_read : isc_tpb_write),
            isc_tpb_wait };
        switch (level) {
        // Firebird has no dirty reads, so read uncommitted gets read committed as well. With
        // rec_version a reader takes the latest committed version of a row even while a newer
        // uncommitted one exists.
        case ilDBReadUncommitted:
        case ilDBReadCommited:
            tpb.push_back(isc_tpb_read_committed);
            tpb.push_back(isc_tpb_rec_version);
            break;
        case ilDBRepeatableRead:
            // Snapshot isolation: the transaction keeps seeing the data as committed when it
            // started.
            tpb.push_back(isc_tpb_concurrency);
            break;
        case ilDBSerializable:
            // Table stability: a snapshot that also locks the tables it uses against writers.
            tpb.push_back(isc_tpb_consistency);
            break;
        }
        ISC_STATUS_ARRAY status;
        Check(isc_start_transaction(status, &tr, 1, Db(), static_cast<unsigned short>(tpb.size()), tpb.data()),
            status);
    }
    // After a statement outside an explicit transaction: its work is
    // committed; open cursors keep their snapshot through a retaining commit.
    void EndAutoStatement(bool bSucceeded)
    {
        // Inside an explicit transaction the work waits for Commit or Rollback. With no automatic
        // transaction there is nothing to end, which also makes a second call after a failed
        // commit harmless.
        if (trExplicit || !trAuto)
            return;
        ISC_STATUS_ARRAY status;
        // A plain commit or rollback would end the transaction the open cursors read in. Success
        // is committed with the transaction retained; after a failure it is left running, and the
        // closing of the last cursor ends it.
        if (!openAutoCursors.empty()) {
            if (bSucceeded)
                Check(isc_commit_retaining(status, &trAuto), status);
            return;
        }
        const ISC_STATUS rc
            = bSucceeded ? isc_commit_transaction(status, &trAuto) : isc_rollback_transaction(status, &trAuto);
        // A commit that failed leaves the transaction active, so it is rolled back and the handle
        // cleared; the next statement then starts a new one. Only a failed commit is raised, since
        // after a failed statement the caller is already passing on the first error.
        if (rc != 0) {
            ISC_STATUS_ARRAY ignored;
            isc_rollback_transaction(ignored, &trAuto);
            trAuto = 0;
            if (bSucceeded)
                Raise(status);
        }
        trAuto = 0;
    }
    // Ends the automatic transaction when its last cursor closes. Cursors of an explicit
    // transaction were never in the set, so erase returns 0 for them and nothing happens.
    void CursorClosed(TFbCursor *cursor)
    {
        if (openAutoCursors.erase(cursor) && openAutoCursors.empty() && !bLost)
            EndAutoStatement(true);
    }
    // Defined after TFbCursor, whose Close it calls.
    void Detach() noexcept;

    TNativeConnectSettings Settings;
    // With bUnicode set, TextEncoding stays null and text travels as UTF-8.
    bool bUnicode = true;
    bool bReadOnly = false;
    std::unique_ptr<TEncoding> TextEncoding;
    TNativeColumnTypeHook ColumnTypeHook;
    isc_db_handle db = 0;
    // Read by Cancel on another thread.
    std::atomic<isc_db_handle> dbForCancel { 0 };
    isc_tr_handle trAuto = 0;
    // While this is set, CurrentTransaction prefers it. trAuto may exist beside it, for cursors
    // opened before the explicit transaction began.
    isc_tr_handle trExplicit = 0;
    // Open select cursors that read through trAuto. The pointers are not owned: a cursor enters
    // itself when constructed and leaves in Close.
    std::set<TFbCursor *> openAutoCursors;
    // Set by Raise and not cleared again; reconnecting goes through Open, which makes a new
    // session.
    bool bLost = false;
};

// A prepared statement with its output descriptor, shared by TFbStatement and its cursors.
// Whichever goes last drops it, so a cursor can outlive the statement object that made it.
struct TFbStatementHandle
{
    TFbStatementHandle(std::shared_ptr<TFbSession> Session, isc_stmt_handle h)
        : session(std::move(Session))
        , stmt(h)
    {
    }
    ~TFbStatementHandle()
    {
        // Once the session is detached or lost, the server side of the handle is gone too and
        // there is nothing to drop.
        if (stmt && session->db && !session->bLost) {
            ISC_STATUS_ARRAY status;
            isc_dsql_free_statement(status, &stmt, DSQL_drop);
        }
    }
    std::shared_ptr<TFbSession> session;
    isc_stmt_handle stmt;
    TSqlda out;
    // One of the isc_info_sql_stmt_ values, filled in by Prepare; Run uses it to choose how to
    // execute.
    int nType = 0;
};

// The whole of a blob, read in the transaction of the row.
QByteArray ReadBlob(TFbSession &session, isc_tr_handle *tr, ISC_QUAD id)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    session.Check(isc_open_blob2(status, session.Db(), tr, &blob, &id, 0, nullptr), status);
    QByteArray data;
    char buffer[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof buffer, buffer);
        // isc_segment is not a failure: the buffer was filled but the segment has more, so the
        // bytes are kept and the next call goes on. isc_segstr_eof marks the regular end of the
        // blob.
        if (rc != 0 && rc != isc_segment) {
            if (rc == isc_segstr_eof)
                break;
            ISC_STATUS_ARRAY ignored;
            isc_close_blob(ignored, &blob);
            session.Raise(status);
        }
        data.append(buffer, got);
    }
    isc_close_blob(status, &blob);
    return data;
}

// Creates a blob in the statement's transaction and returns the id to bind as the parameter. Empty
// data skips the loop and gives an empty blob, not NULL.
ISC_QUAD WriteBlob(TFbSession &session, isc_tr_handle *tr, const QByteArray &data)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id {};
    session.Check(isc_create_blob2(status, session.Db(), tr, &blob, &id, 0, nullptr), status);
    // A segment length is an unsigned short, so data goes in pieces: 70000 bytes become segments
    // of 32768, 32768 and 4464.
    for (qsizetype pos = 0; pos < data.size(); pos += 32768) {
        const auto n = static_cast<unsigned short>(std::min<qsizetype>(32768, data.size() - pos));
        if (isc_put_segment(status, &blob, n, data.constData() + pos) != 0) {
            ISC_STATUS_ARRAY ignored;
            // Cancelling discards the half-written blob and frees its handle before the error is
            // thrown.
            isc_cancel_blob(ignored, &blob);
            session.Raise(status);
        }
    }
    // The close is checked, unlike in ReadBlob, because it completes the write and the id is of
    // use only if it succeeded.
    session.Check(isc_close_blob(status, &blob), status);
    return id;
}

// Reads the rows of an executed select from the statement's output descriptor. Statements without
// rows also get one, with bOpen false, which only reports the affected count and ends at the first
// fetch.
struct TFbCursor : public TNativeCursor
{
    TFbCursor(std::shared_ptr<TFbStatementHandle> Stmt, isc_tr_handle *Tr, std::int32_t nRowsAffected, bool bOpen)
        : m_stmt(std::move(Stmt))
        , m_tr(Tr)
        , m_bOpen(bOpen)
        , m_nRowsAffected(nRowsAffected)
    {
        TFbSession &s = *m_stmt->session;
        for (int i = 0; i < m_stmt->out.Count(); ++i) {
            m_columns.push_back(FirebirdColumn(m_stmt->out.Var(i), s.bUnicode));
            ApplyTypeHook(s.ColumnTypeHook, FirebirdTypeName(m_stmt->out.Var(i)), m_columns.back().Def);
            m_defs.push_back(m_columns.back().Def);
        }
        // Registering keeps the automatic transaction open after Run returns. Tr points at the
        // session's own handle field, so comparing addresses tells the two transactions apart.
        if (m_bOpen && Tr == &s.trAuto)
            s.openAutoCursors.insert(this);
    }
    ~TFbCursor() override { Close(); }

    const std::vector<TFieldDef> &Columns() const override { return m_defs; }
    std::int32_t RowsAffected() const override { return m_nRowsAffected; }

    bool FetchBlock(TRowSink &Sink, int nMaxRows) override
    {
        TFbSession &s = *m_stmt->session;
        const TSqlda &out = m_stmt->out;
        for (int n = 0; n < nMaxRows; ++n) {
            // The row read ahead by the previous block is still in the descriptor; it is delivered
            // before another fetch overwrites it.
            if (m_pendingRow) {
                m_pendingRow = false;
            } else if (!FetchRow()) {
                return false;
            }
            TRecordBuffer &record = Sink.BeginRow();
            for (int i = 0; i < out.Count(); ++i) {
                // Skipped fields get no value stored, which is how NULL reaches the record.
                if (out.IsNull(i))
                    continue;
                const TFbColumn &column = m_columns[static_cast<size_t>(i)];
                if (column.nSqlType != SQL_BLOB) {
                    StoreFirebirdValue(record, i, column, out.Var(i), s.TextEncoding.get());
                    continue;
                }
                // For a blob the row holds only its id. The content is read now, before the next
                // FetchRow, which at the end of the rows closes the cursor and may end the
                // transaction the blob needs.
                ISC_QUAD id;
                std::memcpy(&id, out.Var(i).sqldata, sizeof id);
                QByteArray data = ReadBlob(s, m_tr, id);
                // Text blobs are brought to UTF-8 like other text; binary blobs keep their bytes.
                if (column.Kind == TValueKind::Text && s.TextEncoding)
                    data = s.TextEncoding->GetString(data).toUtf8();
                record.SetVar(i, data);
            }
            Sink.EndRow();
        }
        // One row ahead, so the last block says the rows are done.
        if (!FetchRow())
            return false;
        // With 5 rows and blocks of 2, the first two blocks return true with one row pending, and
        // the third delivers row 5 and returns false.
        m_pendingRow = true;
        return true;
    }

    void Close() noexcept override
    {
        if (!m_bOpen)
            return;
        // Cleared before anything else, so that a repeated Close, from Detach or the destructor,
        // returns at once.
        m_bOpen = false;
        TFbSession &s = *m_stmt->session;
        if (s.db && !s.bLost) {
            ISC_STATUS_ARRAY status;
            // DSQL_close ends the cursor but keeps the statement prepared, so it can run again. It
            // comes before CursorClosed, which may commit the transaction.
            isc_dsql_free_statement(status, &m_stmt->stmt, DSQL_close);
            try {
                s.CursorClosed(this);
            } catch (const std::exception &) {
                // The automatic transaction could not commit after reading;
                // nothing was written through it.
            }
        } else {
            // Without a usable connection only the registration is removed, so that the session
            // keeps no pointer to a destroyed cursor.
            s.openAutoCursors.erase(this);
        }
    }

private:
    bool FetchRow()
    {
        if (!m_bOpen)
            return false;
        TFbSession &s = *m_stmt->session;
        ISC_STATUS_ARRAY status;
        // Called for its check alone: it throws if the session was detached or lost since the last
        // fetch.
        s.Db();
        const ISC_STATUS rc = isc_dsql_fetch(status, &m_stmt->stmt, kDialect, m_stmt->out.Get());
        // The fetch returns 100 when no row is left. Closing here ends the automatic transaction
        // as soon as the rows are read, without waiting for the caller to close.
        if (rc == 100) {
            Close();
            return false;
        }
        if (rc != 0) {
            // Close uses a status vector of its own, so the fetch error is still intact for Raise.
            Close();
            s.Raise(status);
        }
        return true;
    }

    std::shared_ptr<TFbStatementHandle> m_stmt;
    isc_tr_handle *m_tr;
    bool m_bOpen;
    bool m_pendingRow = false;
    std::int32_t m_nRowsAffected;
    std::vector<TFbColumn> m_columns;
    std::vector<TFieldDef> m_defs;
};

// Ends cursors, then transactions, then the attachment, as each depends on the next. Errors are
// ignored because nobody could act on them. Statements still alive find db at 0, so their calls
// throw and their destructors do nothing.
void TFbSession::Detach() noexcept
{
    // Runs over a copy, since Close erases the cursor from the set being walked. The last cursor's
    // Close may already commit the automatic transaction, which leaves its handle 0 for the test
    // below.
    for (TFbCursor *cursor : std::set<TFbCursor *>(openAutoCursors))
        cursor->Close();
    openAutoCursors.clear();
    ISC_STATUS_ARRAY status;
    if (trAuto)
        isc_rollback_transaction(status, &trAuto);
    if (trExplicit)
        isc_rollback_transaction(status, &trExplicit);
    trAuto = trExplicit = 0;
    // Cleared before the detach, so that a later Cancel finds no handle to use.
    dbForCancel.store(0);
    if (db)
        isc_detach_database(status, &db);
    db = 0;
}

// Affected rows of an executed statement (inserts, updates and deletes).
std::int32_t RecordsAffected(TFbSession &session, isc_stmt_handle *stmt)
{
    const char items[] = { isc_info_sql_records };
    char buffer[64] = {};
    ISC_STATUS_ARRAY status;
    session.Check(isc_dsql_sql_info(status, stmt, sizeof items, items, sizeof buffer, buffer), status);
    // No record counts in the answer: -1 stands for unknown, the value select cursors report too.
    if (buffer[0] != isc_info_sql_records)
        return -1;
    std::int32_t total = 0;
    // Skips the item byte and the two-byte length of the whole answer. What follows are entries of
    // a tag, a two-byte length and a count, up to isc_info_end.
    const char *p = buffer + 3;
    while (*p != isc_info_end) {
        const char item = *p++;
        const short len = static_cast<short>(isc_vax_integer(p, 2));
        p += 2;
        const ISC_LONG count = isc_vax_integer(p, len);
        p += len;
        // The select count is left out, as an update also reports the rows it read: 3 rows
        // selected and 3 updated give 3, not 6.
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count
            || item == isc_info_req_delete_count)
            total += count;
    }
    return total;
}

// Owns the input descriptor of a prepared statement. Each Run binds afresh, so the statement can
// be run repeatedly with other values.
class TFbStatement : public TNativeStatement
{
public:
    TFbStatement(std::shared_ptr<TFbStatementHandle> Stmt, int nParams)
        : m_stmt(std::move(Stmt))
        , m_in(nParams)
    {
        TFbSession &s = *m_stmt->session;
        ISC_STATUS_ARRAY status;
        s.Check(isc_dsql_describe_bind(status, &m_stmt->stmt, kDialect, m_in.Get()), status);
        // The caller's count of types is only a first guess. If the server describes more markers,
        // as when none were announced, the descriptor grows and is described again.
        if (m_in.Get()->sqld > m_in.Get()->sqln) {
            m_in.Resize(m_in.Get()->sqld);
            s.Check(isc_dsql_describe_bind(status, &m_stmt->stmt, kDialect, m_in.Get()), status);
        }
        m_in.AllocateValues();
        // SetInput overwrites the type of an entry with that of the value sent, so the server's
        // description is kept aside. Without it a second Run would mistake the last bound type for
        // the column's own.
        m_described.resize(static_cast<size_t>(m_in.Count()));
        for (int i = 0; i < m_in.Count(); ++i)
            m_described[static_cast<size_t>(i)] = m_in.Var(i);
    }

    std::unique_ptr<TNativeCursor> Run(const std::vector<TNativeParamValue> &Values) override
    {
        TFbSession &s = *m_stmt->session;
        if (static_cast<int>(Values.size()) != m_in.Count())
            throw ENativeError(QStringLiteral("the statement has %1 parameter markers but %2 values were given")
                    .arg(m_in.Count())
                    .arg(Values.size()));
        // Fetched before binding, because blob parameters are written in the same transaction that
        // executes the statement.
        isc_tr_handle *tr = s.CurrentTransaction();
        ISC_STATUS_ARRAY status;
        try {
            for (int i = 0; i < m_in.Count(); ++i)
                BindValue(s, tr, i, Values[static_cast<size_t>(i)]);
            const bool bSelect = m_stmt->nType == isc_info_sql_stmt_select
                || m_stmt->nType == isc_info_sql_stmt_select_for_upd;
            if (bSelect) {
                m_stmt->out.AllocateValues();
                s.Check(isc_dsql_execute(status, tr, &m_stmt->stmt, kDialect, m_in.Count() ? m_in.Get() : nullptr),
                    status);
                // No EndAutoStatement here: the cursor has registered itself and its Close ends
                // the transaction.
                return std::make_unique<TFbCursor>(m_stmt, tr, -1, true);
            }
            // Procedures without outputs are treated like any other statement that returns no
            // rows.
            const bool bProcedure = m_stmt->nType == isc_info_sql_stmt_exec_procedure && m_stmt->out.Count() > 0;
            if (bProcedure)
                m_stmt->out.AllocateValues();
            s.Check(isc_dsql_execute2(status, tr, &m_stmt->stmt, kDialect, m_in.Count() ? m_in.Get() : nullptr,
                        bProcedure ? m_stmt->out.Get() : nullptr),
                status);
            // Asked while the transaction is still open, ahead of EndAutoStatement.
            const std::int32_t nRows = RecordsAffected(s, &m_stmt->stmt);
            if (bProcedure) {
                // The procedure's outputs come as one row, read before the
                // transaction may end.
                auto cursor = std::make_unique<TFbSingleRowCursor>(m_stmt, tr, nRows);
                s.EndAutoStatement(true);
                return cursor;
            }
            s.EndAutoStatement(true);
            return std::make_unique<TFbCursor>(m_stmt, tr, nRows, false);
        } catch (...) {
            // Outside an explicit transaction, and with no cursor open on the automatic one, this
            // rolls back what the failed run left, blobs written for its parameters included.
            s.EndAutoStatement(false);
            throw;
        }
    }

private:
    // The outputs of EXECUTE PROCEDURE: one row, already in the descriptor.
    class TFbSingleRowCursor : public TNativeCursor
    {
    public:
        // Decodes the row at once and copies it, blobs included, so that FetchBlock needs neither
        // the connection nor the descriptor, which the next Run reuses.
        TFbSingleRowCursor(std::shared_ptr<TFbStatementHandle> Stmt, isc_tr_handle *tr, std::int32_t nRows)
            : m_nRows(nRows)
        {
            TFbSession &s = *Stmt->session;
            const TSqlda &out = Stmt->out;
            for (int i = 0; i < out.Count(); ++i) {
                m_columns.push_back(FirebirdColumn(out.Var(i), s.bUnicode));
                ApplyTypeHook(s.ColumnTypeHook, FirebirdTypeName(out.Var(i)), m_columns.back().Def);
                m_defs.push_back(m_columns.back().Def);
            }
            // The record is built on this layout and exists only to let StoreFirebirdValue decode;
            // the values are copied out before both go out of scope.
            const TRecordLayout layout(m_defs);
            TRecordBuffer record(&layout);
            for (int i = 0; i < out.Count(); ++i) {
                if (out.IsNull(i))
                    continue;
                if (m_columns[static_cast<size_t>(i)].nSqlType == SQL_BLOB) {
                    ISC_QUAD id;
                    std::memcpy(&id, out.Var(i).sqldata, sizeof id);
                    record.SetVar(i, ReadBlob(s, tr, id));
                } else {
                    StoreFirebirdValue(record, i, m_columns[static_cast<size_t>(i)], out.Var(i), s.TextEncoding.get());
                }
            }
            m_values.resize(static_cast<size_t>(out.Count()));
            const TRecordRef ref(&record);
            for (int i = 0; i < out.Count(); ++i)
                m_values[static_cast<size_t>(i)] = CopyValue(ref, i);
        }
        const std::vector<TFieldDef> &Columns() const override { return m_defs; }
        std::int32_t RowsAffected() const override { return m_nRows; }
        bool FetchBlock(TRowSink &Sink, int nMaxRows) override
        {
            // A call for no rows leaves the row waiting and returns true as long as it is
            // undelivered.
            if (m_bDone || nMaxRows <= 0)
                return !m_bDone;
            m_bDone = true;
            TRecordBuffer &record = Sink.BeginRow();
            for (size_t i = 0; i < m_values.size(); ++i) {
                const auto &v = m_values[i];
                if (!v.bSet)
                    continue;
                // The cases must group the kinds as CopyValue does, since each group reads the
                // TValue member filled there.
                switch (m_columns[i].Kind) {
                case TValueKind::Bool:
                    record.SetBool(static_cast<int>(i), v.n != 0);
                    break;
                case TValueKind::Int32:
                    record.SetInt32(static_cast<int>(i), static_cast<qint32>(v.n));
                    break;
                case TValueKind::Int64:
                    record.SetInt64(static_cast<int>(i), v.n);
                    break;
                case TValueKind::Double:
                case TValueKind::DateTime:
                case TValueKind::DateTimeOffset:
                    record.SetDouble(static_cast<int>(i), v.d);
                    break;
                default:
                    record.SetVar(static_cast<int>(i), v.bytes);
                    break;
                }
            }
            Sink.EndRow();
            return false;
        }
        void Close() noexcept override { m_bDone = true; }

    private:
        // One decoded output. bSet is false for NULL; otherwise the column's kind decides which of
        // n, d and bytes holds the value.
        struct TValue
        {
            bool bSet = false;
            qint64 n = 0;
            double d = 0;
            QByteArray bytes;
        };
        TValue CopyValue(const TRecordRef &ref, int i) const
        {
            TValue v;
            if (ref.IsNull(i))
                return v;
            v.bSet = true;
            switch (m_columns[static_cast<size_t>(i)].Kind) {
            case TValueKind::Bool:
                v.n = ref.Bool(i);
                break;
            case TValueKind::Int32:
                v.n = ref.Int32(i);
                break;
            case TValueKind::Int64:
                v.n = ref.Int64(i);
                break;
            case TValueKind::Double:
            case TValueKind::DateTime:
            case TValueKind::DateTimeOffset:
                v.d = ref.Double(i);
                break;
            default:
                v.bytes = ref.Var(i).toByteArray();
                break;
            }
            return v;
        }
        std::int32_t m_nRows;
        std::vector<TFbColumn> m_columns;
        std::vector<TFieldDef> m_defs;
        std::vector<TValue> m_values;
        bool m_bDone = false;
    };

    // Values go as text (which the server converts to the column's type),
    // binary values as bytes, and blobs as blobs written first.
    void BindValue(TFbSession &s, isc_tr_handle *tr, int i, const TNativeParamValue &p)
    {
        const XSQLVAR &described = m_described[static_cast<size_t>(i)];
        const short nTarget = static_cast<short>(described.sqltype & ~1);
        const QVariant &v = p.Value;
        // NULL needs both sources empty. Bytes, when present, win over Value; an empty byte array
        // in Value is not null and is sent as a value of length zero.
        if (p.Bytes.isEmpty() && v.isNull()) {
            m_in.SetNull(i);
            return;
        }
        QByteArray bytes;
        bool bBinary = !p.Bytes.isEmpty() || v.typeId() == QMetaType::QByteArray;
        if (bBinary)
            bytes = p.Bytes.isEmpty() ? v.toByteArray() : p.Bytes;
        // A blob parameter takes an id, not content, so the content is written first and the id's
        // raw bytes are bound. Text is encoded for the connection; binary data goes unchanged.
        if (nTarget == SQL_BLOB) {
            if (!bBinary)
                bytes = s.Encode(v.toString());
            const ISC_QUAD id = WriteBlob(s, tr, bytes);
            m_in.SetInput(i, SQL_BLOB, described.sqlsubtype, 0,
                QByteArray(reinterpret_cast<const char *>(&id), sizeof id));
            return;
        }
        if (bBinary) {
            // The OCTETS character set keeps the server from converting the bytes as text.
            m_in.SetInput(i, SQL_TEXT, kFbCharsetOctets, 0, bytes);
            return;
        }
        // The integer 42, for instance, is sent as the two characters "42".
        m_in.SetInput(i, SQL_TEXT, 0, 0, s.Encode(ValueText(v, p.nType)));
    }

    // Formats a value in a form the server can parse, independent of the user's locale.
    static QString ValueText(const QVariant &v, TFieldType nType)
    {
        switch (v.typeId()) {
        case QMetaType::QDateTime:
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        case QMetaType::QDate:
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::QTime:
            return v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case QMetaType::Double:
        case QMetaType::Float:
            // Times and time stamps to the server's ten-thousandth of a second.
            if (IsDateTimeFieldType(nType))
                return IsoDateTimeText(v.toDouble(), nType == ftTime, 4);
            // 17 significant digits are enough for a double to be read back as exactly the same
            // value.
            return QString::number(v.toDouble(), 'g', 17);
        default:
            return v.toString();
        }
    }

    std::shared_ptr<TFbStatementHandle> m_stmt;
    TSqlda m_in;
    std::vector<XSQLVAR> m_described;
};

// Holds the settings and the current session. The session pointer is never null: the constructor
// makes an unattached one, and Open replaces it only with one that is attached.
class TInterbaseBackend : public TNativeBackend
{
public:
    TInterbaseBackend() { m_session = std::make_shared<TFbSession>(); }
    ~TInterbaseBackend() override { Close(); }

    TInternalDBProviderType ProviderType() const override { return iptInterbase; }

    void ApplyConnectionString(const QStringList &ssDefinition, bool) override
    {
        // Parsed into fresh settings, so nothing is left over from an earlier string. An open
        // session keeps its own copy; the change counts from the next Open.
        TNativeConnectSettings settings;
        ApplyConnectionString_Interbase(settings, ssDefinition);
        m_settings = settings;
    }

    TConnectionPropertyList ConnectOptions() const override { return m_settings.OptionList(); }

    void Open(bool bReadOnly) override
    {
        // The old connection ends first, whether or not the new one succeeds. The new session is
        // published only after attaching, so a failure leaves a detached one in place.
        Close();
        auto session = std::make_shared<TFbSession>();
        session->Settings = m_settings;
        session->bReadOnly = bReadOnly;
        session->ColumnTypeHook = ColumnTypeHook();
        session->bUnicode = m_settings.Option(QStringLiteral("UseUnicode")) == QLatin1String("True");
        QByteArray charset = "UTF8";
        if (!session->bUnicode) {
            const QString sCharset = m_settings.Option(QStringLiteral("Charset"));
            const int nCodePage = FirebirdCharsetCodePage(sCharset);
            // A null TextEncoding would make Encode send UTF-8, so a character set without a
            // usable code page here is refused, not passed on.
            session->TextEncoding = nCodePage && nCodePage != 65001 ? TEncoding::GetEncoding(nCodePage) : nullptr;
            if (!session->TextEncoding)
                throw ENativeError(QStringLiteral("character set not supported: ") + sCharset);
            charset = sCharset.toLatin1();
        }
        std::vector<char> dpb { isc_dpb_version1 };
        // Appends one entry of the attach parameters: tag, length byte, then the bytes. A user
        // named "abc" gives the tag, 3 and three characters.
        auto add = [&dpb](char item, const QByteArray &value) {
            dpb.push_back(item);
            dpb.push_back(static_cast<char>(value.size()));
            dpb.insert(dpb.end(), value.begin(), value.end());
        };
        // Declares the file name and the strings of this block to be UTF-8, as the conversions
        // below produce.
        add(isc_dpb_utf8_filename, QByteArray());
        if (!m_settings.sUserName.isEmpty())
            add(isc_dpb_user_name, m_settings.sUserName.toUtf8());
        if (!m_settings.sPassword.isEmpty())
            add(isc_dpb_password, m_settings.sPassword.toUtf8());
        add(isc_dpb_lc_ctype, charset);
        const QByteArray path = DatabasePath().toUtf8();
        ISC_STATUS_ARRAY status;
        if (isc_attach_database(status, static_cast<short>(path.size()), path.constData(), &session->db,
                static_cast<short>(dpb.size()), dpb.data())
            != 0)
            throw ENativeError(StatusMessage(status), -1, StatusSqlState(status));
        session->dbForCancel.store(session->db);
        // Cancel may read m_session from another thread, so the pointer is swapped under the
        // mutex.
        const std::lock_guard lock(m_mutex);
        m_session = std::move(session);
    }

    void Close() noexcept override
    {
        // The mutex covers only the copying of the pointer. Detaching talks to the server and may
        // take time, and Cancel should not wait for that.
        std::shared_ptr<TFbSession> session;
        {
            const std::lock_guard lock(m_mutex);
            session = m_session;
        }
        session->Detach();
    }

    bool IsConnected() const override { return m_session->db && !m_session->bLost; }

    TSqlQuoteRules QuoteRules() const override { return {}; }
    QString ParamMarker(int) const override { return QStringLiteral("?"); }
    bool ReusableMarkers() const override { return false; }

    // Compiles the SQL and returns a statement ready to run. nTypes only contributes its count, as
    // the first size of the input descriptor.
    std::unique_ptr<TNativeStatement> Prepare(const QString &sSql, const std::vector<TFieldType> &nTypes) override
    {
        TFbSession &s = *m_session;
        ISC_STATUS_ARRAY status;
        isc_stmt_handle h = 0;
        s.Check(isc_dsql_allocate_statement(status, s.Db(), &h), status);
        // Takes ownership of the handle at once, so that an exception in a later step still drops
        // it.
        auto stmt = std::make_shared<TFbStatementHandle>(m_session, h);
        const QByteArray sql = s.Encode(sSql);
        isc_tr_handle *tr = s.CurrentTransaction();
        if (isc_dsql_prepare(status, tr, &stmt->stmt, static_cast<unsigned short>(sql.size()), sql.constData(),
                kDialect, stmt->out.Get())
            != 0) {
            s.EndAutoStatement(false);
            s.Raise(status);
        }
        // The descriptor starts with one entry. A select of 5 columns reports sqld 5 against sqln
        // 1, so it is resized to 5 and described again.
        if (stmt->out.Get()->sqld > stmt->out.Get()->sqln) {
            stmt->out.Resize(stmt->out.Get()->sqld);
            s.Check(isc_dsql_describe(status, &stmt->stmt, kDialect, stmt->out.Get()), status);
        }
        const char items[] = { isc_info_sql_stmt_type };
        char buffer[16] = {};
        s.Check(isc_dsql_sql_info(status, &stmt->stmt, sizeof items, items, sizeof buffer, buffer), status);
        // The answer is a tag byte, a two-byte length and the number itself, with the low byte
        // first.
        if (buffer[0] == isc_info_sql_stmt_type)
            stmt->nType = static_cast<int>(isc_vax_integer(buffer + 3, static_cast<short>(isc_vax_integer(buffer + 1, 2))));
        // A transaction ended by SQL would change state behind trAuto and trExplicit, which the
        // session relies on.
        if (stmt->nType == isc_info_sql_stmt_start_trans || stmt->nType == isc_info_sql_stmt_commit
            || stmt->nType == isc_info_sql_stmt_rollback)
            throw ENativeError(QStringLiteral("transactions are started and ended through the connection"));
        // A prepared statement outlives the transaction it was prepared in.
        s.EndAutoStatement(true);
        return std::make_unique<TFbStatement>(std::move(stmt), static_cast<int>(nTypes.size()));
    }

    std::int32_t ExecuteDirect(const QString &sSql) override
    {
        // The statement object is destroyed at the end of this line; the cursor keeps the shared
        // handle alive.
        std::unique_ptr<TNativeCursor> cursor = Prepare(sSql, {})->Run({});
        const std::int32_t nRows = cursor->RowsAffected();
        cursor->Close();
        return nRows;
    }

    void Cancel() noexcept override
    {
        isc_db_handle db;
        {
            const std::lock_guard lock(m_mutex);
            // Works on a copy of the handle, because the thread running the statement uses the
            // session's own db field at the same time.
            db = m_session->dbForCancel.load();
        }
        if (!db)
            return;
        ISC_STATUS_ARRAY status;
        // The running call fails with an error, which reaches its caller as an exception on that
        // thread.
        fb_cancel_operation(status, &db, fb_cancel_raise);
    }

    void BeginTransaction(TDBIsolationLebel Level, bool bReadOnly) override
    {
        TFbSession &s = *m_session;
        if (s.trExplicit)
            throw ENativeError(QStringLiteral("a transaction is already active"));
        // A connection opened read-only makes every explicit transaction read-only, whatever the
        // caller asks.
        s.StartTransaction(s.trExplicit, Level, bReadOnly || s.bReadOnly);
    }
    bool HonoursReadOnlyTransaction() const override { return true; }

    void Commit() override { EndExplicit(true); }
    void Rollback() override { EndExplicit(false); }
    bool InTransaction() const override { return m_session->trExplicit != 0; }

    QString UserName() const override { return m_settings.sUserName; }

    QString ServerVersion() override
    {
        const QString sFull = ServerVersionFull();
        const qsizetype nV = sFull.indexOf(QLatin1String("-V"));
        const qsizetype nEnd = sFull.indexOf(QLatin1Char(' '), nV);
        // Takes the part between "-V" and the next space: "XX-Va.b Name" gives "a.b". Without "-V"
        // the full text is returned, and without a space everything after the mark.
        return nV < 0 ? sFull : sFull.mid(nV + 2, nEnd < 0 ? -1 : nEnd - nV - 2);
    }

    QString ServerVersionFull() override
    {
        const char items[] = { isc_info_firebird_version, isc_info_end };
        char buffer[256] = {};
        ISC_STATUS_ARRAY status;
        m_session->Check(
            isc_database_info(status, m_session->Db(), sizeof items, items, sizeof buffer, buffer), status);
        if (static_cast<unsigned char>(buffer[0]) != isc_info_firebird_version)
            return QString();
        // Item, length, count, then length-prefixed texts; the first names
        // the server.
        const int nLength = static_cast<unsigned char>(buffer[4]);
        return QString::fromLatin1(buffer + 5, nLength);
    }

    QString Property(const QString &sName) override { return m_settings.Property(sName); }

    // Outputs are not arguments here: they come back as the single row Run reads. A function is
    // called in a select, which needs a FROM clause, and RDB$DATABASE has exactly one row.
    TNativeCallForm CallForm() const override
    {
        TNativeCallForm form;
        form.sProcedurePrefix = QStringLiteral("EXECUTE PROCEDURE ");
        form.bOutputsAsArguments = false;
        form.sFunctionSuffix = QStringLiteral(" FROM RDB$DATABASE");
        return form;
    }

    // The server names line and column in its message text, not a position.
    std::int32_t LastErrorPosition() const override { return -1; }

    QString QuoteName(const QString &sName) const override
    {
        // A quote inside the name is doubled, so that it does not end the identifier.
        return QLatin1Char('"') + QString(sName).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    }

    QStringList PrimaryKeyColumns(const QString &sTableName) override
    {
        // Only the last part of a qualified name is looked up. If a quote appears anywhere in the
        // name, the case is kept; otherwise Orders is searched as ORDERS.
        const QStringList parts = SplitQualifiedName(sTableName);
        if (parts.isEmpty())
            return {};
        // Unquoted names are stored in upper case.
        const QString sName = sTableName.contains(QLatin1Char('"')) ? parts.last() : parts.last().toUpper();
        std::vector<TNativeParamValue> values(1);
        values[0].nType = ftWideString;
        values[0].Value = sName;
        std::unique_ptr<TNativeCursor> cursor
            = Prepare(QStringLiteral("SELECT TRIM(s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS rc"
                                     " JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = rc.RDB$INDEX_NAME"
                                     " WHERE rc.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND rc.RDB$RELATION_NAME = ?"
                                     " ORDER BY s.RDB$FIELD_POSITION"),
                { ftWideString })
                  ->Run(values);
        return ReadFirstColumn(*cursor);
    }

private:
    // A database named without a server opens in the embedded engine.
    QString DatabasePath() const
    {
        if (m_settings.sServer.isEmpty())
            return m_settings.sDatabase;
        const QString sServer = PlainHostName(m_settings.sServer);
        // A host that itself contains colons is put in brackets, to keep them apart from the colon
        // before the database. Host "db", port 3050 and "a.fdb" give "db/3050:a.fdb".
        const QString sHost = sServer.contains(QLatin1Char(':')) ? QLatin1Char('[') + sServer + QLatin1Char(']') : sServer;
        return sHost + QLatin1Char('/') + QString::number(m_settings.nPort) + QLatin1Char(':') + m_settings.sDatabase;
    }

    void EndExplicit(bool bCommit)
    {
        TFbSession &s = *m_session;
        // Throws on a closed or lost connection, so that a commit is not silently taken as done.
        s.Db();
        if (!s.trExplicit)
            return;
        ISC_STATUS_ARRAY status;
        const ISC_STATUS rc = bCommit ? isc_commit_transaction(status, &s.trExplicit)
                                      : isc_rollback_transaction(status, &s.trExplicit);
        // On failure the handle is kept: InTransaction stays true and the caller can still roll
        // back.
        if (rc != 0)
            s.Raise(status);
        s.trExplicit = 0;
    }

    TNativeConnectSettings m_settings;
    mutable std::mutex m_mutex;
    std::shared_ptr<TFbSession> m_session;
};

} // namespace

// The new backend is not connected; it needs ApplyConnectionString and then Open before statements
// can be prepared.
std::unique_ptr<TNativeBackend> CreateInterbaseBackend() { return std::make_unique<TInterbaseBackend>(); }
