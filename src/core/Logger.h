#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

enum TLogLevel
{
    llDebug,
    llInfo,
    llWarn,
    llError
};

class TLogWriterThread;

// The diagnostic log. Any thread may write; lines are kept in memory and a
// low-priority writer thread appends them to the file about twice a second,
// so a log call never waits for the disk. A logger writes nothing until it is
// started; stopping (Terminate or destruction) writes everything buffered
// first.
//
// Line format: "yyyy/MM/dd hh:mm:ss.zzz : L : text" (24-hour clock, fixed "/"
// and ":"), each line ending in CR LF, UTF-8 without byte-order mark. The text
// is written unchanged, line breaks included.
class TLogger
{
public:
    // Most lines held while the file cannot be written; older ones are dropped.
    static constexpr int kMaxHeldLines = 10000;

    TLogger();
    ~TLogger();
    TLogger(const TLogger &) = delete;
    TLogger &operator=(const TLogger &) = delete;

    // Starts the writer for this file (created on first write when missing).
    void Start(const QString &sFileName);
    void Write(const QString &sText, TLogLevel Level = llInfo);
    void WriteDebug(const QString &sText) { Write(sText, llDebug); }
    void WriteError(const QString &sText) { Write(sText, llError); }
    // An empty line without time stamp (buffered even before Start).
    void AddEmptyLine();
    void AddLine(const QString &sText);
    // Moves every buffered line, in order, to the end of ssOutBuffer.
    void FlushBuffer(QStringList &ssOutBuffer);
    // Callers test this before building long log texts.
    bool IsStarted() const { return m_bStarted.load(std::memory_order_acquire); }
    // Stops the writer after it has written what is buffered.
    void Terminate();

    // The line as written to the file, time-stamped now.
    static QString FormatLine(const QString &sText, TLogLevel Level);

private:
    TLogLevel m_OutoutLogLevel = llDebug;
    std::mutex m_CriticalSection;
    QStringList m_ssBuffer;
    std::unique_ptr<TLogWriterThread> m_LogWriterThread;
    std::atomic<bool> m_bStarted { false };
};

// The process-wide log. It lives until the process ends; its destruction
// writes what is still buffered.
TLogger &GlobalLogger();
// "<program file>.log" beside the program.
QString GetLogFileName();
// Starts the logger only when the file exists: a user enables logging by
// creating the file; the program never creates it. True when started.
bool StartLoggerWhenFileExists(TLogger &logger, const QString &sFileName);
// Starts GlobalLogger() when GetLogFileName() exists.
bool StartGlobalLogger();
