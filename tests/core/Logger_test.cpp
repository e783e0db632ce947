#include "core/Logger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

QByteArray ReadAll(const QString &sPath)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's lines, split at CR LF only (a lone LF belongs to the text).
QList<QByteArray> FileLines(const QString &sPath)
{
    QByteArray bytes = ReadAll(sPath);
    QList<QByteArray> lines;
    qsizetype nStart = 0;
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
    for (const QByteArray &line : lines.mid(0, kThreads * kLines)) {
        const QList<QByteArray> words = line.mid(line.lastIndexOf(" : ") + 3).split(' ');
        const int t = words[0].mid(1).toInt();
        EXPECT_EQ(words[1].mid(1).toInt(), next[t]++) << "thread " << t << " out of order";
    }
}

TEST_F(LoggerTest, AnUnwritableFileKeepsTheNewestLinesAndSaysWhatWasDropped)
{
    const QString sPath = CreateLogFile();
    constexpr int kWritten = TLogger::kMaxHeldLines + 2500;
    testing::internal::CaptureStderr();
    {
        TLogger logger;
        logger.Start(sPath);
        // A folder in the file's place cannot be opened for appending, even by root.
        ASSERT_TRUE(QFile::remove(sPath));
        ASSERT_TRUE(QDir().mkdir(sPath));
        for (int i = 0; i < kWritten; ++i)
            logger.Write(QStringLiteral("line %1").arg(i));
        // Let the writer fail for a few cycles, then make the file writable.
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        ASSERT_TRUE(QDir().rmdir(sPath));
        logger.Write(QStringLiteral("after"));
    }
    const std::string sStderr = testing::internal::GetCapturedStderr();
    EXPECT_NE(sStderr.find("older log lines are being dropped"), std::string::npos) << sStderr;

    const QList<QByteArray> lines = FileLines(sPath);
    ASSERT_EQ(lines.size(), TLogger::kMaxHeldLines + 2);
    EXPECT_TRUE(lines[0].contains(" : W : The log file could not be written from ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("2500 log lines were dropped.")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" : I : line 2500"));
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(QByteArray(" : I : line ") + QByteArray::number(kWritten - 1)));
    EXPECT_TRUE(lines.last().endsWith(" : I : after"));
}

} // namespace
