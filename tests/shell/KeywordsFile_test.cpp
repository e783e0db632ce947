/*
 * Checks that a keywords file beside the program replaces the reserved words and is copied in
 * normalised form to the data folder, whose copy is then preferred, and that the words stay as
 * they were without a file.
 */
#include "shell/KeywordsFile.h"

#include "core/Utils.h"
#include "sql/ReservedWordList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void WriteFile(const QString &sFileName, const QByteArray &bytes)
{
    QFile file(sFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct TResetWords
{
    // The word list is shared by the whole process, so it is restored on leaving the test, also
    // when an ASSERT returns early.
    ~TResetWords() { GetReservedWords().ResetToBuiltIn(); }
};

} // namespace

TEST(KeywordsFile, AFileBesideTheProgramIsCopiedIntoTheDataFolder)
{
    TResetWords reset;
    QTemporaryDir program;
    QTemporaryDir data;
    // The input mixes a UTF-8 byte order mark, both line endings and both cases. The words come
    // out upper-cased and sorted, and the copy has CRLF throughout and no mark.
    WriteFile(QDir(program.path()).filePath(QStringLiteral("keywords.txt")), "\xEF\xBB\xBFzeta\r\nalpha\nSelect\n");
    LoadKeywordsFile(data.path(), program.path());
    const QStringList ssWords { QStringLiteral("ALPHA"), QStringLiteral("SELECT"), QStringLiteral("ZETA") };
    EXPECT_EQ(GetReservedWords().Words(), ssWords);
    EXPECT_EQ(ReadFileBytes(QDir(data.path()).filePath(QStringLiteral("keywords.txt"))),
              QByteArray("ALPHA\r\nSELECT\r\nZETA\r\n"));

    // The data folder's file wins from now on.
    WriteFile(QDir(program.path()).filePath(QStringLiteral("keywords.txt")), "other\n");
    LoadKeywordsFile(data.path(), program.path());
    EXPECT_EQ(GetReservedWords().Words(), ssWords);
}

TEST(KeywordsFile, NoFileKeepsTheBuiltInWords)
{
    TResetWords reset;
    QTemporaryDir empty;
    const QStringList ssBefore = GetReservedWords().Words();
    LoadKeywordsFile(empty.path(), empty.path());
    EXPECT_EQ(GetReservedWords().Words(), ssBefore);
    EXPECT_FALSE(QFile::exists(QDir(empty.path()).filePath(QStringLiteral("keywords.txt"))));
}
