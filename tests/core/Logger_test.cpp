/*
 * Checks the log file's line format, its start condition, and how lines survive shutdown,
 * concurrent writers and a file that cannot be opened. A background thread does the writing, and
 * destroying the logger is what brings the remaining lines into the file, so the tests end its
 * life before they read. The fixture gives each test its own temporary folder. The last test
 * blocks the path with a folder and watches a redirected standard error to learn when lines are
 * being dropped.
 */
#include "core/Logger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

QByteArray ReadAll(const QString &sPath)
{
    QFile file(sPath);
    // A file that cannot be opened reads as empty, which lets WaitFor simply try again.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's lines, split at CR LF only (a lone LF belongs to the text).
QList<QByteArray> FileLines(const QString &sPath)
{
    QByteArray bytes = ReadAll(sPath);
    QList<QByteArray> lines;
    qsizetype nStart = 0;
    // nStart stays just past the last CR LF found. If it does not reach the file's end, text
    // without a terminator is left over and the check below fails.
    for (qsizetype nAt = bytes.indexOf("\r\n"); nAt >= 0; nAt = bytes.indexOf("\r\n", nStart)) {
        lines << bytes.mid(nStart, nAt - nStart);
        nStart = nAt + 2;
    }
    EXPECT_EQ(nStart, bytes.size()) << "the file does not end with CR LF";
    return lines;
}

class LoggerTest : public ::testing::Test
{
protected:
    QString CreateLogFile()
    {
        const QString sPath = m_dir.filePath(QStringLiteral("velq.log"));
        // The file is left empty and is closed when this object goes out of scope;
        // StartLoggerWhenFileExists needs it to be there.
        QFile file(sPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return sPath;
    }

    QTemporaryDir m_dir;
};

TEST_F(LoggerTest, WritesTheExactLineFormat)
{
    const QString sPath = CreateLogFile();
    {
        TLogger logger;
        ASSERT_TRUE(StartLoggerWhenFileExists(logger, sPath));
        EXPECT_TRUE(logger.IsStarted());
        logger.Write(QStringLiteral("接続しました"));
        logger.WriteDebug(QStringLiteral("debug"));
        logger.Write(QStringLiteral("warn"), llWarn);
        logger.AddEmptyLine();
        logger.WriteError(QStringLiteral("first\nsecond"));
    }
    const QList<QByteArray> lines = FileLines(sPath);
    ASSERT_EQ(lines.size(), 5);
    // The dot has to match LF too, or the two-line error message would not be captured in full.
    const QRegularExpression stamp(QStringLiteral(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3} : ([DIWE]) : (.*)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    struct Expected
    {
        const char *pszLevel;
        QString sText;
    } expected[] = { { "I", QStringLiteral("接続しました") }, { "D", "debug" }, { "W", "warn" }, { nullptr, {} },
        { "E", "first\nsecond" } };
    for (int i = 0; i < 5; ++i) {
        const QString sLine = QString::fromUtf8(lines[i]);
        if (!expected[i].pszLevel) {
            EXPECT_TRUE(sLine.isEmpty()) << i;
            continue;
        }
        const QRegularExpressionMatch match = stamp.match(sLine);
        ASSERT_TRUE(match.hasMatch()) << sLine.toStdString();
        EXPECT_EQ(match.captured(1), QString::fromLatin1(expected[i].pszLevel));
        EXPECT_EQ(match.captured(2), expected[i].sText);
    }
    EXPECT_FALSE(ReadAll(sPath).startsWith("\xEF\xBB\xBF"));
}

TEST_F(LoggerTest, WithoutTheFileNothingIsCreatedOrWritten)
{
    const QString sPath = m_dir.filePath(QStringLiteral("velq.log"));
    {
        TLogger logger;
        EXPECT_FALSE(StartLoggerWhenFileExists(logger, sPath));
        EXPECT_FALSE(logger.IsStarted());
        // A logger that was not started must not hold lines either: the flush afterwards has to
        // return none of these 1000.
        for (int i = 0; i < 1000; ++i)
            logger.Write(QStringLiteral("line %1").arg(i));
        QStringList buffered;
        logger.FlushBuffer(buffered);
        EXPECT_TRUE(buffered.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(sPath));
}

TEST_F(LoggerTest, EveryLineWrittenBeforeShutdownReachesTheFileInOrder)
{
    const QString sPath = CreateLogFile();
    constexpr int kThreads = 4, kLines = 2000;
    {
        auto logger = std::make_unique<TLogger>();
        logger->Start(sPath);
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            // t is copied because the loop changes it while threads run; logger can be a reference
            // because the threads are joined before the reset.
            writers.emplace_back([&logger, t] {
                for (int i = 0; i < kLines; ++i)
                    logger->Write(QStringLiteral("t%1 n%2").arg(t).arg(i));
            });
        }
        for (std::thread &writer : writers)
            writer.join();
        logger->Write(QStringLiteral("the last line"));
        logger.reset(); // right away, well inside one writer cycle
    }
    const QList<QByteArray> lines = FileLines(sPath);
    ASSERT_EQ(lines.size(), kThreads * kLines + 1);
    EXPECT_TRUE(lines.last().endsWith(" : I : the last line"));
    std::vector<int> next(kThreads, 0);
    // Threads may interleave freely, so order is checked per thread with its own counter. A line
    // ending in "t2 n17" gives t = 2 and must find next[2] at 17, which then becomes 18.
    for (const QByteArray &line : lines.mid(0, kThreads * kLines)) {
        const QList<QByteArray> words = line.mid(line.lastIndexOf(" : ") + 3).split(' ');
        const int t = words[0].mid(1).toInt();
        EXPECT_EQ(words[1].mid(1).toInt(), next[t]++) << "thread " << t << " out of order";
    }
}

// Sends standard error to a file for the test's lifetime, so a test can wait
// for what the writer thread reports there.
class TStderrToFile
{
public:
    explicit TStderrToFile(const QString &sPath)
        : m_sPath(sPath)
        , m_nSaved(dup(STDERR_FILENO))
    {
        // m_nSaved holds a duplicate of the old standard error, so dup2 can replace the descriptor
        // here and the destructor can put it back.
        const int fd = ::open(QFile::encodeName(sPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~TStderrToFile()
    {
        dup2(m_nSaved, STDERR_FILENO);
        ::close(m_nSaved);
    }
    bool WaitFor(const QByteArray &text) const
    {
        // Polls up to 300 times at 50 ms, so it gives up after about 15 seconds.
        for (int i = 0; i < 300; ++i) {
            if (ReadAll(m_sPath).contains(text))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    QString m_sPath;
    int m_nSaved;
};

TEST_F(LoggerTest, AnUnwritableFileKeepsTheNewestLinesAndSaysWhatWasDropped)
{
    const QString sPath = CreateLogFile();
    constexpr int kWritten = TLogger::kMaxHeldLines + 2500;
    {
        // Declared before the logger and so destroyed after it: the redirection lasts until the
        // logger is gone.
        const TStderrToFile stderrFile(m_dir.filePath(QStringLiteral("stderr.txt")));
        TLogger logger;
        logger.Start(sPath);
        // A folder in the file's place cannot be opened for appending, even by root.
        ASSERT_TRUE(QFile::remove(sPath));
        ASSERT_TRUE(QDir().mkdir(sPath));
        for (int i = 0; i < kWritten; ++i)
            logger.Write(QStringLiteral("line %1").arg(i));
        ASSERT_TRUE(stderrFile.WaitFor("older log lines are being dropped"));
        // Frees the path, so the logger can create the file again and write what it still holds.
        // The rmdir works because the folder is empty.
        ASSERT_TRUE(QDir().rmdir(sPath));
        logger.Write(QStringLiteral("after"));
    }
    // How many were dropped depends on how the writer's cycles fell; what was
    // kept must be the newest lines, whole and in order, after the notice.
    const QList<QByteArray> lines = FileLines(sPath);
    ASSERT_GE(lines.size(), 3);
    const QRegularExpression notice(
        QStringLiteral(" : W : The log file could not be written from .* on; (\\d+) log lines were dropped\\.$"));
    const QRegularExpressionMatch match = notice.match(QString::fromUtf8(lines[0]));
    ASSERT_TRUE(match.hasMatch()) << lines[0].toStdString();
    const int nDropped = match.captured(1).toInt();
    EXPECT_GT(nDropped, 0);
    ASSERT_EQ(lines.size(), kWritten - nDropped + 2);
    for (int i = 1; i + 1 < lines.size(); ++i)
        ASSERT_TRUE(lines[i].endsWith(" : I : line " + QByteArray::number(nDropped + i - 1))) << lines[i].toStdString();
    EXPECT_TRUE(lines.last().endsWith(" : I : after"));
}

} // namespace
