/*
 * Keeps the done flag and the cancel callback of one run under a single mutex. The public outcome
 * fields have no lock of their own and rely on SetDone to publish them to the thread that wakes
 * from WaitFor.
 */
#include "VelqMcpSqlExecution.h"

std::shared_ptr<TVelqMcpSqlExecution> TVelqMcpSqlExecution::Create(
    const QString &sConnection, const QString &sSql, TVelqMcpSqlMode Mode)
{
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<TVelqMcpSqlExecution>(new TVelqMcpSqlExecution(sConnection, sSql, Mode));
}

TVelqMcpSqlExecution::TVelqMcpSqlExecution(const QString &sConnection, const QString &sSql, TVelqMcpSqlMode Mode)
    : Connection(sConnection)
    , Sql(sSql)
    , Mode(Mode)
    , m_ResultSet(std::make_unique<TVelqMcpResultSet>())
{
}

void TVelqMcpSqlExecution::SetDone()
{
    {
        const std::lock_guard lock(m_Mutex);
        m_bDone = true;
    }
    m_DoneEvent.notify_all();
}

bool TVelqMcpSqlExecution::IsDone() const
{
    const std::lock_guard lock(m_Mutex);
    return m_bDone;
}

bool TVelqMcpSqlExecution::WaitFor(int nMilliseconds) const
{
    std::unique_lock lock(m_Mutex);
    // The predicate covers spurious wake-ups and a SetDone that came before the wait.
    return m_DoneEvent.wait_for(lock, std::chrono::milliseconds(nMilliseconds), [this] { return m_bDone; });
}

std::function<void()> TVelqMcpSqlExecution::CancelProc() const
{
    // The callback is copied out and called without the lock: it asks IsDone, which takes this
    // same mutex.
    const std::lock_guard lock(m_Mutex);
    return m_CancelProc;
}

void TVelqMcpSqlExecution::SetCancelProc(std::function<void()> Proc)
{
    const std::lock_guard lock(m_Mutex);
    m_CancelProc = std::move(Proc);
}

TMcpJson TVelqMcpSqlExecution::CreateSummaryJson() const
{
    TMcpJson json = TMcpJson::Object();
    json.Insert(QStringLiteral("rowCount"), m_ResultSet ? m_ResultSet->RowCount() : 0);
    json.Insert(QStringLiteral("columnCount"), m_ResultSet ? static_cast<int>(m_ResultSet->Columns().size()) : 0);
    json.Insert(QStringLiteral("executeMs"), ExecuteMs);
    json.Insert(QStringLiteral("totalMs"), TotalMs);
    return json;
}
