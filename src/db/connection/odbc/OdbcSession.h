#pragma once

#include "db/connection/odbc/OdbcApi.h"

#include <QString>

#include <functional>

// Isolation levels as the session asks the driver for them.
enum TOdbcIsolation
{
    oiReadUncommitted,
    oiReadCommitted,
    oiRepeatableRead,
    oiSerializable,
};

// One ODBC connection (a connection handle of the shared environment). Used
// by the ODBC provider and by every other path that reaches a data source
// through the driver manager. One thread at a time, except for cancelling a
// statement (see TOdbcStatement).
class TOdbcSession
{
public:
    TOdbcSession() = default;
    ~TOdbcSession();
    TOdbcSession(const TOdbcSession &) = delete;
    TOdbcSession &operator=(const TOdbcSession &) = delete;

    // Connects with an ODBC connection string through SQLDriverConnect,
    // without a prompt. bReadOnly asks the driver for SQL_MODE_READ_ONLY and,
    // since most drivers take that as a hint only, makes the server refuse
    // writes where the product has a session setting for it. Raises the
    // driver's (or the driver manager's) message.
    void Connect(const QString &sConnectionString, bool bReadOnly, int nLoginTimeoutSeconds);
    void Disconnect();
    bool IsConnected() const { return m_bConnected; }
    SQLHDBC Handle() const { return m_hDbc.Get(); }
    // The connection string as the driver completed it (the password included).
    const QString &CompletedConnectionString() const { return m_sCompleted; }

    // SQLGetInfo as text and as a 16-bit number; raises when the driver
    // refuses.
    QString GetInfoText(SQLUSMALLINT nInfoType) const;
    SQLUSMALLINT GetInfoSmallInt(SQLUSMALLINT nInfoType) const;
    // The access mode the driver reports (SQL_MODE_READ_ONLY or
    // SQL_MODE_READ_WRITE).
    SQLULEN AccessMode() const;
    // The current catalog (the database of MySQL, the database of
    // PostgreSQL); empty when the driver has none.
    QString CurrentCatalog() const;

    // Manual commit with the isolation level; the transaction ends with
    // CommitTrans or RollbackTrans, which return to auto-commit.
    void BeginTrans(TOdbcIsolation nIsolation);
    void CommitTrans() { EndTrans(SQL_COMMIT); }
    void RollbackTrans() { EndTrans(SQL_ROLLBACK); }
    bool InTransaction() const { return m_bInTransaction; }

    // Runs one statement without a result on its own statement handle.
    void ExecuteDirect(const QString &sSql);

    // A search pattern of the catalog functions that matches sName only (its
    // wildcards escaped).
    QString SearchPattern(const QString &sName) const;
    // An identifier in the driver's quote characters, inner quotes doubled.
    QString QuoteIdentifier(const QString &sName) const;

    // The product as the driver names it (SQL_DBMS_NAME), read at connect.
    const QString &DbmsName() const { return m_sDbmsName; }
    // How the product quotes text, for finding bind markers.
    bool BackSlashEscape() const;
    bool DollarQuotes() const;

    // Receiver of the informational messages of every statement of the
    // session (see TOdbcStatement::SetOnInfo).
    using TInfoHandler = std::function<void(const TOdbcDiagRecord &Record)>;
    void SetOnInfo(TInfoHandler Handler) { m_OnInfo = std::move(Handler); }
    const TInfoHandler &OnInfo() const { return m_OnInfo; }

private:
    void EndTrans(SQLSMALLINT nCompletion);
    void EnforceReadOnly();

    TOdbcHandle m_hDbc;
    bool m_bConnected = false;
    bool m_bInTransaction = false;
    QString m_sCompleted;
    QString m_sDbmsName;
    TInfoHandler m_OnInfo;
};
