/*
 * Runs SQL on SQLite databases through the library's C interface, behind the program's general
 * backend classes. The backend opens the handle and prepares statements; a statement binds its
 * values, steps to the first row and passes the same sqlite3_stmt to a cursor, which reads that
 * row and steps on. Handle and prepared statement are held by shared pointers and live until their
 * last user lets go, while a closed flag stops users that outlast the connection. Because a cursor
 * shares its statement, it has to be read to its end before that statement runs again.
 */
#include "core/Bcd.h"
#include "core/DateTimeMicro.h"
#include "core/DateTimeUtils.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/native/NativeBackend.h"
#include "db/connection/native/NativeSupport.h"
#include "db/connection/native/SQLiteDateTime.h"
#include "sql/SqlScanner.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>

namespace {

// The rows the statement just run changed: sqlite3_changes keeps the count of
// the last INSERT, UPDATE or DELETE, so a statement that changed nothing (a
// CREATE TABLE after an INSERT) would report that earlier count.
std::int32_t ChangesSince(sqlite3 *db, sqlite3_int64 nTotalBefore)
{
    // An INSERT of 3 rows moves the total from 10 to 13 and reports 3; a CREATE TABLE after it
    // leaves 13 and reports 0.
    return sqlite3_total_changes64(db) == nTotalBefore ? 0 : sqlite3_changes(db);
}

// One open database handle, shared by the backend and every statement made
// on it, so that the handle is closed after the last statement is finalized.
struct TSQLiteDb
{
    // Takes ownership of the handle, which may be null after a failed open.
    explicit TSQLiteDb(sqlite3 *p)
        : db(p)
    {
    }
    // sqlite3_close_v2 accepts a null handle, so a failed open needs no special case.
    ~TSQLiteDb() { sqlite3_close_v2(db); }
    // A copy would close the same handle twice.
    TSQLiteDb(const TSQLiteDb &) = delete;
    TSQLiteDb &operator=(const TSQLiteDb &) = delete;

    sqlite3 *db;
    // Set by the backend's Close, perhaps on another thread, and read by statements and cursors
    // before they use a handle they still hold.
    std::atomic<bool> bClosed { false };
};

// One prepared statement, shared by the statement object and the cursors it returned, so that a
// cursor can outlast the object that ran it.
struct TSQLiteStmt
{
    TSQLiteStmt(std::shared_ptr<TSQLiteDb> Db, sqlite3_stmt *p)
        : db(std::move(Db))
        , stmt(p)
    {
    }
    // The body runs before the members are destroyed, so the statement is finalized while its
    // handle is certainly still open.
    ~TSQLiteStmt() { sqlite3_finalize(stmt); }
    TSQLiteStmt(const TSQLiteStmt &) = delete;
    TSQLiteStmt &operator=(const TSQLiteStmt &) = delete;

    std::shared_ptr<TSQLiteDb> db;
    sqlite3_stmt *stmt;
};

// SQLite keeps only the message of the latest call on a handle, so this has to follow the failed
// call directly. A position of -1 means none is known.
[[noreturn]] void RaiseSQLite(sqlite3 *db, std::int32_t nPosition = -1)
{
    throw ENativeError(QString::fromUtf8(sqlite3_errmsg(db)), nPosition);
}

// The message is read before the reset, which may replace it.
[[noreturn]] void RaiseAndReset(sqlite3_stmt *Stmt)
{
    const QString sMessage = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(Stmt)));
    sqlite3_reset(Stmt);
    throw ENativeError(sMessage);
}

// The type of a column from its declared type; for a column without one
// (an expression) from the storage class of its first value. sTypeName
// becomes the declared type, or empty when the type is unknown.
// True when the column comes straight from a table column declared NOT NULL
// that the engine does not fill itself (a rowid alias it does).
bool SQLiteColumnNotNull(sqlite3_stmt *Stmt, int nColumn)
{
    const char *pDatabase = sqlite3_column_database_name(Stmt, nColumn);
    const char *pTable = sqlite3_column_table_name(Stmt, nColumn);
    const char *pColumn = sqlite3_column_origin_name(Stmt, nColumn);
    // A column computed by an expression has no origin in a table, and these names are then null.
    if (!pTable || !pColumn)
        return false;
    const char *pType = nullptr;
    int nNotNull = 0;
    int nPrimaryKey = 0;
    if (sqlite3_table_column_metadata(sqlite3_db_handle(Stmt), pDatabase, pTable, pColumn, &pType, nullptr,
            &nNotNull, &nPrimaryKey, nullptr)
        != SQLITE_OK)
        return false;
    // Only a primary key declared exactly INTEGER is such an alias, which SQLite fills when an
    // INSERT leaves it out; INT PRIMARY KEY is an ordinary column and may be required.
    const bool bRowId = nPrimaryKey != 0 && pType && QString::fromUtf8(pType).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    return nNotNull != 0 && !bRowId;
}

TFieldDef SQLiteColumnDef(sqlite3_stmt *Stmt, int nColumn, bool bHasRow, QString &sTypeName)
{
    TFieldDef def;
    // The caller uses one string for all columns, so the previous column's name has to be cleared.
    sTypeName.clear();
    def.sName = QString::fromUtf8(sqlite3_column_name(Stmt, nColumn));
    def.bRequired = SQLiteColumnNotNull(Stmt, nColumn);
    const char *pDecl = sqlite3_column_decltype(Stmt, nColumn);
    if (pDecl) {
        sTypeName = QString::fromUtf8(pDecl);
        const TNativeTypeName name = ParseNativeTypeName(sTypeName);
        const QString &base = name.sBase;
        // The tests below run in order and the first match wins. VARCHAR with a length becomes a
        // sized string, and without one it falls through to the memo test.
        auto has = [&base](const char *s) { return base.contains(QLatin1String(s)); };
        if (base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL")) {
            def.nDataType = ftBoolean;
        } else if (has("INT")) {
            // Every SQLite integer may hold 64 bits, whatever its declared name.
            def.nDataType = ftLargeint;
        } else if (base == QLatin1String("DATE")) {
            def.nDataType = ftDate;
        } else if (base == QLatin1String("TIME")) {
            def.nDataType = ftTime;
        } else if (base == QLatin1String("DATETIME")) {
            def.nDataType = ftDateTime;
        } else if (base == QLatin1String("TIMESTAMP")) {
            def.nDataType = ftTimeStamp;
        } else if (has("CHAR") && name.nLength > 0) {
            def.nDataType = ftWideString;
            def.nSize = name.nLength;
        } else if (has("CHAR") || has("CLOB") || has("TEXT")) {
            def.nDataType = ftWideMemo;
        } else if (has("BLOB") || has("BINARY")) {
            def.nDataType = ftBlob;
        } else if (has("REAL") || has("FLOA") || has("DOUB")) {
            def.nDataType = ftFloat;
        } else if (base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL")) {
            def.nDataType = ftFMTBcd;
            def.nPrecision = name.nLength;
            def.nSize = name.nScale;
        } else {
            def.nDataType = ftWideMemo;
            // The column hook receives this name, and an empty one tells it that the declared type
            // was not recognised.
            sTypeName.clear();
        }
        return def;
    }
    // The storage class can be asked only while a row is current. With no row, or a NULL in the
    // first one, the column becomes a memo, which can hold the text of any later value.
    switch (bHasRow ? sqlite3_column_type(Stmt, nColumn) : SQLITE_NULL) {
    case SQLITE_INTEGER:
        def.nDataType = ftLargeint;
        break;
    case SQLITE_FLOAT:
        def.nDataType = ftFloat;
        break;
    case SQLITE_BLOB:
        def.nDataType = ftBlob;
        break;
    default:
        def.nDataType = ftWideMemo;
        break;
    }
    return def;
}

QByteArray DecimalText(sqlite3_stmt *Stmt, int nColumn)
{
    // SQLite types each value and not the column, so a decimal column can hold any class. Integers
    // keep all their digits, doubles go through TBcd, and the rest has to parse as a decimal.
    // ReadValue has already dealt with NULL.
    switch (sqlite3_column_type(Stmt, nColumn)) {
    case SQLITE_INTEGER:
        return QByteArray::number(sqlite3_column_int64(Stmt, nColumn));
    case SQLITE_FLOAT:
        return TBcd::FromDouble(sqlite3_column_double(Stmt, nColumn)).ToLatin1();
    default: {
        TBcd value;
        const QString s = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(Stmt, nColumn)));
        // Blanks around the number are accepted, but the message quotes the value untrimmed.
        if (!TBcd::TryFromString(s.trimmed(), value))
            throw EConvertError(QStringLiteral("'%1' is not a valid decimal value").arg(s));
        return value.ToLatin1();
    }
    }
}

// Starts on a statement that has already taken its first step, whose result comes in as
// nFirstStep. The row loaded by that step therefore has to be read before the cursor steps again.
class TSQLiteCursor : public TNativeCursor
{
public:
    TSQLiteCursor(std::shared_ptr<TSQLiteStmt> Stmt, int nFirstStep, std::int32_t nRowsAffected,
        const TNativeColumnTypeHook &TypeHook)
        : m_Stmt(std::move(Stmt))
        , m_nStep(nFirstStep)
        , m_nRowsAffected(nRowsAffected)
    {
        sqlite3_stmt *stmt = m_Stmt->stmt;
        const int nColumns = sqlite3_column_count(stmt);
        QString sTypeName;
        for (int i = 0; i < nColumns; ++i) {
            // Done here because the first row, if there is one, is still current and can lend its
            // storage class to columns without a declared type.
            m_Columns.push_back(SQLiteColumnDef(stmt, i, m_nStep == SQLITE_ROW, sTypeName));
            // The hook runs after the definition is complete, and ReadValue goes by the type the
            // definition holds afterwards.
            if (TypeHook)
                TypeHook(sTypeName, m_Columns.back());
        }
    }
    ~TSQLiteCursor() override { Close(); }

    const std::vector<TFieldDef> &Columns() const override { return m_Columns; }
    std::int32_t RowsAffected() const override { return m_nRowsAffected; }

    bool FetchBlock(TRowSink &Sink, int nMaxRows) override
    {
        // Covers a closed cursor and a finished one alike, so calling again after the end is
        // harmless.
        if (!m_Stmt || m_nStep != SQLITE_ROW)
            return false;
        // The handle itself may still exist, as this cursor holds a share of it; the flag is what
        // says the connection was closed.
        if (m_Stmt->db->bClosed.load())
            throw ENativeError(QStringLiteral("the database connection is closed"));
        sqlite3_stmt *stmt = m_Stmt->stmt;
        // Each row is copied before the step that replaces it. With three rows and blocks of two,
        // the first call stores two and returns true; the second stores one and returns false, so
        // false can still come with rows.
        for (int nRow = 0; nRow < nMaxRows && m_nStep == SQLITE_ROW; ++nRow) {
            TRecordBuffer &buffer = Sink.BeginRow();
            for (int i = 0; i < static_cast<int>(m_Columns.size()); ++i)
                ReadValue(stmt, i, buffer);
            Sink.EndRow();
            m_nStep = sqlite3_step(stmt);
        }
        if (m_nStep != SQLITE_ROW && m_nStep != SQLITE_DONE) {
            // Marked as finished before the throw, so that a later call returns false instead of
            // stepping a failed statement. Rows already given to the sink stay there.
            m_nStep = SQLITE_DONE;
            RaiseAndReset(stmt);
        }
        return m_nStep == SQLITE_ROW;
    }

    void Close() noexcept override
    {
        if (m_Stmt) {
            // The statement object may keep the prepared statement alive, so the reset is needed
            // to end an unfinished query and release its read lock. A second Close finds no
            // statement and does nothing.
            sqlite3_reset(m_Stmt->stmt);
            m_Stmt.reset();
        }
    }

private:
    void ReadValue(sqlite3_stmt *Stmt, int nColumn, TRecordBuffer &Buffer) const
    {
        // Asked first, because the reading functions below can convert the value and its type is
        // undefined after that. A NULL is simply not stored.
        if (sqlite3_column_type(Stmt, nColumn) == SQLITE_NULL)
            return;
        const TFieldDef &def = m_Columns[static_cast<size_t>(nColumn)];
        // The accessor decides the result, as SQLite converts whatever is stored: the text '12abc'
        // in an integer column reads as 12.
        switch (def.nDataType) {
        case ftBoolean:
            Buffer.SetBool(nColumn, sqlite3_column_int64(Stmt, nColumn) != 0);
            return;
        case ftLargeint:
            Buffer.SetInt64(nColumn, sqlite3_column_int64(Stmt, nColumn));
            return;
        case ftFloat:
            Buffer.SetDouble(nColumn, sqlite3_column_double(Stmt, nColumn));
            return;
        case ftFMTBcd:
            Buffer.SetVar(nColumn, DecimalText(Stmt, nColumn));
            return;
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftTimeStamp:
            ReadDate(Stmt, nColumn, def.nDataType, Buffer);
            return;
        case ftBlob: {
            // The pointer is fetched before the size, since fetching it may convert the value, and
            // sqlite3_column_bytes then gives the length of the converted form.
            const void *p = sqlite3_column_blob(Stmt, nColumn);
            Buffer.SetVar(nColumn, QByteArrayView(static_cast<const char *>(p), sqlite3_column_bytes(Stmt, nColumn)));
            return;
        }
        default: {
            // SQLite returns UTF-8, which goes into the record unchanged. The length comes from
            // SQLite, so a zero character inside does not end the text.
            const unsigned char *p = sqlite3_column_text(Stmt, nColumn);
            Buffer.SetVar(nColumn, QByteArrayView(reinterpret_cast<const char *>(p), sqlite3_column_bytes(Stmt, nColumn)));
            return;
        }
        }
    }

    void ReadDate(sqlite3_stmt *Stmt, int nColumn, TFieldType nType, TRecordBuffer &Buffer) const
    {
        // One default format shared by every cursor and never changed.
        static const TSQLiteDateFormat kFormat;
        const TSQLiteDateKind kind = nType == ftDate ? sdkDate
            : nType == ftTime                        ? sdkTime
            : nType == ftDateTime                    ? sdkDateTime
                                                     : sdkTimeStamp;
        QString sText = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(Stmt, nColumn)));
        // SQLite's own date functions write and read ISO texts with a "T"
        // between date and time.
        if (sText.size() > 10 && sText.at(10) == u'T')
            sText[10] = u' ';
        int nFraction = 0;
        bool bFailed = false;
        TDateTime value = SQLiteTextToDateTime(kind, sText, kFormat, true, nFraction, bFailed);
        // A text that is no date reads as NULL rather than as a made-up day.
        if (bFailed)
            return;
        // The fraction of a second comes back apart from the value. A negative day number carries
        // its time of day as a magnitude, so the fraction is subtracted there: it moves -1.25
        // further from zero. A plain date takes none.
        if (kind != sdkDate)
            value += (value < 0 ? -nFraction : nFraction) / kMSecsPerDay;
        Buffer.SetDouble(nColumn, value);
    }

    std::shared_ptr<TSQLiteStmt> m_Stmt;
    // The result of the latest step: SQLITE_ROW means that a row is loaded and not yet read,
    // anything else that there is nothing more to fetch.
    int m_nStep;
    std::int32_t m_nRowsAffected;
    std::vector<TFieldDef> m_Columns;
};

// Milliseconds are written only when there are some: half past eight is "08:30:00", and half a
// second later "08:30:00.500". Bind calls this for the three Qt date and time types only, so the
// default branch is QDateTime.
QByteArray DateText(const QVariant &Value)
{
    switch (Value.typeId()) {
    case QMetaType::QDate:
        return Value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    case QMetaType::QTime: {
        const QTime t = Value.toTime();
        return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss")).toLatin1();
    }
    default: {
        const QDateTime dt = Value.toDateTime();
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-dd hh:mm:ss"))
            .toLatin1();
    }
    }
}

// Can be run repeatedly, as Step rewinds the statement and replaces its values each time. Every
// run works on the one shared sqlite3_stmt, cursors included.
class TSQLiteStatement : public TNativeStatement
{
public:
    TSQLiteStatement(std::shared_ptr<TSQLiteStmt> Stmt, TNativeColumnTypeHook TypeHook)
        : m_Stmt(std::move(Stmt))
        , m_TypeHook(std::move(TypeHook))
    {
    }

    std::unique_ptr<TNativeCursor> Run(const std::vector<TNativeParamValue> &Values) override
    {
        if (m_Stmt->db->bClosed.load())
            throw ENativeError(QStringLiteral("the database connection is closed"));
        sqlite3_stmt *stmt = m_Stmt->stmt;
        sqlite3 *db = m_Stmt->db->db;
        // Has to be read before Step, because the first step of a writing statement already makes
        // its changes.
        const sqlite3_int64 nTotalBefore = sqlite3_total_changes64(db);
        const int nStep = Step(Values);
        // -1 stays for statements that have no count: those that only read, and those whose first
        // step returned a row. A finished CREATE TABLE counts 0.
        std::int32_t nRows = -1;
        if (nStep == SQLITE_DONE && !sqlite3_stmt_readonly(stmt))
            nRows = ChangesSince(db, nTotalBefore);
        return std::make_unique<TSQLiteCursor>(m_Stmt, nStep, nRows, m_TypeHook);
    }

    // The rows under one savepoint: outside a transaction one commit for
    // the batch instead of one a row, and a refused row leaves none of them.
    std::int64_t RunBatch(const std::vector<std::vector<TNativeParamValue>> &Rows, std::size_t &nWritten) override
    {
        // Cleared before anything can throw and set only after the release, so the caller sees
        // either no rows or all of them.
        nWritten = 0;
        if (m_Stmt->db->bClosed.load())
            throw ENativeError(QStringLiteral("the database connection is closed"));
        sqlite3_stmt *stmt = m_Stmt->stmt;
        sqlite3 *db = m_Stmt->db->db;
        // An earlier run may have left the statement on a row, so it is ended before the savepoint
        // opens.
        sqlite3_reset(stmt);
        if (sqlite3_exec(db, "SAVEPOINT velq_batch", nullptr, nullptr, nullptr) != SQLITE_OK)
            RaiseSQLite(db);
        std::int64_t nRows = 0;
        try {
            for (const std::vector<TNativeParamValue> &values : Rows) {
                Step(values);
                nRows += sqlite3_changes(db);
            }
            // Outside a transaction the RELEASE is also the commit, which SQLite refuses while a
            // statement is still writing, so the last run is ended first.
            sqlite3_reset(stmt);
            if (sqlite3_exec(db, "RELEASE velq_batch", nullptr, nullptr, nullptr) != SQLITE_OK)
                RaiseSQLite(db);
        } catch (...) {
            sqlite3_reset(stmt);
            // ROLLBACK TO undoes the rows but leaves the savepoint open; the RELEASE then removes
            // it, as otherwise a transaction would remain open after the failure. The error being
            // rethrown already holds its own message, so these calls cannot replace it.
            sqlite3_exec(db, "ROLLBACK TO velq_batch; RELEASE velq_batch", nullptr, nullptr, nullptr);
            throw;
        }
        nWritten = Rows.size();
        return nRows;
    }

private:
    // Runs the statement afresh with the values up to its first row.
    int Step(const std::vector<TNativeParamValue> &Values)
    {
        sqlite3_stmt *stmt = m_Stmt->stmt;
        // The reset has to precede the binding, since SQLite refuses new values for a statement in
        // progress. It does not forget the old values, so they are cleared too, and a marker
        // without a value is NULL.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        // SQLite numbers parameters from 1, so Values[0] belongs to ?1, as ParamMarker writes it.
        for (size_t i = 0; i < Values.size(); ++i)
            Bind(stmt, static_cast<int>(i) + 1, Values[i]);
        // One step completes a statement that returns no rows; a query stops at its first row,
        // which the cursor then reads.
        const int nStep = sqlite3_step(stmt);
        if (nStep != SQLITE_ROW && nStep != SQLITE_DONE)
            RaiseAndReset(stmt);
        return nStep;
    }

    static void Bind(sqlite3_stmt *Stmt, int nIndex, const TNativeParamValue &Value)
    {
        int rc = SQLITE_OK;
        // The bytes take precedence over the variant, even over a null one. SQLITE_TRANSIENT, here
        // and below, makes SQLite copy the data, which the local texts need because they are gone
        // before the statement is stepped.
        if (!Value.Bytes.isEmpty()) {
            rc = sqlite3_bind_blob64(Stmt, nIndex, Value.Bytes.constData(), Value.Bytes.size(), SQLITE_TRANSIENT);
        } else if (Value.Value.isNull()) {
            rc = sqlite3_bind_null(Stmt, nIndex);
        } else {
            switch (Value.Value.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(Stmt, nIndex, Value.Value.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(Stmt, nIndex, Value.Value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float: {
                // A time or time stamp as a day number is stored as its
                // text, to the microsecond; infinities stay numbers.
                const double d = Value.Value.toDouble();
                if (IsDateTimeFieldType(Value.nType) && Value.nType != ftDate && !IsInfiniteDateTime(d)) {
                    const QByteArray text = IsoDateTimeText(d, Value.nType == ftTime).toLatin1();
                    rc = sqlite3_bind_text64(
                        Stmt, nIndex, text.constData(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                    break;
                }
                rc = sqlite3_bind_double(Stmt, nIndex, d);
                break;
            }
            // Reached only when Value.Bytes is empty. An empty array has a valid pointer and
            // length 0, so it is bound as an empty blob and not as NULL.
            case QMetaType::QByteArray: {
                const QByteArray bytes = Value.Value.toByteArray();
                rc = sqlite3_bind_blob64(Stmt, nIndex, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate:
            case QMetaType::QTime:
            case QMetaType::QDateTime: {
                const QByteArray text = DateText(Value.Value);
                rc = sqlite3_bind_text64(Stmt, nIndex, text.constData(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            default: {
                const QByteArray text = Value.Value.toString().toUtf8();
                rc = sqlite3_bind_text64(Stmt, nIndex, text.constData(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        // Also catches more values than the statement has markers, which SQLite reports as an
        // index out of range.
        if (rc != SQLITE_OK)
            RaiseSQLite(sqlite3_db_handle(Stmt));
    }

    std::shared_ptr<TSQLiteStmt> m_Stmt;
    TNativeColumnTypeHook m_TypeHook;
};

// ApplyConnectionString has to come before Open, which uses the path and options it keeps. The
// mutex guards the pointer to the handle and not the SQL run on it, so Cancel and Close need not
// wait for a long statement. Methods that run SQL take their own share of the handle through Db.
class TSQLiteBackend : public TNativeBackend
{
public:
    ~TSQLiteBackend() override { Close(); }

    TInternalDBProviderType ProviderType() const override { return iptSQLite; }

    void ApplyConnectionString(const QStringList &ssDefinition, bool) override
    {
        // The engine here has no encryption: an encrypted file must never be
        // opened (or created) as a plain one.
        if (!ValueOfName(ssDefinition, QStringLiteral("EncryptAlgorithm")).isEmpty())
            throw ENativeError(QStringLiteral("encrypted SQLite databases (EncryptAlgorithm) are not supported"));
        m_sDatabase = ValueOfName(ssDefinition, QStringLiteral("Database"));
        // Open asks only whether ForceCreateDatabase and EnableLoadExtension are present and not
        // what they say, so a switch that is off must be left out and never stored as False.
        m_Options.clear();
        m_Options[QStringLiteral("UseUnicode")] = QStringLiteral("True");
        if (ValueOfName(ssDefinition, QStringLiteral("CreateForce")).compare(QLatin1String("TRUE"), Qt::CaseInsensitive)
            == 0)
            m_Options[QStringLiteral("ForceCreateDatabase")] = QStringLiteral("True");
        m_Options[QStringLiteral("Direct")] = QStringLiteral("True");
        if (ValueOfName(ssDefinition, QStringLiteral("EnableLoadExtension"))
                .compare(QLatin1String("TRUE"), Qt::CaseInsensitive)
            == 0)
            m_Options[QStringLiteral("EnableLoadExtension")] = QStringLiteral("True");
        m_Options[QStringLiteral("LockingMode")] = QStringLiteral("lmNormal");
    }

    void Open(bool bReadOnly) override
    {
        // A backend can be opened again; statements of the earlier handle then see it flagged as
        // closed.
        Close();
        int nFlags = bReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        // Without this flag a missing file is an error and no empty database appears in its place.
        // A read-only open never creates one.
        if (!bReadOnly && m_Options.contains(QStringLiteral("ForceCreateDatabase")))
            nFlags |= SQLITE_OPEN_CREATE;
        // Makes SQLite serialize its calls on the handle, so that several threads can use it.
        nFlags |= SQLITE_OPEN_FULLMUTEX;
        sqlite3 *db = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(m_sDatabase).constData(), &db, nFlags, nullptr);
        // Wrapped before the result is checked, because a failed open usually still returns a
        // handle that has to be closed. The throw below then closes it.
        auto handle = std::make_shared<TSQLiteDb>(db);
        if (rc != SQLITE_OK) {
            // The message is copied while the handle is still open. Without a handle, as when
            // memory runs out, the text has to come from the result code.
            const QString sMessage = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
            throw ENativeError(sMessage + QLatin1String(": ") + m_sDatabase);
        }
        sqlite3_extended_result_codes(db, 0);
        if (m_Options.contains(QStringLiteral("EnableLoadExtension")))
            sqlite3_enable_load_extension(db, 1);
        // The handle is published last, so another thread finds either no connection or one that
        // is fully set up.
        const std::lock_guard lock(m_Mutex);
        m_Db = std::move(handle);
    }

    void Close() noexcept override
    {
        const std::lock_guard lock(m_Mutex);
        if (m_Db) {
            // Flagged before this share is dropped, so that statements and cursors still holding
            // the handle refuse to go on. The handle itself closes when the last of them is gone.
            m_Db->bClosed.store(true);
            m_Db.reset();
        }
    }

    bool IsConnected() const override
    {
        const std::lock_guard lock(m_Mutex);
        return m_Db != nullptr;
    }

    TSqlQuoteRules QuoteRules() const override { return {}; }
    // SQLite's numbered form: index 0 becomes ?1. The number ties a marker to its value, so the
    // same one can appear several times in a statement.
    QString ParamMarker(int nIndex) const override { return QLatin1Char('?') + QString::number(nIndex + 1); }
    bool ReusableMarkers() const override { return true; }

    std::unique_ptr<TNativeStatement> Prepare(const QString &sSql, const std::vector<TFieldType> &) override
    {
        // A share of its own keeps the handle open to the end of this call even if another thread
        // closes the connection meanwhile.
        std::shared_ptr<TSQLiteDb> db = Db();
        m_nLastErrorPos = -1;
        const QByteArray utf8 = sSql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *pTail = nullptr;
        if (sqlite3_prepare_v2(db->db, utf8.constData(), static_cast<int>(utf8.size()), &stmt, &pTail) != SQLITE_OK) {
            // SQLite gives a byte offset into the UTF-8 text, or a negative number when it knows
            // none. Decoding the bytes before it turns this into characters, counted from 1:
            // offset 10 behind one two-byte letter is 9 characters, so position 10.
            const int nOffset = sqlite3_error_offset(db->db);
            if (nOffset >= 0)
                m_nLastErrorPos = static_cast<std::int32_t>(QString::fromUtf8(utf8.left(nOffset)).size()) + 1;
            RaiseSQLite(db->db, m_nLastErrorPos);
        }
        // A text of only blanks or comments compiles without error but yields no statement; a
        // query without rows takes its place, so that callers can run it like any other.
        if (!stmt)
            stmt = PrepareEmpty(db->db);
        // Wrapped before the rest of the text is checked, so that the throw below finalizes the
        // statement.
        auto handle = std::make_shared<TSQLiteStmt>(db, stmt);
        // SQLite compiles only the first statement and points to what follows it. After "SELECT 1;
        // -- done" only blanks and a comment remain, which is accepted; a second SELECT is refused
        // instead of being silently ignored.
        const QString sRest = QString::fromUtf8(pTail, static_cast<qsizetype>(utf8.constData() + utf8.size() - pTail));
        if (SkipBlanksAndComments(sRest, 1) <= sRest.size())
            throw ENativeError(QStringLiteral("only one statement can run at a time"));
        return std::make_unique<TSQLiteStatement>(std::move(handle), ColumnTypeHook());
    }

    std::int32_t ExecuteDirect(const QString &sSql) override
    {
        std::shared_ptr<TSQLiteDb> db = Db();
        m_nLastErrorPos = -1;
        char *pError = nullptr;
        const sqlite3_int64 nTotalBefore = sqlite3_total_changes64(db->db);
        // Unlike Prepare, this runs every statement in the text, one after another, and drops the
        // rows they return. Those before a failing one keep their effect unless a transaction
        // undoes them.
        if (sqlite3_exec(db->db, sSql.toUtf8().constData(), nullptr, nullptr, &pError) != SQLITE_OK) {
            const QString sMessage = QString::fromUtf8(pError ? pError : sqlite3_errmsg(db->db));
            // The text was allocated by SQLite and has to be freed by it, after it is copied and
            // before the throw. Freeing null does nothing.
            sqlite3_free(pError);
            throw ENativeError(sMessage);
        }
        return ChangesSince(db->db, nTotalBefore);
    }

    void Cancel() noexcept override
    {
        // Holding the lock keeps Close from releasing the handle during the call. The interrupted
        // statement fails in its own thread, where Step or FetchBlock raises the error.
        const std::lock_guard lock(m_Mutex);
        if (m_Db)
            sqlite3_interrupt(m_Db->db);
    }

    // The isolation level and the flag are not used. A plain BEGIN takes no lock until the first
    // read or write, and it fails when a transaction is already open.
    void BeginTransaction(TDBIsolationLebel, bool) override { ExecuteDirect(QStringLiteral("BEGIN")); }
    void Commit() override { ExecuteDirect(QStringLiteral("COMMIT")); }
    void Rollback() override { ExecuteDirect(QStringLiteral("ROLLBACK")); }
    bool InTransaction() const override
    {
        const std::lock_guard lock(m_Mutex);
        // SQLite itself is asked, so a BEGIN in the user's own SQL counts too, as does a
        // transaction that SQLite rolled back after an error.
        return m_Db && !sqlite3_get_autocommit(m_Db->db);
    }

    void SetLoadExtensionFunction(bool bEnabled) override
    {
        // Without the option in the connection string the call does nothing, so extensions cannot
        // be switched on afterwards.
        if (!m_Options.contains(QStringLiteral("EnableLoadExtension")))
            return;
        const std::shared_ptr<TSQLiteDb> db = Db();
        // Switching the C interface on alone leaves the SQL function off.
        sqlite3_enable_load_extension(db->db, bEnabled ? 1 : 0);
        // The call above switches the C interface and the SQL function together. When switching
        // off, the C interface is put back on, so that only load_extension() in SQL stays
        // disabled.
        if (!bEnabled)
            sqlite3_db_config(db->db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    }

    QString UserName() const override { return QString(); }
    // The version of the linked library, which is known without an open connection.
    QString ServerVersion() override { return QString::fromLatin1(sqlite3_libversion()); }
    QString ServerVersionFull() override { return QLatin1String("SQLite ") + ServerVersion(); }
    TConnectionPropertyList ConnectOptions() const override
    {
        TConnectionPropertyList options;
        for (const auto &[sName, sValue] : m_Options)
            options.append({ sName, sValue });
        return options;
    }

    QString Property(const QString &sName) override
    {
        if (sName.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("SQLite");
        if (sName.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0)
            return m_sDatabase;
        // SQLite has no server and so no port; 0 is a fixed answer.
        if (sName.compare(QLatin1String("Port"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("0");
        return OptionValue(m_Options, sName);
    }
    std::int32_t LastErrorPosition() const override { return m_nLastErrorPos; }

    QString QuoteName(const QString &sName) const override { return DoubleQuotedName(sName); }

    QStringList PrimaryKeyColumns(const QString &sTableName) override
    {
        const QStringList parts = SplitQualifiedName(sTableName);
        QString sSql = QStringLiteral("SELECT name FROM pragma_table_info(?1");
        if (parts.size() > 1)
            sSql += QStringLiteral(", ?2");
        sSql += QStringLiteral(") WHERE pk > 0 ORDER BY pk");
        std::vector<TNativeParamValue> values(1);
        // "main.orders" binds orders to ?1 and main to ?2; an unqualified name binds the table
        // alone and leaves the schema to SQLite.
        values[0].Value = parts.last();
        if (parts.size() > 1) {
            values.emplace_back();
            values[1].Value = parts.first();
        }
        std::unique_ptr<TNativeStatement> statement = Prepare(sSql, {});
        std::unique_ptr<TNativeCursor> cursor = statement->Run(values);
        return ReadFirstColumn(*cursor);
    }

private:
    static sqlite3_stmt *PrepareEmpty(sqlite3 *db)
    {
        sqlite3_stmt *stmt = nullptr;
        // The condition is false, so the query ends at its first step without a row, yet it still
        // has one column.
        if (sqlite3_prepare_v2(db, "SELECT 1 WHERE 0", -1, &stmt, nullptr) != SQLITE_OK)
            RaiseSQLite(db);
        return stmt;
    }

    std::shared_ptr<TSQLiteDb> Db() const
    {
        // The pointer is copied under the lock, and the caller's copy keeps the handle open after
        // the lock is gone.
        const std::lock_guard lock(m_Mutex);
        if (!m_Db)
            throw ENativeError(QStringLiteral("the database connection is closed"));
        return m_Db;
    }

    // Mutable so that const methods such as IsConnected can lock it.
    mutable std::mutex m_Mutex;
    std::shared_ptr<TSQLiteDb> m_Db;
    QString m_sDatabase;
    std::map<QString, QString> m_Options;
    // Counted from 1, with -1 for none. Prepare sets it on a syntax error; Prepare and
    // ExecuteDirect both clear it when they start.
    std::int32_t m_nLastErrorPos = -1;
};

} // namespace

// The new backend is not connected: it needs ApplyConnectionString and then Open before it can run
// SQL.
std::unique_ptr<TNativeBackend> CreateSQLiteBackend()
{
    return std::make_unique<TSQLiteBackend>();
}
