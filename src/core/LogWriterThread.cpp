/*
 * Runs a background thread that moves a logger's buffered lines into a held list and appends that
 * list to the file. Each cycle waits, drains the logger and writes; lines that did not reach the
 * file stay held, ahead of newer ones. Only the stop flag is shared through m_mutex, while the
 * logger guards its own buffer.
 */
#include "core/LogWriterThread.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr auto kCycle = std::chrono::milliseconds(500);

} // namespace

// The thread is declared last in the class, so every member Execute uses is constructed before it
// starts.
TLogWriterThread::TLogWriterThread(TLogger &Logger, QString sFileName)
    : m_Logger(Logger)
    , m_sFileName(std::move(sFileName))
    , m_fileName(QFile::encodeName(m_sFileName))
    , m_thread([this] { Execute(); })
{
}

TLogWriterThread::~TLogWriterThread()
{
    {
        // Setting the flag under the mutex keeps the notification from falling between the
        // writer's test of it and its sleep, which would delay the stop by a cycle.
        const std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_stopRequested.notify_all();
    m_thread.join();
}

void TLogWriterThread::Execute()
{
    // The lowest priority for this thread alone (Linux keeps a nice value per
    // thread); failing to lower it is harmless.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    for (;;) {
        bool bStop = false;
        {
            std::unique_lock lock(m_mutex);
            m_stopRequested.wait_for(lock, kCycle, [this] { return m_bStop; });
            bStop = m_bStop;
        }
        // Draining after the flag was read makes the last cycle include what was buffered before
        // the stop.
        m_Logger.FlushBuffer(m_ssHeld);
        if (!m_ssHeld.isEmpty())
            WriteHeldLines();
        if (bStop)
            break;
    }
    if (!m_ssHeld.isEmpty())
        std::fprintf(stderr, "velq: %lld log lines could not be written to %s\n",
            static_cast<long long>(m_ssHeld.size()), m_fileName.constData());
}

void TLogWriterThread::WriteHeldLines()
{
    const bool bRecovering = m_bFailing;
    if (bRecovering) {
        m_ssHeld.prepend(TLogger::FormatLine(
            QStringLiteral("The log file could not be written from %1 on; %2 log lines were dropped.")
                .arg(m_sFailedSince)
                .arg(m_nDropped),
            llWarn));
    }
    QString sError;
    const qsizetype nWritten = AppendToFile(m_ssHeld, sError);
    m_ssHeld.remove(0, nWritten);
    if (bRecovering) {
        if (nWritten == 0) {
            m_ssHeld.removeFirst(); // the notice is made again at the next try
        } else {
            // The notice is the first line, so any line written means that it reached the file.
            m_bFailing = false;
            m_nDropped = 0;
        }
    }
    if (m_ssHeld.isEmpty())
        return;
    if (!m_bFailing) {
        m_bFailing = true;
        m_sFailedSince = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss.zzz"));
    }
    // With 10,250 lines held, the oldest 250 go.
    const qsizetype nExcess = m_ssHeld.size() - TLogger::kMaxHeldLines;
    if (nExcess > 0) {
        if (m_nDropped == 0)
            std::fprintf(stderr, "velq: cannot write the log file %s (%s); older log lines are being dropped\n",
                m_fileName.constData(), sError.toLocal8Bit().constData());
        m_ssHeld.remove(0, nExcess);
        m_nDropped += nExcess;
    }
}

qsizetype TLogWriterThread::AppendToFile(const QStringList &lines, QString &sError) const
{
    QByteArray bytes;
    std::vector<qsizetype> lineEnds;
    lineEnds.reserve(size_t(lines.size()));
    for (const QString &sLine : lines) {
        bytes += sLine.toUtf8();
        bytes += "\r\n";
        lineEnds.push_back(bytes.size());
    }
    const int fd = ::open(m_fileName.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        sError = QString::fromLocal8Bit(std::strerror(errno));
        return 0;
    }
    qsizetype nDone = 0;
    while (nDone < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + nDone, size_t(bytes.size() - nDone));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so it is reported as a full disk.
            sError = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            break;
        }
        nDone += n;
    }
    ::close(fd);
    // A line counts only when its CR LF is written too: "ab" and "cde" end at bytes 4 and 9, so 6
    // bytes written give 1 line.
    qsizetype nLines = 0;
    while (nLines < qsizetype(lineEnds.size()) && lineEnds[size_t(nLines)] <= nDone)
        ++nLines;
    return nLines;
}
