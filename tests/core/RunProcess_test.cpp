/*
 * Runs small programs and checks the exit code and the text that RunProcessAndCapture hands back,
 * given either an argument list or one command line. The cases go from normal ends and programs
 * that cannot be started to large output and a time limit. The last test starts a shell with a
 * background child and follows that child through /proc, so it needs Linux.
 */
#include "core/RunProcess.h"
#include "core/VelqError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

TEST(RunProcessTest, CapturesOutputAndExitCode)
{
    // The octal bytes 343 201 202 are the UTF-8 form of "あ", so output is decoded as UTF-8. A
    // program that cannot be started and an empty argument list both give -1.
    const struct
    {
        QStringList Arguments;
        int nExpected;
        const char *sOutput;
    } cases[] = {
        { { "sh", "-c", "printf 'pw\\nrest'" }, 0, "pw\nrest" },
        { { "sh", "-c", "printf '\\343\\201\\202'; exit 4" }, 4, "あ" },
        { { "true" }, 0, "" },
        { { "/nonexistent/program" }, -1, "" },
        { {}, -1, "" },
    };
    for (const auto &c : cases) {
        // Filled beforehand to show that old text is replaced even when nothing could be started.
        QString sOutput = QStringLiteral("stale");
        EXPECT_EQ(RunProcessAndCapture(c.Arguments, sOutput), c.nExpected) << c.Arguments.join(u' ').toStdString();
        EXPECT_EQ(sOutput, QString::fromUtf8(c.sOutput));
    }
}

TEST(RunProcessTest, CommandLineIsSplitWithoutAShell)
{
    QString sOutput;
    // Only double quotes group words. printf repeats its format for each further argument, so the
    // three bars prove three arguments, with the single quotes, $HOME and ";" passed on as plain
    // text.
    EXPECT_EQ(RunProcessAndCapture(QStringLiteral("printf \"%s|\" \"a b\" '$HOME' ;"), sOutput), 0);
    EXPECT_EQ(sOutput, QStringLiteral("a b|'$HOME'|;|"));
}

TEST(RunProcessTest, LargeOutputIsReadWhileTheProgramRuns)
{
    QString sOutput;
    // More than a Linux pipe holds by default (64 KiB); waiting for the exit before reading would
    // block both sides.
    EXPECT_EQ(RunProcessAndCapture(QStringList { "sh", "-c", "head -c 300000 /dev/zero | tr '\\0' x" }, sOutput), 0);
    EXPECT_EQ(sOutput.size(), 300000);
}

// A program that hangs is stopped at its time limit with what it started,
// and the error names it; one that ends in time is not disturbed.
TEST(RunProcessTest, AHangingProgramIsStoppedAtItsTimeLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sPidFile = dir.filePath(QStringLiteral("child.pid"));
    QString sOutput;
    QElapsedTimer timer;
    timer.start();
    try {
        // With "sh -c", the argument after the script becomes $0, here the file that receives the
        // child's process id. "wait" keeps the shell alive past the 300 ms limit.
        RunProcessAndCapture(
            QStringList { "sh", "-c", "printf partial; sleep 60 & echo $! > \"$0\"; wait", sPidFile }, sOutput, 300);
        FAIL() << "the hanging program was not stopped";
    } catch (const EVelqError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("sh"))) << e.Message().toStdString();
    }
    EXPECT_LT(timer.elapsed(), 5000);
    // Output read before the limit is still delivered although the call throws.
    EXPECT_EQ(sOutput, QStringLiteral("partial"));
    QFile pidFile(sPidFile);
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t nChild = pidFile.readAll().trimmed().toInt();
    ASSERT_GT(nChild, 0);
    // The background child went with its group: gone, or a zombie waiting
    // for its new parent.
    const auto alive = [nChild] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(nChild));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        // The program name stands in parentheses and may itself contain ")", so the last one is
        // taken; the state letter follows after one blank.
        const qsizetype nEnd = line.lastIndexOf(')');
        return nEnd > 0 && line.mid(nEnd + 2, 1) != "Z";
    };
    QElapsedTimer grace;
    grace.start();
    while (alive() && grace.elapsed() < 2000)
        QThread::msleep(20);
    EXPECT_FALSE(alive());

    EXPECT_EQ(RunProcessAndCapture(QStringList { "sh", "-c", "printf ok" }, sOutput, 5000), 0);
    EXPECT_EQ(sOutput, QStringLiteral("ok"));
    // Closing stdout early is not the end of the program: the exit code 3 comes 0.2 s later and
    // must still be waited for.
    EXPECT_EQ(RunProcessAndCapture(QStringList { "sh", "-c", "exec >&-; sleep 0.2; exit 3" }, sOutput, 5000), 3);
}
