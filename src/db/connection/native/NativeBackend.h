#pragma once

#include "core/FieldDef.h"
#include "core/ProviderCursor.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionProperties.h"
#include "db/connection/InternalDBProviderType.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqExSqlCommand.h"
#include "db/connection/native/NativeMetaData.h"
#include "sql/KqExParameters.h"
#include "sql/SqlDialect.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The native providers' view of one client library. The provider
// (TKqNativeConnectionProvider) owns one backend per connection and does
// everything that is the same for every product: parameter markers, row
// limits, cached updates, cancel registration, the connection's busy rule.
// A backend only talks to its library.
//
// Threads: every operation runs on the thread that holds the connection's
// busy reservation, except Cancel, which another thread may call at any time.

// A failure reported by the server or the client library. The message is the
// server's own text, unchanged.
class ENativeError : public EVelqError
{
public:
    explicit ENativeError(const QString &sMessage, std::int32_t nPosition = -1, const QString &sSqlState = QString());

    // 1-based character position in the statement that the server blamed;
    // -1 when it named none.
    std::int32_t Position() const { return m_nPosition; }
    // The five-character SQLSTATE where the library gives one.
    const QString &SqlState() const { return m_sSqlState; }

private:
    std::int32_t m_nPosition;
    QString m_sSqlState;
};

// The rows of one executed statement, read forward once. A cursor keeps what
// it needs of its statement, so it stays readable after the statement is
// freed. When another statement of the connection runs first, the cursor
// still delivers all its rows (a backend that can run one statement at a
// time reads the rest into memory first).
class TNativeCursor
{
public:
    virtual ~TNativeCursor() = default;
    // The columns in order, typed by the backend's type map (empty for a
    // statement without rows).
    virtual const std::vector<TFieldDef> &Columns() const = 0;
    // Puts up to nMaxRows rows into the sink in the kinds of
    // ValueKindOf(column type); false when no row remains after them.
    virtual bool FetchBlock(TRowSink &Sink, int nMaxRows) = 0;
    // Rows the statement changed as the library reports them; -1 when it
    // reports none.
    virtual std::int32_t RowsAffected() const = 0;
    // FetchBlock may run on another thread while the owner's statements run
    // on the connection: both take the backend's lock.
    virtual bool ReadsUnderLock() const { return false; }
    // Drops unread rows and frees the connection for the next statement;
    // harmless twice. Never raises.
    virtual void Close() noexcept = 0;
};

// One value bound to a marker. Bytes, when not empty, is the value instead of
// Value; a null Value without Bytes is SQL NULL.
struct TNativeParamValue
{
    TFieldType nType = ftUnknown;
    QVariant Value;
    QByteArray Bytes;
    bool bOutput = false;
};

// The rows of a batch read where the caller holds them: row r's value for
// marker k is cell Index[k] of Rows[r] (its Bytes, when not empty, instead
// of its Value), of the type of Markers[k], whose own value stands in where
// the row has no such cell.
struct TNativeBatchRows
{
    const std::vector<TNativeParamValue> &Markers;
    const std::vector<qsizetype> &Index;
    const TKqExParamRows &Rows;

    std::size_t Count() const { return Rows.size(); }
    const QVariant &Value(std::size_t nRow, std::size_t k) const;
    const QByteArray &Bytes(std::size_t nRow, std::size_t k) const;
    // Every row as values of the markers.
    std::vector<std::vector<TNativeParamValue>> Values() const;
};

// A statement prepared once and run with new values as often as needed. Its
// text carries the backend's own markers (ParamMarker), one value per marker
// in order.
class TNativeStatement
{
public:
    virtual ~TNativeStatement() = default;
    // Runs the statement. The cursor must be closed (or read to the end)
    // before the next statement of the connection runs.
    virtual std::unique_ptr<TNativeCursor> Run(const std::vector<TNativeParamValue> &Values) = 0;
    // Runs the statement (one without rows) once per row of values, as few
    // calls to the server as the library allows; the rows it changed in
    // all. A failure raises the server's error for the row it refused, and
    // nWritten tells how many leading rows stay written: the backends that
    // send a batch at once write it whole or not at all. The default runs
    // the rows one by one.
    virtual std::int64_t RunBatch(const std::vector<std::vector<TNativeParamValue>> &Rows, std::size_t &nWritten);
    // Sends the rows as RunBatch does but, where the library can, returns
    // before the server has written them, so that the caller collects its
    // next rows meanwhile: true then, and the next SendBatch or FinishBatch
    // tells their outcome (any other command of the connection first waits
    // for them and keeps the outcome). The rows sent before are waited for
    // once these are sent: when they failed, these rows are not written
    // either and their failure is raised. On a failure nWritten counts the
    // rows that stay written from the oldest rows on their way before the
    // call on, then into Rows. False when the rows ran at once, as
    // RunBatch. The default runs RunBatch.
    virtual bool SendBatch(const TNativeBatchRows &Rows, std::size_t &nWritten);
    // Waits for the rows on their way: the rows they changed, or raises as
    // SendBatch. 0 when none are on their way.
    virtual std::int64_t FinishBatch(std::size_t &nWritten);
};

// How a family's statements run stored routines (the parameters as markers
// ":P0", ":P1", ...). The defaults are PostgreSQL's: "call p(...)" with every
// parameter but the return value as an argument, "select f(...)" for a
// function, and "select * from p(...)" for the rows of a procedure.
struct TNativeCallForm
{
    QString sProcedurePrefix = QStringLiteral("call ");
    // Output parameters are arguments too; otherwise they come back as the
    // one row the call answers, in their order.
    bool bOutputsAsArguments = true;
    // Appended to "select f(...)" where a query needs a table.
    QString sFunctionSuffix;
    // The rows of a procedure come from the call itself, not from selecting
    // from it.
    bool bRowsFromCall = false;
};

// Called for every column after the backend's own type map, with the
// server's type name; may change the definition (a text column read as a
// string instead of a memo, say).
using TNativeColumnTypeHook = std::function<void(const QString &sServerTypeName, TFieldDef &Def)>;

class TNativeBackend
{
public:
    TNativeBackend() = default;
    virtual ~TNativeBackend() = default;
    TNativeBackend(const TNativeBackend &) = delete;
    TNativeBackend &operator=(const TNativeBackend &) = delete;

    virtual TInternalDBProviderType ProviderType() const = 0;

    // ---- Connection

    // Takes the definition (name=value lines; a missing key reads as empty)
    // into the backend's options. bMetaConnection: this connection serves
    // catalog queries only. Raises on values that do not convert (a Port
    // that is no number) and on what the backend cannot do safely.
    virtual void ApplyConnectionString(const QStringList &ssDefinition, bool bMetaConnection) = 0;
    // Opens the connection and runs the product's initial statement. With
    // bReadOnly the server itself refuses every change made through this
    // connection. A failure to read the server's version raises a message
    // containing "Unable to get server version" (the provider retries only
    // that).
    virtual void Open(bool bReadOnly) = 0;
    virtual void Close() noexcept = 0;
    // False once closed, and once the server connection has been lost.
    virtual bool IsConnected() const = 0;

    // ---- Statements

    // How the product quotes text (for the marker rewriting) and its marker
    // for the parameter at a 0-based position ("$1", "?").
    virtual TSqlQuoteRules QuoteRules() const = 0;
    virtual QString ParamMarker(int nIndex) const = 0;
    // True when a marker may stand more than once for the same value ($1).
    virtual bool ReusableMarkers() const = 0;
    // Prepares sSql (already carrying the backend's markers); nTypes holds
    // the type of each marker's value.
    virtual std::unique_ptr<TNativeStatement> Prepare(const QString &sSql, const std::vector<TFieldType> &nTypes) = 0;
    // Runs text without parameters as the library's plain execution (it
    // may hold several statements where the product allows it); rows are
    // discarded. Affected rows of the last statement.
    virtual std::int32_t ExecuteDirect(const QString &sSql) = 0;
    // Asks the server to stop the statement running now; nothing when none
    // runs. Safe from any thread; never raises.
    virtual void Cancel() noexcept = 0;
    // The time-out in seconds of the statements that follow (0 or less:
    // none), for the families whose driver honours one; others ignore it.
    virtual void SetCommandTimeout(int nSeconds) { (void)nSeconds; }
    // True when rows can be streamed to a table in the server's copy text
    // form (SendCopyIn).
    virtual bool CanCopyIn() const { return false; }
    // Runs sCopySql ("copy t (a,b) from stdin") and streams sData, rows in
    // the copy text form, to it without waiting for the server to finish, so
    // the caller can prepare the next rows meanwhile. Raises the failure of
    // an earlier copy not yet finished instead of sending. The outcome is
    // read before any other command and kept for FinishCopyIn.
    virtual void SendCopyIn(const QString &sCopySql, const QString &sData);
    // Waits for the copies sent: the rows they wrote, or raises the first
    // one's failure (a row the server refuses fails its whole copy). 0 when
    // none was sent.
    virtual std::int64_t FinishCopyIn() { return 0; }
    // True when text without parameters can be sent without waiting for the
    // server (SendDirect).
    virtual bool CanSendDirect() const { return false; }
    // Sends sSql as ExecuteDirect runs it but returns once it is on its way,
    // so the caller prepares its next statement while the server runs this
    // one. A statement sent before is waited for first: when it failed, its
    // failure is raised and sSql is not sent. Any other command first waits
    // for the statement on its way and keeps its outcome for FinishDirect.
    virtual void SendDirect(const QString &sSql);
    // Waits for the statements sent: the rows they changed, or raises the
    // failure of the one that failed. 0 when none was sent.
    virtual std::int64_t FinishDirect() { return 0; }

    // ---- Transactions

    virtual void BeginTransaction(TDBIsolationLebel Level, bool bReadOnly) = 0;
    // BeginTransaction with bReadOnly starts a transaction the server holds
    // to reading (some products ignore the flag).
    virtual bool HonoursReadOnlyTransaction() const { return false; }
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;

    // Turns the SQL function that loads extensions off, or back on where the
    // definition allows it; nothing on products without one.
    virtual void SetLoadExtensionFunction(bool bEnabled) { (void)bEnabled; }

    // ---- Facts

    virtual QString UserName() const = 0;
    // "15.4" and the server's full version text.
    virtual QString ServerVersion() = 0;
    virtual QString ServerVersionFull() = 0;
    // "Provider", "Server", "Port", "Database" and the backend's own option
    // names; empty when unknown.
    virtual QString Property(const QString &sName) = 0;
    // The options the connection was opened with, as the client library or
    // the family's settings name them; secrets are dropped by the caller.
    virtual TConnectionPropertyList ConnectOptions() const { return {}; }
    // Where the server put the last error of this connection: a 1-based
    // character position in that statement, or -1 (none, or a statement was
    // prepared since).
    virtual std::int32_t LastErrorPosition() const = 0;
    // The server's whole text of its last error response, where it gives
    // more than the message; empty otherwise.
    virtual QString LastErrorText() const { return QString(); }
    // An identifier quoted for generated statements.
    virtual QString QuoteName(const QString &sName) const = 0;
    // A new password of the account sUser as the server keeps it, hashed
    // here by the server's own method, so that the clear text never reaches
    // the server or its log; empty where the family has no such form.
    virtual QString EncryptedPassword(const QString &sPassword, const QString &sUser)
    {
        (void)sPassword;
        (void)sUser;
        return QString();
    }
    // How this family calls stored routines.
    virtual TNativeCallForm CallForm() const { return {}; }
    // The key columns of a table named as in a statement (schema-qualified
    // or not); empty when it has none or the name is unknown.
    virtual QStringList PrimaryKeyColumns(const QString &sTableName) = 0;
    // Catalog listings of the backend's own; null when the provider reads
    // them with the family's catalog queries.
    virtual std::unique_ptr<INativeMetaDataSource> CreateMetaDataSource() { return nullptr; }

    // ---- Settings of the provider

    void SetColumnTypeHook(TNativeColumnTypeHook Hook) { m_ColumnTypeHook = std::move(Hook); }
    // Receives the server's notices and warnings that do not fail a
    // statement, on the thread that runs it.
    void SetNoticeHandler(std::function<void(const QString &sMessage)> Handler)
    {
        m_NoticeHandler = std::move(Handler);
    }
    // Money columns are read as the server's integer divided by this scale
    // and written multiplied by it; backends without money ignore it.
    void SetMoneyScale(std::int32_t nScale) { m_nMoneyScale = nScale > 0 ? nScale : 1; }
    std::int32_t MoneyScale() const { return m_nMoneyScale; }

protected:
    // Backends pass every column through here after their own type map.
    void ApplyColumnTypeHook(const QString &sServerTypeName, TFieldDef &Def) const
    {
        if (m_ColumnTypeHook)
            m_ColumnTypeHook(sServerTypeName, Def);
    }
    // A copy for cursors that type their columns away from the backend.
    const TNativeColumnTypeHook &ColumnTypeHook() const { return m_ColumnTypeHook; }
    void Notice(const QString &sMessage) const
    {
        if (m_NoticeHandler)
            m_NoticeHandler(sMessage);
    }

private:
    TNativeColumnTypeHook m_ColumnTypeHook;
    std::function<void(const QString &sMessage)> m_NoticeHandler;
    std::int32_t m_nMoneyScale = 1;
};

// Makes the backend of a family. Each family has one, in its own source file;
// a family whose client library is not here raises
// "driver not available on this system: <product>".
std::unique_ptr<TNativeBackend> CreatePostgreSQLBackend();
std::unique_ptr<TNativeBackend> CreateSQLiteBackend();
std::unique_ptr<TNativeBackend> CreateMySQLBackend();
std::unique_ptr<TNativeBackend> CreateInterbaseBackend();
// A family without a client library here: reads its definition (raising on
// values that do not convert) and raises "driver not available on this
// system: <sProduct>" when opened.
std::unique_ptr<TNativeBackend> CreateUnavailableBackend(TInternalDBProviderType Type, const QString &sProduct);

// The family a definition's ProviderName names (compared without regard to
// case); iptUnknown for any other text.
TInternalDBProviderType NativeProviderTypeOf(const QString &sProviderName);
// The backend for a definition's ProviderName. Raises "no driver for
// provider 'X'" for a name no family answers to, and the family's own error
// when its library is missing.
std::unique_ptr<TNativeBackend> CreateNativeBackend(const QString &sProviderName);
