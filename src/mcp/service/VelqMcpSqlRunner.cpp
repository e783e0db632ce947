/*
 * Runs one SQL statement for an MCP request and keeps the connection as the user left it. Start
 * tests the permission and the text, lists a runner and calls Begin, which reserves the
 * connection, sets up the savepoint and guards and starts the statement asynchronously. The
 * completion reaches SqlTerminate, which ends the run or has FetchMcpRowsSlice read the rows in
 * short slices. Finish ends what Begin set up through EndRunStatements, marks the execution done
 * and destroys the runner, so nothing may touch the runner afterwards.
 */
#include "VelqMcpSqlRunner.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SavePointName.h"
#include "db/vendor/DBVendorOp_Redshift.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "db/vendor/DBVendorOp_Sybase.h"
#include "settings/KqOption.h"
#include "sql/SqlData.h"
#include "sql/SqlScanner.h"
#include "sql/SqlSplitter.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

const QString kMissingSql = QStringLiteral("SQL (sql) を指定してください。");
const QString kCancelled = QStringLiteral("SQL の実行を取り消しました。");
const QString kNotQuery = QStringLiteral("指定された SQL は結果セットを返すクエリーではありません。");

// Characters a cached cell keeps, by mode.
constexpr int kExecuteCellLimit = 4000;
constexpr int kHashCellLimit = 200;
// Rows of a comparison: digests up to the limit, values of the first ones.
constexpr qint32 kMaxHashRows = 1000000;
constexpr qint32 kHashCachedRows = 10000;
// Both sides of a comparison together keep values within the text budget of
// a result; rows past it keep only their digests.
constexpr qint64 kHashTextBytes = TVelqMcpResultCache::kMaxTextBytes / 2;
constexpr qint32 kDefaultMaxCachedRows = 100000;
// Time one slice may spend on rows before it gives the main thread back to the event loop. It is
// tested after a row is stored, so a slow row can overrun it.
constexpr int kSliceMs = 50;

const QStringList &ReadingWords()
{
    static const QStringList words { QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES"),
        QStringLiteral("TABLE"), QStringLiteral("SHOW"), QStringLiteral("DESCRIBE"), QStringLiteral("DESC") };
    return words;
}

// Refused wherever they stand, not just at the start: a WITH can lead into a DELETE, and SELECT
// ... INTO creates a table.
const QStringList &UpdatingWords()
{
    static const QStringList words = QStringLiteral(
        "INSERT UPDATE DELETE MERGE UPSERT INTO TRUNCATE CREATE ALTER DROP GRANT REVOKE CALL EXEC EXECUTE LOCK COMMIT "
        "ROLLBACK")
                                         .split(QLatin1Char(' '));
    return words;
}

// T-SQL needs no separator between statements, so "SELECT 1 SHUTDOWN" is two statements that the
// splitter may take for one. These words are tested for T-SQL dialects alone, since many of them
// are ordinary names elsewhere.
const QStringList &TSqlWords()
{
    static const QStringList words = QStringLiteral(
        "SHUTDOWN KILL BACKUP RESTORE DBCC RECONFIGURE CHECKPOINT DENY DISABLE ENABLE SETUSER REVERT ADD WRITETEXT "
        "UPDATETEXT SEND RECEIVE MOVE GET SET USE BEGIN SAVE DECLARE OPEN CLOSE WAITFOR WHILE GOTO RAISERROR FETCH "
        "DEALLOCATE OPENQUERY OPENROWSET OPENDATASOURCE RENAME DUMP LOAD MOUNT UNMOUNT QUIESCE ONLINE REORG DISK "
        "PREPARE CONNECT DISCONNECT TRANSFER REMOVE REFRESH")
                                         .split(QLatin1Char(' '));
    return words;
}

QString UnsureFormReason(const QString &sForm)
{
    return QStringLiteral("データベースによって解釈が異なり、更新を伴わないことを確認できない記述 (%1) が含まれています。\r\n"
                          "この記述を使わずに書き直してください。")
        .arg(sForm);
}

// For steps that tidy up after a run: their failure goes to the log so that it does not replace
// the statement's own result.
void LogIgnored(TKqExConnection &Connection, const QString &sWhat, const std::exception &e)
{
    Connection.Logger().WriteError(
        Connection.DatabaseName() + QLatin1String(" : MCP : ") + sWhat + QLatin1String(" : ") + ExceptionMessage(e));
}

// Owns the runners between Start and Release; the callbacks hold plain pointers to them. The list
// has no lock, so it has to be used from one thread.
std::vector<std::unique_ptr<TVelqMcpSqlRunner>> &LiveRunners()
{
    static std::vector<std::unique_ptr<TVelqMcpSqlRunner>> runners;
    return runners;
}

} // namespace

// ---- Read-only test

TVelqMcpSqlDialect TVelqMcpSqlDialect::Of(TKqExConnection &Connection)
{
    // The connection may have no vendor object. The flags taken from it are then false, as
    // dynamic_cast of a null pointer gives null.
    TDBVendorOp *op = Connection.VendorOp();
    TVelqMcpSqlDialect d;
    d.bBackSlashEscape = op && op->BackSlashEscape();
    d.bMySql = op && op->VendorFamily() == dvfMySQL;
    d.bBrackets = Connection.QuoteCharStart() == QLatin1String("[");
    d.bTSql = dynamic_cast<TDBVendorOp_SQLServer *>(op) || dynamic_cast<TDBVendorOp_Sybase *>(op);
    d.bMongoDB = Connection.InternalDBProviderType() == iptMongoDB;
    d.bSQLite = dynamic_cast<TDBVendorOp_SQLite *>(op) != nullptr;
    d.ReadOnly = TKqReadOnlyDialect::Of(Connection);
    return d;
}

// Returns the 1-based position of the first character that is neither blank nor comment, or one
// past the end. A comment that databases read differently sets sForm and stops the scan there,
// because text that one server skips could be run by another.
int ScanSqlComments(const QString &sSql, int nPos, bool bMySql, QString &sForm)
{
    sForm.clear();
    const int n = static_cast<int>(sSql.size());
    auto lineEnd = [&](int p) {
        while (p <= n && SqlCharAt(sSql, p) != QLatin1Char('\r') && SqlCharAt(sSql, p) != QLatin1Char('\n'))
            ++p;
        return p;
    };
    int p = nPos;
    while (p <= n) {
        const QChar c = SqlCharAt(sSql, p);
        const QChar next = SqlCharAt(sSql, p + 1);
        if (c.unicode() <= 32) {
            ++p;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const QChar c3 = SqlCharAt(sSql, p + 2);
            // MySQL runs the body of such a comment, and MariaDB also that of the M! form, so
            // skipping it would hide code from the word test.
            if (c3 == QLatin1Char('!')
                || ((c3 == QLatin1Char('M') || c3 == QLatin1Char('m')) && SqlCharAt(sSql, p + 3) == QLatin1Char('!'))) {
                sForm = QStringLiteral("実行されるコメント /*! */");
                return p;
            }
            // 0-based: the comment's "/*" sits at p - 1.
            const qsizetype nClose = sSql.indexOf(QLatin1String("*/"), p + 1);
            const qsizetype nOpen = sSql.indexOf(QLatin1String("/*"), p + 1);
            if (nClose < 0) {
                sForm = QStringLiteral("閉じていないコメント");
                return p;
            }
            if (nOpen >= 0 && nOpen < nClose) {
                sForm = QStringLiteral("入れ子になったコメント");
                return p;
            }
            p = static_cast<int>(nClose) + 3;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // MySQL needs a blank after the dashes and reads "5--3" as a subtraction, where
            // standard SQL sees a comment.
            if (SqlCharAt(sSql, p + 2).unicode() > 32) {
                sForm = QStringLiteral("後ろに空白の続かない --");
                return p;
            }
            p = lineEnd(p + 2);
        } else if (c == QLatin1Char('#') && bMySql) {
            p = lineEnd(p + 1);
        } else {
            return p;
        }
    }
    return p;
}

namespace {

// The word test over the whole statement: false with the reason at the first
// word, form or comment it refuses, or when it finds no word at all.
bool ScanWords(const TVelqMcpSqlDialect &Dialect, const QString &sSql, QString &sReason)
{
    // The backslash rule decides where a string token ends, and with it which words count as being
    // outside strings.
    const TSqlQuoteRules rules(Dialect.bBackSlashEscape);
    auto refuse = [&sReason](const QString &s) {
        sReason = s;
        return false;
    };
    bool bFirstWord = false;
    int p = 1;
    for (;;) {
        QString sForm;
        p = ScanSqlComments(sSql, p, Dialect.bMySql, sForm);
        if (!sForm.isEmpty())
            return refuse(UnsureFormReason(sForm));
        if (p > sSql.size())
            break;
        QString sToken = GetSqlToken(sSql, p, false, rules);
        if (sToken.isEmpty())
            break;
        // Where brackets do not quote, the token is cut to the bracket itself. The scan then moves
        // on by one character and tests the words inside, as in an array subscript.
        if (!Dialect.bBrackets && sToken.startsWith(QLatin1Char('[')))
            sToken = QStringLiteral("[");
        const QString sUpper = AsciiUpperCase(sToken);
        const QChar first = sToken.front();
        const bool bQuoted = first == QLatin1Char('"') || first == QLatin1Char('\'') || first == QLatin1Char('`');
        // PostgreSQL quotes whole strings between dollar tags; elsewhere the same text is not a
        // string and its words would count.
        if (first == QLatin1Char('$'))
            return refuse(UnsureFormReason(QStringLiteral("$ で始まる文字列・識別子")));
        // Whether a backslash escapes the closing quote can depend on server settings. 'a\' may
        // end there or run on into the text behind it.
        if ((bQuoted || first == QLatin1Char('[')) && sToken.contains(QLatin1Char('\\')))
            return refuse(UnsureFormReason(QStringLiteral("バックスラッシュを含む文字列・識別子")));
        // Oracle's q'[it's]' may hold single quotes, so an ordinary reading would end the string
        // too early.
        if ((sUpper == QLatin1String("Q") || sUpper == QLatin1String("NQ"))
            && SqlCharAt(sSql, p + static_cast<int>(sToken.size())) == QLatin1Char('\''))
            return refuse(UnsureFormReason(QStringLiteral("q'[...]' 形式の文字列")));
        // MySQL starts a comment at the #, while the token here goes on past it.
        if (Dialect.bMySql && !bQuoted && sToken.contains(QLatin1Char('#')))
            return refuse(UnsureFormReason(QStringLiteral("識別子の途中の #")));
        // Opening parentheses are passed over, so "(SELECT 1) UNION ..." is judged by SELECT.
        if (!bFirstWord && sToken != QLatin1String("(")) {
            bFirstWord = true;
            if (!ReadingWords().contains(sUpper))
                return refuse(QStringLiteral("\"%1\" で始まる文は実行できません。").arg(sToken));
        }
        // A quoted token keeps its quotes and so does not match: "delete" passes where a bare
        // delete is refused, even as an alias. [delete] passes as well where the dialect quotes
        // with brackets.
        if (UpdatingWords().contains(sUpper) || (Dialect.bTSql && TSqlWords().contains(sUpper)))
            return refuse(QStringLiteral("更新を伴う可能性のあるキーワード \"%1\" が含まれています。\r\nT-SQL (SQL Server・Sybase ASE) "
                                         "では、キーワードと同じ綴りの識別子 (列名・別名など) は [ ] で囲んでください。")
                              .arg(sToken));
        if (Dialect.bSQLite && sUpper == QLatin1String("LOAD_EXTENSION"))
            return refuse(QStringLiteral("拡張機能を読み込む関数 \"%1\" は実行できません。").arg(sToken));
        p += static_cast<int>(sToken.size());
    }
    if (!bFirstWord)
        return refuse(kNotQuery);
    // What the server's read-only transaction cannot hold back.
    if (const TKqGuardedCall call = FindGuardedCall(Dialect.ReadOnly, sSql); call.IsFound())
        return refuse(call.Refusal());
    return true;
}

} // namespace

// Decides whether Begin asks for a result set or just executes. TABLE t returns rows in PostgreSQL
// and MySQL although the parsed type may not say query.
bool IsMcpQuery(const TVelqMcpSqlDialect &Dialect, const TSqlData &Statement)
{
    return Statement.SqlType() == stQuery
        || ((Dialect.ReadOnly.Family == rofPostgreSQL || Dialect.ReadOnly.Family == rofMySQL)
            && Statement.Statement() == QLatin1String("TABLE"));
}

// False comes with a reason in sReason; true leaves it empty. MongoDB statements are judged by
// their parsed type alone, without the word test.
bool IsReadOnlyStatement(const TVelqMcpSqlDialect &Dialect, const TSqlData &Statement, QString &sReason)
{
    sReason.clear();
    if (!IsMcpQuery(Dialect, Statement)) {
        // Named by its first word where the word test finds one.
        if (Dialect.bMongoDB || ScanWords(Dialect, Statement.Sql(), sReason))
            sReason = kNotQuery;
        return false;
    }
    return Dialect.bMongoDB || ScanWords(Dialect, Statement.Sql(), sReason);
}

// ---- Runner

// The completion receiver the runner hands to the connection; the runner
// recognises its own by the pointer it carries.
class TVelqMcpSqlRunner::TCompletion
{
public:
    explicit TCompletion(TVelqMcpSqlRunner *Runner)
        : m_pRunner(Runner)
    {
    }
    TVelqMcpSqlRunner *Runner() const { return m_pRunner; }
    void operator()(TKqExConnection &, std::int32_t nRowsAffected, const QString &sError,
        std::unique_ptr<TDataSet> DataSet, quint32 nMilliSecond, quint32) const
    {
        m_pRunner->SqlTerminate(nRowsAffected, sError, std::move(DataSet), nMilliSecond);
    }

private:
    TVelqMcpSqlRunner *m_pRunner;
};

QString TVelqMcpSqlRunner::NewSavePointName()
{
    return ::NewSavePointName();
}

int TVelqMcpSqlRunner::ActiveCount()
{
    return static_cast<int>(LiveRunners().size());
}

// The execution must already be owned by a shared_ptr, as Create ensures, or shared_from_this
// throws. Both references keep the connection and the execution alive until the runner is
// destroyed.
TVelqMcpSqlRunner::TVelqMcpSqlRunner(std::shared_ptr<TKqExConnection> Connection, TVelqMcpSqlExecution &Execution)
    : m_ConnectionRef(std::move(Connection))
    , m_Connection(*m_ConnectionRef)
    , m_Execution(Execution)
    , m_ExecutionRef(Execution.shared_from_this())
{
    const qint32 nMax = GlobalOption().DBMaxRecords;
    // An option of 0, a negative one or one above 100000 gives 100000, while 500 stays 500. This
    // limits the rows kept, not the rows read and counted.
    m_nMaxCachedRows = nMax <= 0 || nMax > kDefaultMaxCachedRows ? kDefaultMaxCachedRows : nMax;
}

TVelqMcpSqlRunner::~TVelqMcpSqlRunner() = default;

// Throws when the statement is refused or cannot be started. Once Begin has returned, errors are
// reported through the execution's ErrorMessage instead.
void TVelqMcpSqlRunner::Start(std::shared_ptr<TKqExConnection> ConnectionRef, TVelqMcpSqlExecution &Execution)
{
    TKqExConnection &Connection = *ConnectionRef;
    const TKqOption &option = GlobalOption();
    if (option.McpSqlPermission == mspNone)
        throw EVelqError(QStringLiteral("Kq:SQL Dv-4 のオプションで、MCP サーバー機能からの SQL の実行が許可されていません。\r\n"
                                        "SQL を実行するには、利用者が Kq:SQL Dv-4 のオプション (MCP サーバー) で「SQLの実行許可」を変更する"
                                        "必要があります。"));
    if (Execution.Sql.trimmed().isEmpty())
        throw EVelqError(kMissingSql);
    TSqlDataList statements;
    SplitSqlStatements(Execution.Sql, statements, ConnectionSqlDialect(Connection), 1, static_cast<int>(Execution.Sql.size()), 1,
        rmNormalRun, roAll, mssSemicolon, false);
    if (statements.empty())
        throw EVelqError(kMissingSql);
    if (statements.size() > 1)
        throw EVelqError(
            QStringLiteral("実行できるのは1つの文だけです。複数の文を実行する場合は、1つずつ実行してください。"));
    const TSqlData &statement = *statements.front();

    QString sReason;
    const TVelqMcpSqlDialect dialect = TVelqMcpSqlDialect::Of(Connection);
    const bool bReadOnly = IsReadOnlyStatement(dialect, statement, sReason);
    // Benchmark and comparison are limited to reading whatever the permission says; executeSql is
    // limited by the option. The two refusals below tell the caller which of the two limits
    // applied.
    const bool bQueryOnlyRun = Execution.Mode != msmExecute || option.McpSqlPermission == mspQueryOnly;
    if (!bReadOnly && Execution.Mode != msmExecute)
        throw EVelqError(QStringLiteral("この操作で実行できるのは、データを読み取るだけのクエリー\r\n(SELECT / WITH / VALUES / TABLE / "
                                        "SHOW / DESCRIBE で始まり、更新を伴わないもの) だけです。\r\n%1")
                             .arg(sReason));
    if (!bReadOnly && bQueryOnlyRun)
        throw EVelqError(QStringLiteral("Kq:SQL Dv-4 のオプションで、MCP サーバー機能から実行できる SQL はデータを読み取るだけのクエリー\r\n"
                                        "(SELECT / WITH / VALUES / TABLE / SHOW / DESCRIBE で始まり、更新を伴わないもの) に限られています。"
                                        "\r\n%1")
                             .arg(sReason));
    Execution.IsQuery = IsMcpQuery(dialect, statement);
    Execution.IsReadOnlyQuery = bReadOnly;
    if (!Execution.IsQuery && Connection.IsReadOnly())
        throw EVelqError(QStringLiteral("接続 \"%1\" は読み取り専用のため、クエリー以外の SQL は実行できません。")
                             .arg(Connection.DatabaseName()));
    // With full permission a query gets here even if the word test refused it, perhaps before that
    // test reached its own search for guarded calls. The search is therefore made here for a
    // read-only connection.
    if (Connection.IsReadOnly() && !bQueryOnlyRun) {
        if (const TKqGuardedCall call = FindGuardedCall(dialect.ReadOnly, statement.Sql()); call.IsFound())
            throw EVelqError(QStringLiteral("接続 \"%1\" は読み取り専用のため、読み取りだけに限ることができない SQL は実行できません。\r\n%2")
                                 .arg(Connection.DatabaseName(), call.Refusal()));
    }

    bool bAutoBegin = false;
    static const QStringList kChangingWords { QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"), QStringLiteral("MERGE") };
    // With the automatic transaction on, a change opens a transaction unless one is already open.
    // Nothing here commits it after a successful start; InTransaction tells the caller that it is
    // still open.
    if (!Connection.InTransaction() && option.DBAutoTransaction && kChangingWords.contains(statement.Statement())) {
        ShellServices().MainWindow().BeginTrans(Connection.DatabaseName());
        // Asked of the connection rather than assumed, so that the failure path rolls back just a
        // transaction that was really begun here.
        bAutoBegin = Connection.InTransaction();
    }

    // Listed before Begin, because Release finds and destroys the runner through this list.
    LiveRunners().push_back(std::unique_ptr<TVelqMcpSqlRunner>(new TVelqMcpSqlRunner(ConnectionRef, Execution)));
    TVelqMcpSqlRunner *runner = LiveRunners().back().get();
    try {
        // The word test cannot see what a function does, and a session's
        // read-only setting can be switched off by a function: a run limited
        // to reading, and every run on a read-only connection, is held to it
        // by the server where it can be.
        runner->Begin(statement.Sql(), bQueryOnlyRun || Connection.IsReadOnly());
    } catch (...) {
        // The callback captures the runner, so it is cleared before Release destroys it.
        // EndRunStatements comes in between because it needs the runner's m_End, which records how
        // far Begin got.
        Execution.SetCancelProc(nullptr);
        EndRunStatements(Connection, runner->m_End, true);
        runner->Release();
        if (bAutoBegin) {
            // A failing rollback is logged, so the caller still receives the exception that
            // stopped Begin.
            try {
                ShellServices().MainWindow().RollbackTrans(Connection.DatabaseName());
            } catch (const std::exception &e) {
                LogIgnored(Connection, QStringLiteral("Rollback transaction"), e);
            }
        }
        throw;
    }
}

void TVelqMcpSqlRunner::Begin(const QString &sSql, bool bUseGuard)
{
    // Holds the connection for this run until its end, through the pauses between fetch slices
    // too. The scope carries the token that marks the statements below as part of the run.
    m_End.Reservation = m_Connection.ReserveBusy();
    const TKqRunScope scope(m_Connection.BusyState(), m_End.Reservation.Token());
    TDBVendorOp *op = m_Connection.VendorOp();
    const bool bInTransaction = m_Connection.InTransaction();
    // Remembered now because Finish may have to report it while the worker still occupies the
    // connection.
    m_bUserTransaction = bInTransaction;
    // In PostgreSQL one failed statement aborts the whole transaction. The savepoint confines the
    // failure to this run and spares the user's earlier changes.
    if (op && op->VendorFamily() == dvfPostgreSQL && bInTransaction) {
        const QString sName = NewSavePointName();
        m_Connection.ExecuteSQL(QStringLiteral("SAVEPOINT ") + sName);
        // Recorded after the SAVEPOINT succeeded, so EndRunStatements does not try to end one that
        // does not exist.
        m_End.sSavePointName = sName;
    }
    if (bUseGuard)
        m_End.ReadOnlyGuard.Begin(m_Connection, m_End.sSavePointName);
    CheckAdvisoryLocks(sSql);
    // Loading an extension runs code in the program: never for an agent.
    m_End.bExtensionFunctionOff = true;
    m_Connection.SetLoadExtensionFunction(false);
    // A copy of this callback can be called after the run has ended and the runner is gone. The
    // execution is captured separately so that IsDone can be asked without touching the runner;
    // the caller must keep the execution alive.
    m_Execution.SetCancelProc([this, execution = &m_Execution] {
        if (!execution->IsDone())
            Cancel();
    });
    m_nStartTick = GetTickCount64();
    if (m_Execution.IsQuery)
        m_Connection.CreateResultSetAsync(sSql, nullptr, TCompletion(this), false, false, false);
    else
        m_Connection.ExecuteSQLAsync(sSql, nullptr, TCompletion(this));
}

// PostgreSQL's session advisory locks outlive a rollback, and pg_advisory_unlock_all frees all
// those of the session. It is therefore planned for the run's end if the user holds none now. If
// the user does hold some, a statement naming a lock function is refused instead. Redshift is left
// out although it belongs to the same vendor family.
void TVelqMcpSqlRunner::CheckAdvisoryLocks(const QString &sSql)
{
    TDBVendorOp *op = m_Connection.VendorOp();
    if (!op || op->VendorFamily() != dvfPostgreSQL || dynamic_cast<TDBVendorOp_Redshift *>(op))
        return;
    // A function the statement calls may take a session lock as well, so
    // every run is looked at, not only those naming a lock function.
    const bool bUserLocks = m_Connection.Query1(QStringLiteral(
                                "SELECT count(*) FROM pg_catalog.pg_locks WHERE locktype = 'advisory' "
                                "AND pid = pg_catalog.pg_backend_pid()"))
        != QLatin1String("0");
    if (!bUserLocks) {
        m_End.bReleaseAdvisoryLocks = true;
        return;
    }
    if (const TKqGuardedCall call = FindGuardedCall(TKqReadOnlyDialect::Of(m_Connection), sSql, gckAdvisoryLock);
        call.IsFound())
        throw EVelqError(QStringLiteral("接続 \"%1\" は利用者がアドバイザリロックを保持しているため、アドバイザリロックの関数 \"%2\" "
                                        "は実行できません。")
                             .arg(m_Connection.DatabaseName(), call.sName));
}

// A cancel can come through this runner or directly through the connection; either one ends the
// run.
bool TVelqMcpSqlRunner::IsCancelled() const
{
    return m_bCancelRequested || m_Connection.CancelRequest();
}

void TVelqMcpSqlRunner::SqlTerminate(
    std::int32_t nRowsAffected, const QString &sError, std::unique_ptr<TDataSet> DataSet, quint32 nMilliSecond)
{
    const TKqSqlTerminateEvent current = m_Connection.OnSqlTerminate();
    // Takes away this runner's own receiver and leaves one that somebody else has installed
    // meanwhile.
    if (const TCompletion *completion = current.target<TCompletion>(); completion && completion->Runner() == this)
        m_Connection.SetOnSqlTerminate(nullptr);
    QString sMessage;
    try {
        m_Execution.ExecuteMs = nMilliSecond;
        sMessage = sError;
        // A late cancel turns success into a cancellation for a query, or where a savepoint can
        // take the change back. Any other change has already taken effect, so it is reported as
        // done with its row count.
        if (sMessage.isEmpty() && IsCancelled() && (m_Execution.IsQuery || !m_End.sSavePointName.isEmpty()))
            sMessage = kCancelled;
        if (sMessage.isEmpty() && !m_Execution.IsQuery) {
            m_Execution.RowsAffected = nRowsAffected;
        } else if (sMessage.isEmpty() && !DataSet) {
            sMessage = QStringLiteral("結果セットを取得できませんでした。");
        } else if (sMessage.isEmpty()) {
            // The field pointers collected below belong to this data set and are usable as long as
            // it lives.
            m_DataSet = std::move(DataSet);
            std::vector<TVelqMcpColumn> &columns = m_Execution.ResultSet()->Columns();
            for (int i = 0; i < m_DataSet->FieldCount(); ++i) {
                TField *field = m_DataSet->Fields(i);
                m_lstFields.push_back(field);
                columns.push_back({ field->FieldName(), FieldTypeEnumName(field->DataType()).mid(2) });
            }
            m_nRowCount = 0;
            QueueFetch();
            // The run stays open, with the connection reserved, until FetchMcpRowsSlice calls
            // Finish.
            return;
        }
    } catch (const std::exception &e) {
        sMessage = ExceptionMessage(e);
    }
    // Freed first, because Finish may send further statements on the same connection.
    DataSet.reset();
    Finish(sMessage);
}

void TVelqMcpSqlRunner::QueueFetch()
{
    // A zero timer runs once the main thread has served what waits (timers,
    // input, other requests), so slices never crowd them out.
    if (!m_FetchTimer) {
        m_FetchTimer = std::make_unique<QTimer>();
        m_FetchTimer->setSingleShot(true);
        m_FetchTimer->setInterval(0);
        QObject::connect(m_FetchTimer.get(), &QTimer::timeout, [this] { FetchMcpRowsSlice(); });
    }
    m_FetchTimer->start();
}

void TVelqMcpSqlRunner::FetchMcpRowsSlice()
{
    const quint64 nSliceEnd = GetTickCount64() + kSliceMs;
    QString sMessage;
    try {
        // Reading further rows is part of the run that holds the connection.
        const TKqRunScope scope(m_Connection.BusyState(), m_End.Reservation.Token());
        for (;;) {
            if (m_DataSet->Eof()) {
                // The row count is set once the end is reached, so a cancelled or failed read does
                // not pass a partial count off as the total.
                m_Execution.ResultSet()->SetRowCount(m_nRowCount);
                break;
            }
            if (IsCancelled()) {
                sMessage = kCancelled;
                break;
            }
            StoreRow();
            ++m_nRowCount;
            m_DataSet->Next();
            // With rows left, the next slice is queued and the run goes on without Finish. At the
            // end of the data the loop takes one more turn instead, which sets the row count.
            if (GetTickCount64() >= nSliceEnd && !m_DataSet->Eof()) {
                QueueFetch();
                return;
            }
        }
    } catch (const std::exception &e) {
        sMessage = ExceptionMessage(e);
    }
    Finish(sMessage);
}

// Called before the count is raised, so m_nRowCount is the 0-based index of the current row. Rows
// past the caching limits are still read and counted.
void TVelqMcpSqlRunner::StoreRow()
{
    TVelqMcpResultSet &result = *m_Execution.ResultSet();
    switch (m_Execution.Mode) {
    case msmExecute:
        if (m_nRowCount < m_nMaxCachedRows && result.TextBytes() < TVelqMcpResultCache::kMaxTextBytes)
            result.AddFieldsRow(m_lstFields, kExecuteCellLimit);
        break;
    // Rows are read and counted but not kept, so the total time includes fetching them.
    case msmBenchmark:
        break;
    case msmHash:
        // Exactly 1000000 rows pass; the next one throws, and FetchMcpRowsSlice turns that into
        // the run's error message.
        if (m_nRowCount >= kMaxHashRows)
            throw EVelqError(QStringLiteral("結果セットの行数が比較できる上限 (%1 行) を超えました。\r\nWHERE "
                                            "句で絞り込むか、集計した結果どうしを比較してください。")
                                 .arg(kMaxHashRows));
        // Every row adds a digest with its index. If row 57 is not cached, the cached count stays
        // at 57 while the index moves to 58, so no later row is cached and the kept values have no
        // gaps.
        m_Execution.RowHashes().push_back({ McpRowDigest(m_lstFields), m_nRowCount });
        // Values are kept for a leading run of rows only.
        if (m_nRowCount < kHashCachedRows && result.CachedRowCount() == m_nRowCount)
            result.AddFieldsRow(m_lstFields, kHashCellLimit, kHashTextBytes);
        break;
    }
}

void TVelqMcpSqlRunner::Cancel()
{
    // Set first, so the run ends as cancelled even if the connection's cancel fails or no
    // statement is running, as between two fetch slices.
    m_bCancelRequested = true;
    // The connection's cancel would report the interruption to the receiver
    // at once; the runner waits for the worker's own completion instead.
    const TKqSqlTerminateEvent saved = m_Connection.OnSqlTerminate();
    m_Connection.SetOnSqlTerminate(nullptr);
    try {
        m_Connection.CancelAsyncSql();
    } catch (const std::exception &e) {
        LogIgnored(m_Connection, QStringLiteral("Cancel"), e);
    }
    // Put back after a failed cancel too, since the worker's completion still has to arrive
    // through it.
    m_Connection.SetOnSqlTerminate(saved);
}

// Undoes what Begin recorded in End and returns true if the statement's work was rolled back. It
// takes the connection and the record as arguments because it may run after the runner is gone.
// Each step catches its own errors, so one failure does not keep the later ones from running.
bool TVelqMcpSqlRunner::EndRunStatements(TKqExConnection &Connection, TRunEnd &End, bool bSuccess)
{
    if (!End.Reservation.IsHeld())
        return false;
    bool bRolledBack = false;
    {
        const TKqRunScope scope(Connection.BusyState(), End.Reservation.Token());
        // Whoever cancelled meant the statement, not what ends the run.
        Connection.ClearCancelRequest();
        // The guard has taken the savepoint over and ends it in its own End below, so neither
        // RELEASE nor ROLLBACK TO is sent here.
        if (End.ReadOnlyGuard.EndsSavePoint()) {
            bRolledBack = !bSuccess;
        } else if (!End.sSavePointName.isEmpty()) {
            try {
                if (bSuccess) {
                    Connection.ExecuteSQL(QStringLiteral("RELEASE SAVEPOINT ") + End.sSavePointName);
                } else {
                    // This also makes an aborted PostgreSQL transaction usable again, which the
                    // statements that follow depend on.
                    Connection.ExecuteSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + End.sSavePointName);
                    bRolledBack = true;
                }
            } catch (const std::exception &e) {
                LogIgnored(Connection, QStringLiteral("Savepoint"), e);
            }
        }
        End.ReadOnlyGuard.End();
        if (End.bReleaseAdvisoryLocks) {
            try {
                Connection.ExecuteSQL(QStringLiteral("SELECT pg_catalog.pg_advisory_unlock_all()"));
            } catch (const std::exception &e) {
                LogIgnored(Connection, QStringLiteral("Advisory locks"), e);
            }
        }
        if (End.bExtensionFunctionOff) {
            try {
                Connection.SetLoadExtensionFunction(true);
            } catch (const std::exception &e) {
                LogIgnored(Connection, QStringLiteral("Extension loading"), e);
            }
        }
    }
    // Replaced after the scope built on its token has closed.
    End = TRunEnd();
    return bRolledBack;
}

// Every started run ends here, whether it succeeded, failed or was cancelled; an empty message
// means success.
void TVelqMcpSqlRunner::Finish(const QString &sMessage)
{
    m_Execution.ErrorMessage = sMessage;
    // A query's total runs from its start to the last row read. Other statements have no fetch
    // phase, so their execution time is the total.
    m_Execution.TotalMs = m_Execution.IsQuery ? static_cast<quint32>(GetTickCount64() - m_nStartTick)
                                              : m_Execution.ExecuteMs;
    try {
        // The data set goes before any closing statement is sent on the connection, and the
        // pointers to its fields go with it.
        m_DataSet.reset();
        m_lstFields.clear();
        if (m_Connection.Disposing()) {
            // A connection given up keeps nothing the run set.
        } else if (m_Connection.IsBusySqlThread()) {
            // A cancel from elsewhere told the runner while the statement is
            // still on the worker: the connection stays reserved, and what
            // the run set on it is ended, once the statement has left.
            auto end = std::make_shared<TRunEnd>(std::move(m_End));
            // The job captures the connection and the shared record but not the runner, which is
            // destroyed before the job runs.
            m_Connection.AfterCancelledJob([&Connection = m_Connection, end] { EndRunStatements(Connection, *end, false); });
            // The worker still occupies the connection, so the state remembered in Begin is
            // reported.
            m_Execution.InTransaction = m_bUserTransaction;
        } else {
            if (EndRunStatements(m_Connection, m_End, sMessage.isEmpty()))
                m_Execution.RolledBack = true;
            m_Execution.InTransaction = m_Connection.InTransaction();
        }
    } catch (const std::exception &e) {
        LogIgnored(m_Connection, QStringLiteral("Finish"), e);
    }
    // Gives the connection back where nothing above did, as when it is being disposed of. In the
    // busy case the reservation has moved into the waiting job and stays held there.
    m_End.Reservation.Release();
    // The order matters: the callback goes before the runner it points to, and SetDone follows the
    // last write to the outcome because the waiting thread may read it at once. Release comes last
    // since it destroys this object.
    m_Execution.SetCancelProc(nullptr);
    const std::shared_ptr<TVelqMcpSqlExecution> execution = m_ExecutionRef;
    execution->SetDone();
    Release();
}

void TVelqMcpSqlRunner::Release()
{
    std::vector<std::unique_ptr<TVelqMcpSqlRunner>> &runners = LiveRunners();
    const auto found = std::find_if(runners.begin(), runners.end(), [this](const auto &r) { return r.get() == this; });
    if (found == runners.end())
        return;
    // Ownership moves to a local first, so the list entry is already erased when the destructor
    // runs at the end of this function. After that no member may be used.
    const std::unique_ptr<TVelqMcpSqlRunner> self = std::move(*found);
    runners.erase(found);
}
