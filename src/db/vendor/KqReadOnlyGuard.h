#pragma once

#include <QString>

class TKqExConnection;

// What the read-only guard needs to know of a connection's product.
enum TKqReadOnlyFamily
{
    rofOther,
    rofPostgreSQL, // PostgreSQL and the products derived from it
    rofMySQL, // MySQL and MariaDB
    rofFirebird, // InterBase and Firebird
};

struct TKqReadOnlyDialect
{
    TKqReadOnlyFamily Family = rofOther;
    bool bBrackets = false; // [..] quotes names

    static TKqReadOnlyDialect Of(TKqExConnection &Connection);
};

// What a listed call does that a read-only transaction cannot hold back.
enum TKqGuardedCallKind
{
    gckOutlives = 1, // its effect stays after the transaction (signals, slots, files, remote statements)
    gckAdvisoryLock = 2, // takes or releases a PostgreSQL advisory lock
    gckRunsText = 4, // runs a statement given as text, which no name test sees
    gckSequence = 8, // moves a sequence, which the server allows while reading
};

struct TKqGuardedCall
{
    QString sName; // as the statement writes it (the function's own name, or the keywords)
    TKqGuardedCallKind Kind = gckOutlives;

    bool IsFound() const { return !sName.isEmpty(); }
    // Why the statement may not run, naming the call.
    QString Refusal() const;
};

// The first call of the kinds in nKinds that the statement makes: a listed
// function called by name (in any case, quoted or not, schema-qualified, with
// blanks or comments before its parenthesis), or a listed keyword pair. Names
// inside string literals and comments are no calls. Where the product reads
// quotes or backslashes by a server setting, every reading is tried, so a
// call hidden under one of them is still found. Pure; any thread.
TKqGuardedCall FindGuardedCall(const TKqReadOnlyDialect &Dialect, const QString &sSql,
    int nKinds = gckOutlives | gckAdvisoryLock | gckRunsText | gckSequence);

// Holds the statements run between Begin and End to reading on the server,
// where the product can: a read-only transaction rolled back after, inside
// the user's transaction a read-only savepoint rolled back after, SQLite's
// query_only switch put back after. What a statement changed in the session
// (a setting switched back to writing, say) goes with the rollback, so the
// connection stays as the user opened it. Functions whose effect outlives
// the transaction are refused by name beforehand (FindGuardedCall).
//
// Begin and End run inside the caller's hold on the connection (its busy
// reservation); the guard moves with what ends a run, and one still begun
// when it is destroyed is ended then.
class TKqReadOnlyGuard
{
public:
    TKqReadOnlyGuard() = default;
    ~TKqReadOnlyGuard();
    TKqReadOnlyGuard(TKqReadOnlyGuard &&Other) noexcept;
    TKqReadOnlyGuard &operator=(TKqReadOnlyGuard &&Other) noexcept;
    TKqReadOnlyGuard(const TKqReadOnlyGuard &) = delete;
    TKqReadOnlyGuard &operator=(const TKqReadOnlyGuard &) = delete;

    // sSavePoint: a savepoint the caller has just set in the user's
    // transaction for the statements, or empty; on PostgreSQL inside a
    // transaction the guard sets its own where none is given. Raises where
    // the server cannot narrow what runs; End still ends what it had set.
    void Begin(TKqExConnection &Connection, const QString &sSavePoint = QString());
    // Ends what Begin set; failures are logged. Nothing when not begun.
    void End();
    // The guard rolls back (and releases) the caller's savepoint at its end.
    bool EndsSavePoint() const { return m_Mode == rgmSavePoint && !m_bOwnSavePoint; }

private:
    enum TMode
    {
        rgmNone,
        rgmTransaction, // a read-only transaction, rolled back after
        rgmSavePoint, // a savepoint made read-only, rolled back after
        rgmQueryOnly, // SQLite's query_only switch, put back after
    };

    TKqExConnection *m_pConnection = nullptr;
    TMode m_Mode = rgmNone;
    QString m_sSavePoint;
    bool m_bOwnSavePoint = false;
    // The transaction ends by the connection's own rollback, not a statement.
    bool m_bConnectionTransaction = false;
    // query_only was on before and stays on.
    bool m_bQueryOnlyBefore = false;
};
