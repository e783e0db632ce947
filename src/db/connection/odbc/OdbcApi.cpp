/*
 * Turns ODBC return codes into EOdbcError and manages the handles those calls work on. OdbcCheck
 * collects a failed handle's records through OdbcDiagRecords, and Allocate passes its own return
 * code through the same check. The environment is process-wide state that is set up once and then
 * handed out by OdbcEnvironment.
 */
#include "db/connection/odbc/OdbcApi.h"

#include <QList>
#include <QStringList>

#include <mutex>

QList<TOdbcDiagRecord> OdbcDiagRecords(SQLSMALLINT nHandleType, SQLHANDLE Handle)
{
    QList<TOdbcDiagRecord> records;
    if (Handle == SQL_NULL_HANDLE)
        return records;
    // Record numbers start at 1; the loop ends when the driver manager has no further record.
    for (SQLSMALLINT nRecord = 1;; ++nRecord) {
        SQLWCHAR state[6] = {};
        SQLINTEGER nNative = 0;
        SQLSMALLINT nLength = 0;
        QList<SQLWCHAR> message(512);
        SQLRETURN rc = SQLGetDiagRecW(
            nHandleType, Handle, nRecord, state, &nNative, message.data(), SQLSMALLINT(message.size()), &nLength);
        // nLength excludes the terminator, so 512 units hold 511 characters. A 600-character
        // message grows the buffer to 601 and the same record is read again.
        if (rc == SQL_SUCCESS_WITH_INFO && nLength >= message.size()) {
            message.resize(nLength + 1);
            rc = SQLGetDiagRecW(
                nHandleType, Handle, nRecord, state, &nNative, message.data(), SQLSMALLINT(message.size()), &nLength);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        TOdbcDiagRecord record;
        record.sSqlState = FromOdbcText(state, 5);
        record.nNativeError = nNative;
        record.sMessage = FromOdbcText(message.data(), std::min<qsizetype>(nLength, message.size() - 1));
        records << record;
    }
    return records;
}

void OdbcCheck(SQLRETURN rc, SQLSMALLINT nHandleType, SQLHANDLE Handle, const char *sWhat)
{
    // SQL_NO_DATA passes as well, so a caller that fetches must test rc itself to see the end.
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    const QList<TOdbcDiagRecord> records = OdbcDiagRecords(nHandleType, Handle);
    if (records.isEmpty())
        throw EOdbcError(
            QStringLiteral("%1 failed (ODBC return code %2)").arg(QLatin1String(sWhat)).arg(rc), QString(), 0);
    QStringList messages;
    for (const TOdbcDiagRecord &record : records)
        messages << record.sMessage;
    throw EOdbcError(messages.join(u'\n'), records.first().sSqlState, records.first().nNativeError);
}

SQLHENV OdbcEnvironment()
{
    // A failed set-up is remembered: the lambda returns normally, so call_once does not run it
    // again and later calls throw the same text.
    static std::once_flag once;
    static SQLHENV env = SQL_NULL_HENV;
    static QString sFailure;
    std::call_once(once, [] {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
            env = SQL_NULL_HENV;
            sFailure = QStringLiteral("The ODBC driver manager could not be initialised");
            return;
        }
        // The version must be set before any connection handle is allocated on the environment.
        // The integer travels in the pointer argument itself.
        const SQLRETURN rc = SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!SQL_SUCCEEDED(rc))
            sFailure = QStringLiteral("The ODBC driver manager refused ODBC 3 behaviour");
    });
    if (env == SQL_NULL_HENV || !sFailure.isEmpty())
        throw EOdbcError(sFailure, QString(), 0);
    return env;
}

TOdbcHandle TOdbcHandle::Allocate(SQLSMALLINT nType, SQLSMALLINT nParentType, SQLHANDLE Parent)
{
    SQLHANDLE handle = SQL_NULL_HANDLE;
    // No new handle exists after a failure, so the diagnostics are read from the parent.
    OdbcCheck(SQLAllocHandle(nType, Parent, &handle), nParentType, Parent, "SQLAllocHandle");
    return TOdbcHandle(nType, handle);
}

void TOdbcHandle::Reset()
{
    // The member is cleared as the handle is freed, so a second Reset, or the destructor after
    // one, does nothing.
    if (m_Handle != SQL_NULL_HANDLE)
        SQLFreeHandle(m_nType, std::exchange(m_Handle, SQLHANDLE(nullptr)));
}
