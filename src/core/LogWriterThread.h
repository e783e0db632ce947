#pragma once

#include "core/Logger.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>

// Drains a logger's buffer into its file every 500 ms until told to stop; the
// cycle in which the stop arrives still writes everything buffered.
//
// When the file cannot be written the lines are kept for the next cycle, at
// most TLogger::kMaxHeldLines of them (older ones dropped, announced once on
// standard error); once the file is writable again a warning line records the
// outage and the number of lines lost.
class TLogWriterThread
{
public:
    TLogWriterThread(TLogger &Logger, QString sFileName);
    // Requests a stop and waits for the final write.
    ~TLogWriterThread();
    TLogWriterThread(const TLogWriterThread &) = delete;
    TLogWriterThread &operator=(const TLogWriterThread &) = delete;

private:
    void Execute();
    void WriteHeldLines();
    // Appends lines to the file; returns how many were written whole.
    qsizetype AppendToFile(const QStringList &lines, QString &sError) const;

    TLogger &m_Logger;
    QString m_sFileName;
    QByteArray m_fileName;

    std::mutex m_mutex;
    std::condition_variable m_stopRequested;
    bool m_bStop = false;

    // Used by the writer thread only.
    QStringList m_ssHeld;
    bool m_bFailing = false;
    QString m_sFailedSince;
    qint64 m_nDropped = 0;

    std::thread m_thread;
};
