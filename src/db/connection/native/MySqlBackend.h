#pragma once

#include "core/ProviderCursor.h"
#include "db/connection/native/NativeConnectSettings.h"
#include "sql/KqExParameters.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct TMySqlSession;

// The MySQL and MariaDB connection on libmariadb. Statements take "?" markers
// with one parameter per marker, in order; without parameters they go as text,
// with parameters as server-side prepared statements.
//
// One result streams at a time on a MySQL connection: when another statement
// is sent while a cursor still has rows on the wire, that cursor first reads
// its remaining rows into memory, so nothing is lost and no command runs out
// of order.
//
// Threads: every call but Cancel comes from the thread that holds the
// connection's busy reservation; Cancel may come from any thread and stops
// the running statement with KILL QUERY over a second connection.
class TMySqlBackend
{
public:
    explicit TMySqlBackend(const TNativeConnectSettings &Settings);
    ~TMySqlBackend();
    TMySqlBackend(const TMySqlBackend &) = delete;
    TMySqlBackend &operator=(const TMySqlBackend &) = delete;

    void Open();
    void Close();
    bool IsOpen() const;

    // Affected rows of the statement.
    std::int64_t Execute(const QString &sSql, const std::vector<TKqExParameter> &Params);
    // A cursor that runs the statement each time it opens.
    std::unique_ptr<IProviderCursor> CreateCursor(const QString &sSql, std::vector<TKqExParameter> Params);
    // Stops the statement running now; harmless when none runs.
    void Cancel() noexcept;

    // Isolation as the SQL words ("READ COMMITTED").
    void BeginTrans(const QString &sIsolation, bool bReadOnly);
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // "10.11.19" and the server's own text ("10.11.19-MariaDB-0+deb12u1").
    QString ServerVersion() const;
    QString ServerVersionFull() const;
    const TNativeConnectSettings &Settings() const;

private:
    std::shared_ptr<TMySqlSession> m_Session;
};

// Makes sure libmariadb is set up for the calling thread (and released when
// the thread ends); every thread that touches a MYSQL handle calls it first.
void EnsureMySqlThread();
