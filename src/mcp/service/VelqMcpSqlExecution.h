#pragma once

#include "VelqMcpResultSet.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

enum TVelqMcpSqlMode
{
    msmExecute, // executeSql
    msmBenchmark, // benchmarkSql
    msmHash, // compareResults
};

// One statement run for an MCP request. It travels between the connection
// thread that waits for it and the main thread that runs it, and is shared by
// both (the waiting builder, the runner and a queued cancel each hold it).
// The main thread writes the outcome before SetDone; the waiting thread reads
// it only after the run has ended.
class TVelqMcpSqlExecution : public std::enable_shared_from_this<TVelqMcpSqlExecution>
{
public:
    static std::shared_ptr<TVelqMcpSqlExecution> Create(
        const QString &sConnection, const QString &sSql, TVelqMcpSqlMode Mode);
    TVelqMcpSqlExecution(const TVelqMcpSqlExecution &) = delete;
    TVelqMcpSqlExecution &operator=(const TVelqMcpSqlExecution &) = delete;

    void SetDone();
    bool IsDone() const;
    // True when the run ended within the time.
    bool WaitFor(int nMilliseconds) const;

    TVelqMcpResultSet *ResultSet() const { return m_ResultSet.get(); }
    // Hands the result set over; none is left behind.
    std::unique_ptr<TVelqMcpResultSet> ExtractResultSet() { return std::move(m_ResultSet); }
    std::vector<TVelqMcpRowHash> &RowHashes() { return m_lstRowHashes; }
    const std::vector<TVelqMcpRowHash> &RowHashes() const { return m_lstRowHashes; }

    // Asks the running statement to stop; set while the runner lives.
    std::function<void()> CancelProc() const;
    void SetCancelProc(std::function<void()> Proc);

    // The JSON summary of one side of a comparison.
    TMcpJson CreateSummaryJson() const;

    const QString Connection;
    const QString Sql;
    const TVelqMcpSqlMode Mode;
    QString ErrorMessage;
    bool IsQuery = false;
    bool IsReadOnlyQuery = false;
    bool RolledBack = false;
    qint32 RowsAffected = 0;
    quint32 ExecuteMs = 0;
    quint32 TotalMs = 0;
    bool InTransaction = false;

private:
    TVelqMcpSqlExecution(const QString &sConnection, const QString &sSql, TVelqMcpSqlMode Mode);

    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_DoneEvent;
    bool m_bDone = false;
    std::unique_ptr<TVelqMcpResultSet> m_ResultSet;
    std::vector<TVelqMcpRowHash> m_lstRowHashes;
    std::function<void()> m_CancelProc;
};
