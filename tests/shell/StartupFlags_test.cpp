/*
 * Checks how "name=value" lines set the process-wide switches CryptMode, UseInstallKey2 and
 * FileCryptVersion. ApplyFlags works on lines already read, while LoadFlagsFile takes them from
 * flags.txt in a given folder. A rejected value leaves its switch alone and is logged, and a
 * summary of the values in force follows.
 */
#include "shell/StartupFlags.h"

#include "core/AESCrypt.h"
#include "core/Crypt.h"

#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Puts the three switches back to their defaults around each test.
class StartupFlags : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        CryptMode = cmRijndaelCTR_HMAC;
        UseInstallKey2 = false;
        FileCryptVersion = 2;
    }
};

} // namespace

TEST_F(StartupFlags, AppliesValidValuesAndLogsInvalidOnes)
{
    TLogCapture log;
    // Names match without regard to case, and blanks around name and value are dropped. The value
    // 8 is refused, while an empty value keeps the 2 and is not logged as invalid.
    ApplyFlags({ QStringLiteral("useinstallkey2 = 1 "), QStringLiteral("CryptMode=8"), QStringLiteral("FileCryptVersion=") });
    EXPECT_EQ(CryptMode, cmRijndaelCTR_HMAC);
    EXPECT_TRUE(UseInstallKey2);
    EXPECT_EQ(FileCryptVersion, 2);
    EXPECT_EQ(log.Lines(QStringLiteral("I")),
              (QStringList { QStringLiteral("flags.txt: invalid CryptMode value: 8"),
                             QStringLiteral("flags.txt: CryptMode=11, UseInstallKey2=1, FileCryptVersion=2") }));
}

TEST_F(StartupFlags, ReadsTheFileBesideTheProgram)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("flags.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The byte order mark must not become part of the first name, or "cryptmode" would go
    // unrecognised. The literal is split after it because "c" is a hexadecimal digit and would
    // otherwise extend the \xBF escape.
    file.write("\xEF\xBB\xBF" "cryptmode = 7\r\nFileCryptVersion=1\r\nUseInstallKey2=yes\r\n");
    // Closing flushes the buffered bytes, so the loader sees the whole file.
    file.close();
    TLogCapture log;
    LoadFlagsFile(dir.path());
    EXPECT_EQ(CryptMode, cmRijndaelCBC);
    EXPECT_EQ(FileCryptVersion, 1);
    EXPECT_EQ(log.Lines(QStringLiteral("I")),
              (QStringList { QStringLiteral("flags.txt: invalid UseInstallKey2 value: yes"),
                             QStringLiteral("flags.txt: CryptMode=7, UseInstallKey2=0, FileCryptVersion=1") }));
}

TEST_F(StartupFlags, MissingOrUnreadableFilesKeepTheDefaults)
{
    QTemporaryDir dir;
    {
        TLogCapture log;
        LoadFlagsFile(dir.path());
        // A missing file is normal and logs nothing, not even the summary.
        EXPECT_TRUE(log.Lines(QStringLiteral("I")).isEmpty());
    }
    // A folder where the file should be cannot be read as one.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("flags.txt")));
    TLogCapture log;
    LoadFlagsFile(dir.path());
    const QStringList lines = log.Lines(QStringLiteral("I"));
    // ASSERT stops the test here, because lines[0] below needs an entry.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("flags.txt could not be loaded: "))) << lines[0].toStdString();
    EXPECT_EQ(CryptMode, cmRijndaelCTR_HMAC);
}
