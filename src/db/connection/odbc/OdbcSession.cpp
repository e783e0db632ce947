/*
 * Holds one ODBC connection from login to logout. Connect logs in and keeps the completed
 * connection string and the DBMS name; that name then decides the quoting rules and the read-only
 * command. An allocated m_hDbc and m_bConnected are separate states, since the handle exists
 * before the login has succeeded. A transaction is a stretch with autocommit off, begun by
 * BeginTrans and ended by EndTrans or, as a rollback, by Disconnect.
 */
#include "db/connection/odbc/OdbcSession.h"

#include <QList>

TOdbcSession::~TOdbcSession()
{
    Disconnect();
}

void TOdbcSession::Connect(const QString &sConnectionString, bool bReadOnly, int nLoginTimeoutSeconds)
{
    Disconnect();
    SQLHENV env = OdbcEnvironment();
    m_hDbc = TOdbcHandle::Allocate(SQL_HANDLE_DBC, SQL_HANDLE_ENV, env);
    SQLHDBC dbc = m_hDbc.Get();
    // The login timeout only works when set before connecting. The results of both settings are
    // ignored, so a driver that does not know them can still connect.
    SQLSetConnectAttrW(
        dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(nLoginTimeoutSeconds)), 0);
    if (bReadOnly)
        SQLSetConnectAttrW(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);

    QList<SQLWCHAR> completed(2048);
    SQLSMALLINT nCompleted = 0;
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, OdbcTextArg(sConnectionString), SQL_NTS, completed.data(),
        SQLSMALLINT(completed.size()), &nCompleted, SQL_DRIVER_NOPROMPT);
    try {
        OdbcCheck(rc, SQL_HANDLE_DBC, dbc, "SQLDriverConnect");
    } catch (...) {
        // Freed only now, because OdbcCheck needs the handle for the driver's error.
        m_hDbc.Reset();
        throw;
    }
    m_bConnected = true;
    // nCompleted is the full length, even if the buffer was too small. At 2048 or more the text
    // was cut, so the given string is kept instead.
    m_sCompleted = nCompleted > 0 && nCompleted < completed.size() ? FromOdbcText(completed.data(), nCompleted)
                                                                   : sConnectionString;
    try {
        m_sDbmsName = GetInfoText(SQL_DBMS_NAME);
    } catch (const EOdbcError &) {
        // A driver that does not name its product gets the generic treatment.
        m_sDbmsName.clear();
    }
    if (bReadOnly) {
        try {
            // Some drivers only accept the mode once connected.
            SQLSetConnectAttrW(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
            EnforceReadOnly();
        } catch (...) {
            // A session that could not be made read-only is not left open for use.
            Disconnect();
            throw;
        }
    }
}

bool TOdbcSession::BackSlashEscape() const
{
    return m_sDbmsName.contains(QLatin1String("MySQL"), Qt::CaseInsensitive)
        || m_sDbmsName.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
}

bool TOdbcSession::DollarQuotes() const
{
    return m_sDbmsName.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive);
}

// Has the server itself refuse writes, in the product's own words. A product not named here gets
// no command and has the access mode alone.
void TOdbcSession::EnforceReadOnly()
{
    const QString &sDbms = m_sDbmsName;
    if (sDbms.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        ExecuteDirect(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    else if (sDbms.contains(QLatin1String("MySQL"), Qt::CaseInsensitive)
        || sDbms.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive))
        ExecuteDirect(QStringLiteral("SET SESSION TRANSACTION READ ONLY"));
    else if (sDbms.contains(QLatin1String("SQLite"), Qt::CaseInsensitive))
        ExecuteDirect(QStringLiteral("PRAGMA query_only = 1"));
}

void TOdbcSession::Disconnect()
{
    if (!m_hDbc)
        return;
    if (m_bConnected) {
        // ODBC refuses to disconnect while a transaction is open, so it is rolled back first.
        // Results are ignored, as the destructor comes through here and the handle must be freed
        // in any case.
        if (m_bInTransaction)
            SQLEndTran(SQL_HANDLE_DBC, m_hDbc.Get(), SQL_ROLLBACK);
        SQLDisconnect(m_hDbc.Get());
    }
    m_bConnected = false;
    m_bInTransaction = false;
    m_sCompleted.clear();
    m_sDbmsName.clear();
    m_hDbc.Reset();
}

QString TOdbcSession::GetInfoText(SQLUSMALLINT nInfoType) const
{
    QList<SQLWCHAR> buffer(256);
    SQLSMALLINT nBytes = 0;
    SQLRETURN rc = SQLGetInfoW(m_hDbc.Get(), nInfoType, buffer.data(), SQLSMALLINT(buffer.size() * 2), &nBytes);
    // Sizes are in bytes, two for each character, so the first try holds 512. A value of 600 bytes
    // does not fit; the buffer grows to 301 characters, one of them for the closing null, and the
    // driver is asked again.
    if (rc == SQL_SUCCESS_WITH_INFO && nBytes >= buffer.size() * 2) {
        buffer.resize(nBytes / 2 + 1);
        rc = SQLGetInfoW(m_hDbc.Get(), nInfoType, buffer.data(), SQLSMALLINT(buffer.size() * 2), &nBytes);
    }
    OdbcCheck(rc, SQL_HANDLE_DBC, m_hDbc.Get(), "SQLGetInfo");
    return FromOdbcText(buffer.data(), std::min<qsizetype>(nBytes / 2, buffer.size() - 1));
}

SQLUSMALLINT TOdbcSession::GetInfoSmallInt(SQLUSMALLINT nInfoType) const
{
    SQLUSMALLINT nValue = 0;
    OdbcCheck(SQLGetInfoW(m_hDbc.Get(), nInfoType, &nValue, sizeof nValue, nullptr), SQL_HANDLE_DBC, m_hDbc.Get(),
        "SQLGetInfo");
    return nValue;
}

SQLULEN TOdbcSession::AccessMode() const
{
    SQLULEN nMode = SQL_MODE_READ_WRITE;
    OdbcCheck(SQLGetConnectAttrW(m_hDbc.Get(), SQL_ATTR_ACCESS_MODE, &nMode, 0, nullptr), SQL_HANDLE_DBC, m_hDbc.Get(),
        "SQLGetConnectAttr");
    return nMode;
}

QString TOdbcSession::CurrentCatalog() const
{
    QList<SQLWCHAR> buffer(256);
    SQLINTEGER nBytes = 0;
    const SQLRETURN rc = SQLGetConnectAttrW(
        m_hDbc.Get(), SQL_ATTR_CURRENT_CATALOG, buffer.data(), SQLINTEGER(buffer.size() * 2), &nBytes);
    // A driver without catalogs gives an empty name, not an error.
    if (!SQL_SUCCEEDED(rc) || nBytes <= 0)
        return QString();
    return FromOdbcText(buffer.data(), std::min<qsizetype>(nBytes / 2, buffer.size() - 1));
}

void TOdbcSession::BeginTrans(TOdbcIsolation nIsolation)
{
    // Indexed by TOdbcIsolation, so the order must match its values.
    static const SQLULEN kLevels[]
        = { SQL_TXN_READ_UNCOMMITTED, SQL_TXN_READ_COMMITTED, SQL_TXN_REPEATABLE_READ, SQL_TXN_SERIALIZABLE };
    SQLHDBC dbc = m_hDbc.Get();
    // A driver without that level keeps its own; the transaction still starts.
    SQLSetConnectAttrW(dbc, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(kLevels[nIsolation]), 0);
    // With autocommit off, the next statement opens the transaction. The level is set before this
    // because ODBC does not let it change inside a transaction.
    OdbcCheck(SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
        SQL_HANDLE_DBC, dbc, "SQLSetConnectAttr");
    m_bInTransaction = true;
}

void TOdbcSession::EndTrans(SQLSMALLINT nCompletion)
{
    SQLHDBC dbc = m_hDbc.Get();
    OdbcCheck(SQLEndTran(SQL_HANDLE_DBC, dbc, nCompletion), SQL_HANDLE_DBC, dbc, "SQLEndTran");
    // A failed commit throws above, so the transaction still counts as open and can be rolled
    // back. The flag is cleared before autocommit returns, so a failure there does not leave an
    // ended transaction marked as open.
    m_bInTransaction = false;
    OdbcCheck(SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
        SQL_HANDLE_DBC, dbc, "SQLSetConnectAttr");
}

void TOdbcSession::ExecuteDirect(const QString &sSql)
{
    const TOdbcHandle stmt = TOdbcHandle::Allocate(SQL_HANDLE_STMT, SQL_HANDLE_DBC, m_hDbc.Get());
    OdbcCheck(SQLExecDirectW(stmt.Get(), OdbcTextArg(sSql), SQL_NTS), SQL_HANDLE_STMT, stmt.Get(), "SQLExecDirect");
}

QString TOdbcSession::SearchPattern(const QString &sName) const
{
    QString sEscape;
    try {
        sEscape = GetInfoText(SQL_SEARCH_PATTERN_ESCAPE);
    } catch (const EOdbcError &) {
        return sName;
    }
    QString sPattern;
    for (const QChar c : sName) {
        // With "\" as the escape, my_table becomes my\_table, and the escape itself is doubled.
        // Without one the name passes unchanged and its "_" matches any character, so callers must
        // still compare the names they get back.
        if (!sEscape.isEmpty() && (c == u'_' || c == u'%' || QString(c) == sEscape))
            sPattern += sEscape;
        sPattern += c;
    }
    return sPattern;
}

QString TOdbcSession::QuoteIdentifier(const QString &sName) const
{
    QString sQuote;
    try {
        // A driver that cannot quote reports a blank, which trimming makes empty, and the name is
        // returned as it is. With a double quote, a"b becomes "a""b".
        sQuote = GetInfoText(SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
    } catch (const EOdbcError &) {
        sQuote = QStringLiteral("\"");
    }
    if (sQuote.isEmpty())
        return sName;
    return sQuote + QString(sName).replace(sQuote, sQuote + sQuote) + sQuote;
}
