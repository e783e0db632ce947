#include "core/RunProcess.h"

#include <gtest/gtest.h>

TEST(RunProcessTest, CapturesOutputAndExitCode)
{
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
        QString sOutput = QStringLiteral("stale");
        EXPECT_EQ(RunProcessAndCapture(c.Arguments, sOutput), c.nExpected) << c.Arguments.join(u' ').toStdString();
        EXPECT_EQ(sOutput, QString::fromUtf8(c.sOutput));
    }
}

TEST(RunProcessTest, CommandLineIsSplitWithoutAShell)
{
    QString sOutput;
    EXPECT_EQ(RunProcessAndCapture(QStringLiteral("printf \"%s|\" \"a b\" '$HOME' ;"), sOutput), 0);
    EXPECT_EQ(sOutput, QStringLiteral("a b|'$HOME'|;|"));
}

TEST(RunProcessTest, LargeOutputIsReadWhileTheProgramRuns)
{
    QString sOutput;
    EXPECT_EQ(RunProcessAndCapture(QStringList { "sh", "-c", "head -c 300000 /dev/zero | tr '\\0' x" }, sOutput), 0);
    EXPECT_EQ(sOutput.size(), 300000);
}
