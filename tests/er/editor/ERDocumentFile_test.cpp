/*
 * Checks how a document file is recognised, locked and saved, using real files in a temporary
 * folder. The format number is read from the first line and decides whether a warning is shown.
 * Opening takes a lock that other windows and processes respect, and whoever comes second can
 * still read. Saving has to end with either the complete new file or the untouched old one, with
 * the lock held in both cases.
 */
#include "er/editor/ERDocumentFile.h"

#include "core/VelqError.h"
#include "er/model/ERTypes.h"

#include "support/FileSizeLimit.h"

#include "ERLockingChild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

// A file that cannot be opened gives the same empty result as an empty file, so compare against
// known content.
QByteArray ReadBytes(const QString &sPath)
{
    QFile File(sPath);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

void WriteBytes(const QString &sPath, const QByteArray &Bytes)
{
    QFile File(sPath);
    // A failed assertion leaves just this helper; the calling test runs on.
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Bytes);
}

} // namespace

TEST(ERDocumentFile, FormatNumberOfTheFirstLine)
{
    const struct
    {
        // Format 21 is the one accepted silently; 20 and 22 warn as older and newer. A byte order
        // mark before the header is skipped, and a header on a later line does not count. -1
        // stands for no header and gives no warning.
        QByteArray Head;
        int nFormat;
        bool bWarning;
    } cases[] = {
        {"# Kq:ER FORMAT:20\r\n[Manager]", 20, true},
        {"# Kq:ER FORMAT:22\n", 22, true},
        {"# Kq:ER FORMAT:21\r\n", 21, false},
        {"\xEF\xBB\xBF# Kq:ER FORMAT:20\r\n", 20, true},
        {"[Manager]\r\n# Kq:ER FORMAT:20", -1, false},
        {"\xEF\xBB", -1, false},
        {"", -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Head.toStdString());
        EXPECT_EQ(TERDocumentFile::FormatNumber(c.Head), c.nFormat);
        EXPECT_EQ(!TERDocumentFile::FormatWarning(c.nFormat, QStringLiteral("a.kqer")).isEmpty(), c.bWarning);
    }
    EXPECT_TRUE(TERDocumentFile::FormatWarning(20, QStringLiteral("a.kqer")).contains(QStringLiteral("古いバージョン")));
    EXPECT_TRUE(TERDocumentFile::FormatWarning(22, QStringLiteral("a.kqer")).contains(QStringLiteral("より新しいバージョン")));
    EXPECT_TRUE(TERDocumentFile::FormatWarning(22, QStringLiteral("a.kqer")).endsWith(QStringLiteral("\r\ra.kqer")));
    // A header with an unreadable number is an error, unlike a missing header, which gives -1.
    EXPECT_THROW(TERDocumentFile::FormatNumber(QByteArray("# Kq:ER FORMAT:xx\r\n")), EERError);
}

TEST(ERDocumentFile, TheLockBindsOtherWindowsAndProcesses)
{
    QTemporaryDir Dir;
    const QString sPath = Dir.filePath(QStringLiteral("a.kqer"));
    WriteBytes(sPath, "# Kq:ER FORMAT:21\r\n");

    TERDocumentFile First;
    ASSERT_TRUE(First.Open(sPath));
    EXPECT_TRUE(First.IsLocked());
    EXPECT_EQ(First.ReadAll(), QByteArray("# Kq:ER FORMAT:21\r\n"));
    {
        // Another window of this process: read-only, still readable.
        TERDocumentFile Second;
        // False means opened without the lock, not failed, which is why reading works on the next
        // line.
        EXPECT_FALSE(Second.Open(sPath));
        EXPECT_EQ(Second.ReadAll(), QByteArray("# Kq:ER FORMAT:21\r\n"));
        EXPECT_TRUE(TERDocumentFile::IsLockedElsewhere(sPath));
    }
    First.Close();
    EXPECT_FALSE(TERDocumentFile::IsLockedElsewhere(sPath));

    // The lock is now held by a separate process, so this also covers a lock that a list kept
    // inside this process would miss.
    TLockingChild Child(sPath);
    ASSERT_TRUE(Child.Locked());
    EXPECT_FALSE(First.Open(sPath));
    Child.End();
    EXPECT_TRUE(First.Open(sPath));

    // A missing file and a folder throw, which keeps them apart from the false of a locked file.
    EXPECT_THROW(First.Open(Dir.filePath(QStringLiteral("missing.kqer"))), EFileError);
    EXPECT_THROW(First.Open(Dir.path()), EFileError);
}

TEST(ERDocumentFile, SaveWritesANewCopyAndKeepsTheOldOnFailure)
{
    QTemporaryDir Dir;
    const QString sPath = Dir.filePath(QStringLiteral("a.kqer"));
    const QStringList ssLines {QStringLiteral("# Kq:ER FORMAT:21"), QStringLiteral("[Manager]"), QStringLiteral("Author=日本")};

    TERDocumentFile File;
    // Saving needs no Open before it: it creates the file and takes the lock itself.
    EXPECT_TRUE(File.Save(sPath, ssLines));
    // The file starts with a UTF-8 byte order mark, and each line ends in CR LF, the last one
    // included.
    EXPECT_EQ(ReadBytes(sPath), QByteArray("\xEF\xBB\xBF# Kq:ER FORMAT:21\r\n[Manager]\r\nAuthor=") + QStringLiteral("日本").toUtf8() + "\r\n");
    EXPECT_TRUE(File.IsLocked());
    EXPECT_TRUE(TERDocumentFile::IsLockedElsewhere(sPath));

    // A write that fails half-way leaves the old file whole, and locked.
    const QByteArray Old = ReadBytes(sPath);
    QStringList ssBig = ssLines;
    // These 1000 characters push the new text past the limit of 512 set below, so the write must
    // break off.
    ssBig << QString(1000, QLatin1Char('x'));
    {
        TFileSizeLimit Limit(512);
        EXPECT_THROW(File.Save(sPath, ssBig), EFileError);
    }
    EXPECT_EQ(ReadBytes(sPath), Old);
    EXPECT_TRUE(File.IsLocked());
    // No partial or temporary file may stay behind in the folder after the failure.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("a.kqer")});

    // A target another window holds is refused untouched; our own file stays locked.
    const QString sOther = Dir.filePath(QStringLiteral("b.kqer"));
    WriteBytes(sOther, "held");
    TERDocumentFile Holder;
    ASSERT_TRUE(Holder.Open(sOther));
    EXPECT_THROW(File.Save(sOther, ssLines), EFileError);
    EXPECT_EQ(ReadBytes(sOther), QByteArray("held"));
    // The refused target must not become the current file name, or the next save would go to the
    // wrong file.
    EXPECT_EQ(File.FileName(), sPath);
    EXPECT_TRUE(File.IsLocked());

    // An unwritable folder: error, nothing lost.
    EXPECT_THROW(File.Save(Dir.filePath(QStringLiteral("no/such/c.kqer")), ssLines), EFileError);
    EXPECT_EQ(ReadBytes(sPath), Old);
    EXPECT_TRUE(File.IsLocked());
}
