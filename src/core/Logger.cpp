/*
 * Collects formatted lines in a buffer under a lock, which the writer thread empties through
 * FlushBuffer. Start and Terminate create and destroy that writer; Write drops a line while the
 * logger is not started, but AddLine and AddEmptyLine buffer regardless.
 */
#include "core/Logger.h"

#include "core/LogWriterThread.h"
#include "core/Utils.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// Indexed by TLogLevel, so the order must follow that enum.
constexpr char kLevelLetters[] = { 'D', 'I', 'W', 'E' };

} // namespace

TLogger::TLogger() = default;

TLogger::~TLogger()
{
    Terminate();
}

void TLogger::Start(const QString &sFileName)
{
    // A second Start keeps the running writer and its file; after Terminate, Start works again.
    if (m_LogWriterThread)
        return;
    m_LogWriterThread = std::make_unique<TLogWriterThread>(*this, sFileName);
    m_bStarted.store(true, std::memory_order_release);
}

QString TLogger::FormatLine(const QString &sText, TLogLevel Level)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss.zzz")) + QLatin1String(" : ")
        + QLatin1Char(kLevelLetters[Level]) + QLatin1String(" : ") + sText;
}

void TLogger::Write(const QString &sText, TLogLevel Level)
{
    if (Level < m_OutoutLogLevel || !IsStarted())
        return;
    AddLine(FormatLine(sText, Level));
}

void TLogger::AddEmptyLine()
{
    AddLine(QString());
}

void TLogger::AddLine(const QString &sText)
{
    const std::lock_guard lock(m_CriticalSection);
    // Nothing drains the buffer of a logger that is not started.
    if (!IsStarted() && m_ssBuffer.size() >= kMaxHeldLines)
        m_ssBuffer.removeFirst();
    m_ssBuffer.append(sText);
}

void TLogger::FlushBuffer(QStringList &ssOutBuffer)
{
    const std::lock_guard lock(m_CriticalSection);
    ssOutBuffer.append(m_ssBuffer);
    m_ssBuffer.clear();
}

void TLogger::Terminate()
{
    if (!m_LogWriterThread)
        return;
    // Cleared first, so that Write stops adding lines; the reset then joins the writer, whose last
    // cycle calls FlushBuffer. m_CriticalSection must therefore not be held here.
    m_bStarted.store(false, std::memory_order_release);
    m_LogWriterThread.reset();
}

TLogger &GlobalLogger()
{
    static TLogger logger;
    return logger;
}

QString GetLogFileName()
{
    return GetProgramFileName() + QLatin1String(".log");
}

bool StartLoggerWhenFileExists(TLogger &logger, const QString &sFileName)
{
    if (!QFileInfo::exists(sFileName))
        return false;
    logger.Start(sFileName);
    return true;
}

bool StartGlobalLogger()
{
    return StartLoggerWhenFileExists(GlobalLogger(), GetLogFileName());
}
