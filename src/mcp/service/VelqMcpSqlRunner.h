#pragma once

#include "VelqMcpSqlExecution.h"
#include "db/connection/KqBusyReservation.h"
#include "db/vendor/KqReadOnlyGuard.h"

#include <QTimer>
#include <QString>

#include <memory>

class TDataSet;
class TField;
class TKqExConnection;
class TSqlData;

// What the read-only test needs to know of a connection's database.
struct TVelqMcpSqlDialect
{
    TKqReadOnlyDialect ReadOnly; // the product family and the functions refused by name
    bool bBackSlashEscape = false; // backslashes escape inside literals
    bool bMySql = false; // "#" comments, no "#" inside names
    bool bBrackets = false; // [..] quotes names
    bool bTSql = false; // SQL Server or Sybase: the T-SQL words too
    bool bMongoDB = false; // no word test at all
    bool bSQLite = false; // load_extension loads code into the program

    static TVelqMcpSqlDialect Of(TKqExConnection &Connection);
};

// Whether the statement returns rows: the splitter's query type, or TABLE
// on the products that have that statement.
bool IsMcpQuery(const TVelqMcpSqlDialect &Dialect, const TSqlData &Statement);

// Whether a statement only reads: a query whose first word is one of the
// reading words, with no updating word, no comment or quoting form whose
// meaning differs between databases, and no call of a function whose effect
// outlives a read-only transaction. sReason says why not.
bool IsReadOnlyStatement(const TVelqMcpSqlDialect &Dialect, const TSqlData &Statement, QString &sReason);

// Steps over blanks and comments from the 1-based position nPos; returns the
// new position and, in sForm, the name of a comment form that cannot be
// trusted (executable, unclosed, nested, "--" without a blank), else empty.
int ScanSqlComments(const QString &sSql, int nPos, bool bMySql, QString &sForm);

// Runs one statement of an MCP request on a connection, on the main thread:
// checks the permission and the statement, opens the automatic transaction,
// a savepoint or a read-only guard, hands the statement to the connection's
// worker inside the connection's reservation, fetches the rows in short
// slices and ends the run. A runner lives from Start to the end of its run.
class TVelqMcpSqlRunner
{
public:
    // Raises every refusal; otherwise returns as soon as the statement is on
    // its way. The run keeps the connection alive until it ends, so the
    // connection's owner may close or free it meanwhile.
    static void Start(std::shared_ptr<TKqExConnection> Connection, TVelqMcpSqlExecution &Execution);

    // "Velq_SP_", the local clock's seconds since 1970 (read as if UTC) and two
    // secure random numbers, in upper-case hexadecimal.
    static QString NewSavePointName();
    // Runners whose run has not ended yet.
    static int ActiveCount();

    ~TVelqMcpSqlRunner();
    TVelqMcpSqlRunner(const TVelqMcpSqlRunner &) = delete;
    TVelqMcpSqlRunner &operator=(const TVelqMcpSqlRunner &) = delete;

private:
    class TCompletion;
    // What the run holds and set on the connection, ended once its
    // statement has left the worker.
    struct TRunEnd
    {
        TKqBusyReservation Reservation;
        QString sSavePointName;
        TKqReadOnlyGuard ReadOnlyGuard;
        // The extension-loading SQL function is off for the run.
        bool bExtensionFunctionOff = false;
        // PostgreSQL: the session advisory locks the run took are released
        // after it (the user held none before).
        bool bReleaseAdvisoryLocks = false;
    };

    TVelqMcpSqlRunner(std::shared_ptr<TKqExConnection> Connection, TVelqMcpSqlExecution &Execution);

    void Begin(const QString &sSql, bool bUseGuard);
    // On PostgreSQL: notes whether the user holds advisory locks, so that
    // those the run takes can be released after it; while the user holds
    // some, a statement calling an advisory-lock function is refused.
    void CheckAdvisoryLocks(const QString &sSql);
    void SqlTerminate(std::int32_t nRowsAffected, const QString &sError, std::unique_ptr<TDataSet> DataSet,
        quint32 nMilliSecond);
    void QueueFetch();
    void FetchMcpRowsSlice();
    void StoreRow();
    void Cancel();
    void Finish(const QString &sMessage);
    // Ends the savepoint, the read-only guard and what else the run switched,
    // then gives the reservation back; failures are logged. True when a
    // failed run's savepoint was rolled back.
    static bool EndRunStatements(TKqExConnection &Connection, TRunEnd &End, bool bSuccess);
    bool IsCancelled() const;
    // Takes the runner out of the live list, which frees it: the last step of
    // every path that ends the run.
    void Release();

    // Declared first: what the run holds of the connection goes before it.
    const std::shared_ptr<TKqExConnection> m_ConnectionRef;
    TKqExConnection &m_Connection;
    TVelqMcpSqlExecution &m_Execution;
    std::shared_ptr<TVelqMcpSqlExecution> m_ExecutionRef;
    TRunEnd m_End;
    // The user's transaction was open when the run began.
    bool m_bUserTransaction = false;
    quint64 m_nStartTick = 0;
    std::unique_ptr<TDataSet> m_DataSet;
    std::vector<TField *> m_lstFields;
    qint32 m_nRowCount = 0;
    qint32 m_nMaxCachedRows = 0;
    bool m_bCancelRequested = false;
    // Starts the next fetch slice; dies with the runner.
    std::unique_ptr<QTimer> m_FetchTimer;
};
