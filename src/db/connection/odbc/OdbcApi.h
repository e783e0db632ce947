#pragma once

#include "core/VelqError.h"

#include <QString>

#include <sql.h>
#include <sqlext.h>

#include <utility>

// The few pieces every ODBC caller shares: the process-wide environment, owned
// handles, the driver's diagnostics as exceptions, and text in the driver
// manager's UTF-16 form.

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use 2-byte wide characters");

// A failed ODBC call. The message is the driver's (or the driver manager's)
// diagnostic text as it stands, several records joined by line breaks.
class EOdbcError : public EVelqError
{
public:
    EOdbcError(const QString &sMessage, const QString &sSqlState, SQLINTEGER nNativeError)
        : EVelqError(sMessage)
        , m_sSqlState(sSqlState)
        , m_nNativeError(nNativeError)
    {
    }
    const QString &SqlState() const { return m_sSqlState; }
    SQLINTEGER NativeError() const { return m_nNativeError; }

private:
    QString m_sSqlState;
    SQLINTEGER m_nNativeError;
};

// One diagnostic record of a handle.
struct TOdbcDiagRecord
{
    QString sSqlState;
    SQLINTEGER nNativeError = 0;
    QString sMessage;
};

// Every diagnostic record the handle holds now, in order.
QList<TOdbcDiagRecord> OdbcDiagRecords(SQLSMALLINT nHandleType, SQLHANDLE Handle);

// Raises EOdbcError with the handle's diagnostics unless rc succeeded.
// sWhat names the call for the rare driver that leaves no record.
void OdbcCheck(SQLRETURN rc, SQLSMALLINT nHandleType, SQLHANDLE Handle, const char *sWhat);

// The environment shared by every ODBC connection of the process (ODBC 3
// behaviour); created on first use.
SQLHENV OdbcEnvironment();

// Text as the wide ODBC calls take it, and back.
inline const SQLWCHAR *OdbcText(const QString &s)
{
    return reinterpret_cast<const SQLWCHAR *>(s.utf16());
}
inline SQLWCHAR *OdbcTextArg(const QString &s)
{
    // The wide calls take non-const buffers they only read.
    return const_cast<SQLWCHAR *>(OdbcText(s));
}
inline QString FromOdbcText(const SQLWCHAR *p, qsizetype nChars)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(p), nChars);
}

// Owns one ODBC handle and frees it.
class TOdbcHandle
{
public:
    TOdbcHandle() = default;
    TOdbcHandle(SQLSMALLINT nType, SQLHANDLE Handle)
        : m_nType(nType)
        , m_Handle(Handle)
    {
    }
    ~TOdbcHandle() { Reset(); }
    TOdbcHandle(TOdbcHandle &&Other) noexcept
        : m_nType(Other.m_nType)
        , m_Handle(std::exchange(Other.m_Handle, SQLHANDLE(nullptr)))
    {
    }
    TOdbcHandle &operator=(TOdbcHandle &&Other) noexcept
    {
        if (this != &Other) {
            Reset();
            m_nType = Other.m_nType;
            m_Handle = std::exchange(Other.m_Handle, SQLHANDLE(nullptr));
        }
        return *this;
    }
    TOdbcHandle(const TOdbcHandle &) = delete;
    TOdbcHandle &operator=(const TOdbcHandle &) = delete;

    // Allocates a handle of nType below Parent; raises with the parent's
    // diagnostics when the driver refuses.
    static TOdbcHandle Allocate(SQLSMALLINT nType, SQLSMALLINT nParentType, SQLHANDLE Parent);

    SQLHANDLE Get() const { return m_Handle; }
    SQLSMALLINT Type() const { return m_nType; }
    explicit operator bool() const { return m_Handle != SQL_NULL_HANDLE; }
    void Reset();

private:
    SQLSMALLINT m_nType = 0;
    SQLHANDLE m_Handle = SQL_NULL_HANDLE;
};
