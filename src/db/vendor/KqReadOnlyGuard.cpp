/*
 * Keeps SQL from writing in two ways: a text search for calls whose effect a read-only transaction
 * does not hold back, and a guard that makes the connection read-only for a while. In the search,
 * FindGuardedCall reads the statement once for each possible set of quoting rules, and every
 * reading looks up the names that stand before an opening bracket in the vendor's list. In the
 * guard, Begin picks a mode from the vendor and the transaction state, and End undoes that mode.
 * End also runs from the destructor, before a new Begin and before a move assignment.
 */
#include "db/vendor/KqReadOnlyGuard.h"

#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SavePointName.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "db/vendor/DBVendorOp_Redshift.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "sql/SqlScanner.h"

#include <utility>

namespace {

const QString kCannotNest = QStringLiteral("このデータベースでは、利用者のトランザクションの中で実行する SQL "
                                           "を読み取りだけに限ることができないため、実行できません。\r\n"
                                           "利用者が Kq:SQL Dv-4 でトランザクションを終えてから実行してください。");

// A listed function: its name in lower case, or the start of the names of a
// family of functions.
struct TListedFunction
{
    const char *szName;
    bool bPrefix;
    // Tested as a bit against the caller's mask of kinds, so one list serves searches for
    // different kinds.
    TKqGuardedCallKind Kind;
};

// PostgreSQL: server signals and administration, backups and recovery,
// replication slots and origins, statistics resets, index maintenance,
// large-object export and unlink, notifications, advisory locks, the adminpack
// and dblink extensions, and the functions that run a query text.
constexpr TListedFunction kPostgreSQLFunctions[] = {
    { "pg_cancel_backend", false, gckOutlives },
    { "pg_terminate_backend", false, gckOutlives },
    { "pg_reload_conf", false, gckOutlives },
    { "pg_rotate_logfile", false, gckOutlives },
    { "pg_log_backend_memory_contexts", false, gckOutlives },
    { "pg_switch_wal", false, gckOutlives },
    { "pg_switch_xlog", false, gckOutlives },
    { "pg_create_restore_point", false, gckOutlives },
    { "pg_start_backup", false, gckOutlives },
    { "pg_stop_backup", false, gckOutlives },
    { "pg_backup_start", false, gckOutlives },
    { "pg_backup_stop", false, gckOutlives },
    { "pg_promote", false, gckOutlives },
    { "pg_wal_replay_pause", false, gckOutlives },
    { "pg_wal_replay_resume", false, gckOutlives },
    { "pg_xlog_replay_pause", false, gckOutlives },
    { "pg_xlog_replay_resume", false, gckOutlives },
    { "pg_create_physical_replication_slot", false, gckOutlives },
    { "pg_create_logical_replication_slot", false, gckOutlives },
    { "pg_drop_replication_slot", false, gckOutlives },
    { "pg_copy_physical_replication_slot", false, gckOutlives },
    { "pg_copy_logical_replication_slot", false, gckOutlives },
    { "pg_replication_slot_advance", false, gckOutlives },
    { "pg_logical_slot_get_changes", false, gckOutlives },
    { "pg_logical_slot_get_binary_changes", false, gckOutlives },
    { "pg_logical_emit_message", false, gckOutlives },
    { "pg_replication_origin_", true, gckOutlives },
    { "pg_stat_reset", true, gckOutlives },
    { "pg_stat_statements_reset", false, gckOutlives },
    { "brin_summarize_new_values", false, gckOutlives },
    { "brin_summarize_range", false, gckOutlives },
    { "brin_desummarize_range", false, gckOutlives },
    { "gin_clean_pending_list", false, gckOutlives },
    { "lo_export", false, gckOutlives },
    { "lo_unlink", false, gckOutlives },
    { "pg_notify", false, gckOutlives },
    { "pg_file_write", false, gckOutlives },
    { "pg_file_sync", false, gckOutlives },
    { "pg_file_rename", false, gckOutlives },
    { "pg_file_unlink", false, gckOutlives },
    { "dblink", true, gckOutlives },
    { "pg_advisory_", true, gckAdvisoryLock },
    { "pg_try_advisory_", true, gckAdvisoryLock },
    { "query_to_xml", true, gckRunsText },
    { "ts_stat", false, gckRunsText },
};

// MySQL and MariaDB: the user-level locks stay with the session.
constexpr TListedFunction kMySqlFunctions[] = {
    { "get_lock", false, gckOutlives },
    { "release_lock", false, gckOutlives },
    { "release_all_locks", false, gckOutlives },
};

// Firebird: sequences move inside read-only transactions.
constexpr TListedFunction kFirebirdFunctions[] = {
    { "gen_id", false, gckSequence },
};

// Returns the first entry that matches, or null. A prefix entry takes the whole family: "dblink"
// matches "dblink_exec", while "pg_advisory_" does not match "pg_try_advisory_lock", which is why
// that family has its own entry.
template<std::size_t N> const TListedFunction *FindListed(const TListedFunction (&List)[N], const QString &sLower)
{
    for (const TListedFunction &f : List) {
        const QLatin1String name(f.szName);
        if (f.bPrefix ? sLower.startsWith(name) : sLower == name)
            return &f;
    }
    return nullptr;
}

const TListedFunction *ListedFunction(TKqReadOnlyFamily Family, const QString &sName)
{
    // The lists hold lower-case names, so the name is folded first; a quoted name is folded as
    // well and matches whatever its case.
    const QString sLower = AsciiLowerCase(sName);
    switch (Family) {
    case rofPostgreSQL:
        return FindListed(kPostgreSQLFunctions, sLower);
    case rofMySQL:
        return FindListed(kMySqlFunctions, sLower);
    case rofFirebird:
        return FindListed(kFirebirdFunctions, sLower);
    case rofOther:
        break;
    }
    return nullptr;
}

// One reading of the quoting rules where the product leaves them to a server
// setting.
struct TReading
{
    // A backslash escapes the next character inside '...' (MySQL by default,
    // PostgreSQL with standard_conforming_strings off; E'...' always).
    bool bBackSlash = false;
    // "..." is a string (MySQL without ANSI_QUOTES), else a quoted name.
    bool bDoubleQuoteString = false;
};

enum TTokenKind
{
    tkName, // a word, unquoted
    tkQuotedName,
    tkString,
    tkOther, // one character: an operator, a bracket, a point
};

// One token as Next hands it out. A string leaves sText empty, because nothing inside a string is
// ever compared.
struct TToken
{
    TTokenKind Kind = tkOther;
    QString sText; // a name's text (unquoted), or the character
};

// Walks the tokens of a statement as one reading of the product sees them,
// skipping blanks and comments.
class TTokenizer
{
public:
    TTokenizer(const QString &sSql, TKqReadOnlyFamily Family, bool bBrackets, TReading Reading)
        : m_s(sSql)
        , m_Family(Family)
        , m_bBrackets(bBrackets)
        , m_Reading(Reading)
    {
    }

    bool Next(TToken &Token);

private:
    // Past the end this gives a null character, whose code 0 counts as a blank in the tests below,
    // so callers may look ahead without checking the length.
    QChar At(qsizetype i) const { return i < m_s.size() ? m_s[i] : QChar(); }
    // Everything from 0x80 up belongs to a word, so both halves of a surrogate pair stay in one
    // name.
    static bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80; }
    void SkipBlanksAndComments();
    // From the opening character at m_i: the position after the closing one
    // (a doubled closing character is part of the text).
    qsizetype SkipQuoted(QChar Close, bool bBackSlash) const;
    QString Unquoted(qsizetype nFrom, qsizetype nTo, QChar Close) const;

    // Held by reference: the statement must outlive the tokenizer, and a temporary must not be
    // passed.
    const QString &m_s;
    const TKqReadOnlyFamily m_Family;
    const bool m_bBrackets;
    const TReading m_Reading;
    // Index of the next unread character. Each successful Next moves it forward, which is what
    // ends the caller's loop.
    qsizetype m_i = 0;
};

void TTokenizer::SkipBlanksAndComments()
{
    const bool bMySql = m_Family == rofMySQL;
    while (m_i < m_s.size()) {
        const QChar c = m_s[m_i];
        const QChar next = At(m_i + 1);
        if (c.unicode() <= 32) {
            ++m_i;
        } else if (c == u'/' && next == u'*') {
            const QChar third = At(m_i + 2);
            if (bMySql && (third == u'!' || ((third == u'M' || third == u'm') && At(m_i + 3) == u'!'))) {
                // The server runs what this comment holds.
                m_i += third == u'!' ? 3 : 4;
                continue;
            }
            const qsizetype nClose = m_s.indexOf(QLatin1String("*/"), m_i + 2);
            m_i = nClose < 0 ? m_s.size() : nClose + 2;
        } else if ((c == u'-' && next == u'-' && (!bMySql || At(m_i + 2).unicode() <= 32)) || (c == u'#' && bMySql)) {
            // MySQL takes "--" as a comment only before a blank, a control character or the end of
            // the text; elsewhere it is two minus signs. The line break is left for the next pass,
            // which skips it as a blank.
            while (m_i < m_s.size() && m_s[m_i] != u'\r' && m_s[m_i] != u'\n')
                ++m_i;
        } else {
            return;
        }
    }
}

qsizetype TTokenizer::SkipQuoted(QChar Close, bool bBackSlash) const
{
    // With 'it''s' the scan meets the quote at index 3, sees another at 4, jumps to 5, and returns
    // 7 after the last quote. An escape at the very end can push i past the size, but the method
    // then returns the size, as it does for any unclosed text.
    qsizetype i = m_i + 1;
    while (i < m_s.size()) {
        const QChar c = m_s[i];
        if (bBackSlash && c == u'\\') {
            i += 2;
        } else if (c == Close) {
            if (At(i + 1) != Close)
                return i + 1;
            i += 2;
        } else {
            ++i;
        }
    }
    return m_s.size();
}

QString TTokenizer::Unquoted(qsizetype nFrom, qsizetype nTo, QChar Close) const
{
    // Up to the closing character, when there is one.
    const qsizetype nEnd = nTo > nFrom + 1 && m_s[nTo - 1] == Close ? nTo - 1 : nTo;
    // For "a""b" in double quotes, nFrom is 0 and nTo is 6, so the four characters between the
    // outer quotes are taken and the doubled one is reduced: a"b. The length test above keeps a
    // lone opening quote at the end of the text from being taken for its own closing one.
    return m_s.mid(nFrom + 1, nEnd - nFrom - 1).replace(QString(2, Close), QString(Close));
}

// Reads one token and leaves m_i after it; false at the end of the text. The order of the branches
// matters: '$' is also a word character, so the dollar quote has to be tried before the word.
bool TTokenizer::Next(TToken &Token)
{
    SkipBlanksAndComments();
    if (m_i >= m_s.size())
        return false;
    const qsizetype nStart = m_i;
    const QChar c = m_s[m_i];
    if (c == u'\'') {
        // E'...' reads backslashes on PostgreSQL whatever the setting.
        const bool bEscapeString = m_Family == rofPostgreSQL && nStart > 0
            && (m_s[nStart - 1] == u'E' || m_s[nStart - 1] == u'e') && (nStart < 2 || !IsWordChar(m_s[nStart - 2]));
        // The E was already handed out as a word of its own, so it is found by looking back. The
        // character before it must not belong to a word: in date'...' the e ends a longer name and
        // does not switch escapes on.
        m_i = SkipQuoted(c, m_Reading.bBackSlash || bEscapeString);
        Token = { tkString, QString() };
    } else if (c == u'"') {
        const bool bString = m_Family == rofMySQL && m_Reading.bDoubleQuoteString;
        // Backslashes count only when the quotes hold a string; in a quoted name they are plain
        // characters.
        m_i = SkipQuoted(c, bString && m_Reading.bBackSlash);
        Token = bString ? TToken { tkString, QString() } : TToken { tkQuotedName, Unquoted(nStart, m_i, c) };
    } else if (c == u'`' || (c == u'[' && m_bBrackets)) {
        const QChar close = c == u'[' ? QChar(u']') : c;
        m_i = SkipQuoted(close, false);
        Token = { tkQuotedName, Unquoted(nStart, m_i, close) };
    } else if (c == u'$' && m_Family == rofPostgreSQL
        && StartsDollarQuote(m_s, int(nStart) + 1, TSqlQuoteRules(false, true))) {
        // The scanner functions count positions from 1 and m_i from 0, hence the 1 added going in
        // and taken off coming back.
        m_i = SkipQuotedString(m_s, int(nStart) + 1, TSqlQuoteRules(false, true)) - 1;
        Token = { tkString, QString() };
    } else if (IsWordChar(c)) {
        while (m_i < m_s.size() && IsWordChar(m_s[m_i]))
            ++m_i;
        Token = { tkName, m_s.mid(nStart, m_i - nStart) };
    } else {
        ++m_i;
        Token = { tkOther, QString(c) };
    }
    return true;
}

// Reads the statement once under one set of quoting rules and returns the first call whose kind is
// in nKinds, or an empty result. In "pg_catalog . pg_notify (" the point keeps the name open,
// pg_notify replaces pg_catalog, and the bracket triggers the lookup, so the schema, blanks and
// comments make no difference.
TKqGuardedCall FindInReading(const TKqReadOnlyDialect &Dialect, const QString &sSql, int nKinds, TReading Reading)
{
    TTokenizer tokens(sSql, Dialect.Family, Dialect.bBrackets, Reading);
    // The name being read (its last part once points joined it to others),
    // and whether a point waits for the next part.
    QString sName;
    bool bAfterPoint = false;
    // The previous token as an unquoted word in upper case, else empty.
    QString sPreviousWord;
    TToken token;
    while (tokens.Next(token)) {
        // Stays empty for quoted names, strings and single characters, so the word pairs below
        // match only two unquoted words in a row.
        const QString sWord = token.Kind == tkName ? AsciiUpperCase(token.sText) : QString();
        if ((nKinds & gckOutlives) && Dialect.Family == rofMySQL && sPreviousWord == QLatin1String("INTO")
            && (sWord == QLatin1String("OUTFILE") || sWord == QLatin1String("DUMPFILE")))
            return { QStringLiteral("INTO ") + sWord, gckOutlives };
        if ((nKinds & gckSequence) && Dialect.Family == rofFirebird && sPreviousWord == QLatin1String("NEXT")
            && sWord == QLatin1String("VALUE"))
            return { QStringLiteral("NEXT VALUE FOR"), gckSequence };
        sPreviousWord = sWord;
        if (token.Kind == tkName || token.Kind == tkQuotedName) {
            sName = token.sText;
            bAfterPoint = false;
        } else if (token.Kind == tkOther && token.sText == QLatin1String(".") && !sName.isEmpty() && !bAfterPoint) {
            // While this is set the name is incomplete, and a bracket or a second point falls to
            // the last branch, which drops it.
            bAfterPoint = true;
        } else if (token.Kind == tkOther && token.sText == QLatin1String("(") && !sName.isEmpty() && !bAfterPoint) {
            // A listed function of a kind that was not asked for is passed over, and the reading
            // goes on.
            if (const TListedFunction *f = ListedFunction(Dialect.Family, sName); f && (nKinds & f->Kind))
                return { sName, f->Kind };
            sName.clear();
        } else {
            // Any other token separates a name from a later bracket: in "a + (" the bracket finds
            // no name to look up.
            sName.clear();
            bAfterPoint = false;
        }
    }
    return {};
}

void LogIgnored(TKqExConnection &Connection, const QString &sWhat, const std::exception &e)
{
    Connection.Logger().WriteError(Connection.DatabaseName() + QLatin1String(" : Read-only guard : ") + sWhat
        + QLatin1String(" : ") + ExceptionMessage(e));
}

} // namespace

TKqReadOnlyDialect TKqReadOnlyDialect::Of(TKqExConnection &Connection)
{
    TKqReadOnlyDialect d;
    // May be null; dynamic_cast then gives null too, so the last test needs no check of its own.
    const TDBVendorOp *op = Connection.VendorOp();
    if (op && (op->VendorFamily() == dvfPostgreSQL || op->VendorFamily() == dvfPostgreSQL72))
        d.Family = rofPostgreSQL;
    else if (op && op->VendorFamily() == dvfMySQL)
        d.Family = rofMySQL;
    else if (dynamic_cast<const TDBVendorOp_IB_FB *>(op))
        d.Family = rofFirebird;
    // Where the connection does not quote with brackets, '[' is an ordinary character, as in an
    // array subscript.
    d.bBrackets = Connection.QuoteCharStart() == QLatin1String("[");
    return d;
}

QString TKqGuardedCall::Refusal() const
{
    switch (Kind) {
    case gckRunsText:
        return QStringLiteral(
            "文字列で渡した SQL を実行する関数 \"%1\" は、読み取りだけに限ることを確認できないため実行できません。")
            .arg(sName);
    case gckSequence:
        return QStringLiteral("読み取り専用のトランザクションでもシーケンスを進める \"%1\" が含まれています。")
            .arg(sName);
    // Both kinds leave something behind after the rollback and share the message below.
    case gckOutlives:
    case gckAdvisoryLock:
        break;
    }
    return QStringLiteral("読み取り専用のトランザクションを終えても効果が残る \"%1\" が含まれています。").arg(sName);
}

// Searches the statement for a call of one of the kinds in nKinds, without asking the server for
// its quoting settings. A hit in any reading counts, so the result may name a call that the server
// would see as part of a string.
TKqGuardedCall FindGuardedCall(const TKqReadOnlyDialect &Dialect, const QString &sSql, int nKinds)
{
    if (Dialect.Family == rofOther)
        return {};
    std::vector<TReading> readings;
    // In "SELECT 'a\', pg_notify('x', 'y')" the reading without escapes ends the string after the
    // backslash and finds pg_notify; the one with escapes carries the string on over the name.
    // Neither reading alone would do. MySQL has two independent settings and so needs all four
    // pairs.
    if (Dialect.Family == rofMySQL)
        readings = { { true, true }, { true, false }, { false, true }, { false, false } };
    else if (Dialect.Family == rofPostgreSQL)
        readings = { { false, false }, { true, false } };
    else
        readings = { {} };
    for (const TReading &reading : readings)
        if (TKqGuardedCall call = FindInReading(Dialect, sSql, nKinds, reading); call.IsFound())
            return call;
    return {};
}

// ---- Guard

TKqReadOnlyGuard::~TKqReadOnlyGuard()
{
    End();
}

// The source is left without a connection and with mode rgmNone, so its destructor does not end
// the guard that has moved here.
TKqReadOnlyGuard::TKqReadOnlyGuard(TKqReadOnlyGuard &&Other) noexcept
    : m_pConnection(std::exchange(Other.m_pConnection, nullptr))
    , m_Mode(std::exchange(Other.m_Mode, rgmNone))
    , m_sSavePoint(std::move(Other.m_sSavePoint))
    , m_bOwnSavePoint(Other.m_bOwnSavePoint)
    , m_bConnectionTransaction(Other.m_bConnectionTransaction)
    , m_bQueryOnlyBefore(Other.m_bQueryOnlyBefore)
{
}

TKqReadOnlyGuard &TKqReadOnlyGuard::operator=(TKqReadOnlyGuard &&Other) noexcept
{
    // End comes first because the fields overwritten below are all that is known of the mode this
    // guard still has open. On self-assignment it would end the very guard being kept.
    if (this != &Other) {
        End();
        m_pConnection = std::exchange(Other.m_pConnection, nullptr);
        m_Mode = std::exchange(Other.m_Mode, rgmNone);
        m_sSavePoint = std::move(Other.m_sSavePoint);
        m_bOwnSavePoint = Other.m_bOwnSavePoint;
        m_bConnectionTransaction = Other.m_bConnectionTransaction;
        m_bQueryOnlyBefore = Other.m_bQueryOnlyBefore;
    }
    return *this;
}

// Makes the connection read-only until End. A savepoint name passed in must already be set on the
// server, since none is created for it; End rolls back to it and releases it just like one made
// here. Throws when a statement fails or when the running transaction cannot be narrowed.
void TKqReadOnlyGuard::Begin(TKqExConnection &Connection, const QString &sSavePoint)
{
    End();
    TDBVendorOp *op = Connection.VendorOp();
    if (!op)
        return;
    // Asked after End, which may just have closed a transaction of this guard.
    const bool bInTransaction = Connection.InTransaction();
    const bool bPostgreSQL = op->VendorFamily() == dvfPostgreSQL && !dynamic_cast<TDBVendorOp_Redshift *>(op);
    const bool bMySql = op->VendorFamily() == dvfMySQL;
    const bool bFirebird = dynamic_cast<TDBVendorOp_IB_FB *>(op) != nullptr;
    if (dynamic_cast<TDBVendorOp_SQLite *>(op)) {
        m_bQueryOnlyBefore = Connection.Query1(QStringLiteral("PRAGMA query_only")) == QLatin1String("1");
        Connection.ExecuteSQL(QStringLiteral("PRAGMA query_only = ON"));
        m_Mode = rgmQueryOnly;
    } else if (bPostgreSQL && bInTransaction) {
        // A subtransaction cannot switch itself back to writing, and ending
        // it gives the user's transaction its own mode back.
        m_sSavePoint = sSavePoint;
        m_bOwnSavePoint = sSavePoint.isEmpty();
        if (m_bOwnSavePoint) {
            m_sSavePoint = NewSavePointName();
            Connection.ExecuteSQL(QStringLiteral("SAVEPOINT ") + m_sSavePoint);
        }
        // Set before the next statement: if that one throws, the savepoint exists and End can
        // still roll it back. The other branches set the mode only after their statement has
        // succeeded, as a failure there leaves nothing to undo.
        m_pConnection = &Connection;
        m_Mode = rgmSavePoint;
        Connection.ExecuteSQL(QStringLiteral("SET TRANSACTION READ ONLY"));
    } else if ((bPostgreSQL || bMySql) && !bInTransaction) {
        Connection.ExecuteSQL(QStringLiteral("START TRANSACTION READ ONLY"));
        m_Mode = rgmTransaction;
    } else if (bFirebird && !bInTransaction) {
        try {
            Connection.BeginReadOnlyTrans();
        } catch (const std::exception &e) {
            throw EVelqError(
                QStringLiteral("接続 \"%1\" では SQL を読み取りだけに限ることができないため、実行できません。\r\n%2")
                    .arg(Connection.DatabaseName(), ExceptionMessage(e)));
        }
        m_Mode = rgmTransaction;
        // Tells End to close the transaction through the connection that began it, not with a
        // ROLLBACK statement.
        m_bConnectionTransaction = true;
    } else if ((bMySql || bFirebird) && bInTransaction && !Connection.IsReadOnly()) {
        // These servers cannot narrow a transaction once it runs; on a
        // read-only connection the user's transaction began read-only.
        throw EVelqError(kCannotNest);
    }
    // Also reached with the mode still rgmNone, for instance on a read-only MySQL connection
    // inside a transaction; End then has nothing to do.
    m_pConnection = &Connection;
}

void TKqReadOnlyGuard::End()
{
    // Both fields are cleared before any work, so a second End, such as the destructor's after an
    // explicit call, returns at once.
    TKqExConnection *pConnection = std::exchange(m_pConnection, nullptr);
    const TMode mode = std::exchange(m_Mode, rgmNone);
    if (!pConnection || mode == rgmNone)
        return;
    TKqExConnection &connection = *pConnection;
    // Whoever cancelled meant the statement, not what ends the guard.
    connection.ClearCancelRequest();
    try {
        switch (mode) {
        case rgmSavePoint:
            // Always rolled back: what a function changed in the session goes
            // with it.
            connection.ExecuteSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_sSavePoint);
            // Rolling back to a savepoint keeps it defined, so it is released as well. The order
            // is fixed: after a failed statement PostgreSQL refuses other commands until the
            // rollback has been done.
            connection.ExecuteSQL(QStringLiteral("RELEASE SAVEPOINT ") + m_sSavePoint);
            break;
        case rgmTransaction:
            // The transaction may already be over, and then there is nothing to roll back.
            if (!connection.InTransaction())
                break;
            if (m_bConnectionTransaction)
                connection.RollbackTrans();
            else
                connection.ExecuteSQL(QStringLiteral("ROLLBACK"));
            break;
        case rgmQueryOnly:
            if (!m_bQueryOnlyBefore)
                connection.ExecuteSQL(QStringLiteral("PRAGMA query_only = OFF"));
            break;
        case rgmNone:
            break;
        }
    } catch (const std::exception &e) {
        // The destructor and the noexcept move assignment call End, and an exception leaving
        // either would terminate the program, so the failure is only logged.
        LogIgnored(connection, QStringLiteral("End"), e);
    }
}
