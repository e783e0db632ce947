#pragma once

#include "db/connection/KqWorkerRun.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

class TKqExConnection;

// A source table and the target table of the same name.
struct TDataPumpPair
{
    QString sSrcName; // object names, without schema
    QString sDstName;
    QString sComment; // the source table's comment
    bool operator==(const TDataPumpPair &) const = default;
};

struct TDataPumpOptions
{
    // Empty every target table first.
    bool bTruncateTable = false;
    bool bUseBatchInsert = true;
    int nBatchSize = 1000;
    bool operator==(const TDataPumpOptions &) const = default;
};

// Copies the rows of the tables of a source schema into the tables of the
// same name in a target schema: one INSERT ... SELECT when both sides are one
// connection, else a forward-only result set streamed into the target's bulk
// row writer. Each table's outcome is a log line; a failing table ends only
// itself, a cancel ends the run. The copy runs on a worker holding the
// connections (the main window waits, Esc cancels); the log and status
// callbacks are called on that worker. No transaction is begun or ended.
class TDataPump
{
public:
    using TTextEvent = std::function<void(const QString &)>;

    // Either connection may be null (not open); both may be the same.
    TDataPump(TKqExConnection *SrcConnection, const QString &sSrcSchema, TKqExConnection *DstConnection,
        const QString &sDstSchema);

    TDataPumpOptions &Options() { return m_Options; }
    const TDataPumpOptions &Options() const { return m_Options; }
    void SetOnLog(TTextEvent Event) { m_OnLog = std::move(Event); }
    void SetOnStatus(TTextEvent Event) { m_OnStatus = std::move(Event); }
    // The wait of the calling thread for a run (none: the main window's).
    void SetWorkWait(TKqWorkWait Wait) { m_WorkWait = std::move(Wait); }
    // Stops the run after the current table (inside a table at its next
    // status refresh); any thread.
    void SetCancelRequest(bool b) { m_bCancelRequest.store(b); }
    bool CancelRequest() const { return m_bCancelRequest.load(); }

    // Raises the message of the first failed check: a side not open, a
    // read-only target, the same connection and schema on both sides; asks
    // the production question of the target (declined: EVelqAbort).
    void Check() const;
    // The pairs (the sides checked as above, without the question): each
    // source table (system tables included, views never)
    // with the first target table of the same name in any case.
    std::vector<TDataPumpPair> CreatePairs() const;
    // Copies the pairs in order (the sides checked as above, without the
    // question) and returns true when all were tried; false
    // when cancelled or the run failed (status "処理がエラーで中断しました。").
    bool Run(const std::vector<TDataPumpPair> &Pairs);
    // Copies one table; the rows written.
    int DataPump(TKqExConnection &SrcConnection, TKqExConnection &DstConnection, const QString &sSrcFullTableName,
        const QString &sDstFullTableName);

    // The lines of the last run.
    const QStringList &LogLines() const { return m_ssLog; }
    const QString &StatusText() const { return m_sStatus; }

private:
    void CheckSides(bool bAskProduction) const;
    // Work on the target's worker with both connections reserved, the
    // calling thread waiting; Cancel on Esc.
    void OnWorker(const std::function<void()> &Work, const std::function<void()> &Cancel) const;
    void Log(const QString &sLine);
    void Status(const QString &sText);
    void RunPairs(const std::vector<TDataPumpPair> &Pairs, quint64 nStartTick);

    TKqExConnection *m_SrcConnection;
    QString m_sSrcSchema;
    TKqExConnection *m_DstConnection;
    QString m_sDstSchema;
    TDataPumpOptions m_Options;
    std::atomic<bool> m_bCancelRequest { false };
    TTextEvent m_OnLog;
    TTextEvent m_OnStatus;
    TKqWorkWait m_WorkWait;
    QStringList m_ssLog;
    QString m_sStatus;
};
