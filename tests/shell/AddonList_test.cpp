/*
 * Checks how Addon::LoadAddon turns a folder of .dms scripts into sorted "name=path" lines, and
 * how NameOf and PathOf take such a line apart.
 */
#include "shell/AddonList.h"

#include "core/VelqError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Takes raw bytes, so a test controls the encoding, byte order mark and line ends. The file is
// closed on return, before LoadAddon reads it.
void WriteScript(const QDir &Dir, const QString &sName, const QByteArray &Bytes)
{
    QFile file(Dir.filePath(sName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
}

} // namespace

TEST(AddonList, NamesComeFromTheLeadingCommentOrTheFileName)
{
    QTemporaryDir temp;
    const QDir dir(temp.path());
    WriteScript(dir, QStringLiteral("a.dms"), "// Title \r\nprintln(1);\r\n");
    WriteScript(dir, QStringLiteral("run=me.dms"), "println(2);\n");
    WriteScript(dir, QStringLiteral("bom.dms"), "\xEF\xBB\xBF// With a mark\nprintln(3);\n");
    // "// ツール" in Shift_JIS.
    WriteScript(dir, QStringLiteral("sjis.dms"), QByteArray::fromHex("2F2F20836381" "5B838B") + "\r\n");
    // A "=" of a title must not split the line early.
    WriteScript(dir, QStringLiteral("eq.dms"), "//x=1 tool\n");
    // Too short to be a title: the file name stays.
    WriteScript(dir, QStringLiteral("short.dms"), "//\n");
    // Has a title comment but not the .dms ending, so it is missing from the expected list.
    WriteScript(dir, QStringLiteral("notes.txt"), "// Not a script\n");
    // Ordinal, without regard to case.
    WriteScript(dir, QStringLiteral("b.dms"), "// beta\n");
    WriteScript(dir, QStringLiteral("c.dms"), "// Gamma\n");

    const QString sDir = temp.path() + u'/';
    // By character code alone "Gamma" (G is 0x47) would come before "beta" (b is 0x62); ignoring
    // case reverses them.
    const QStringList ssExpected {
        QStringLiteral("beta=") + sDir + QStringLiteral("b.dms"),
        QStringLiteral("Gamma=") + sDir + QStringLiteral("c.dms"),
        QStringLiteral("run me.dms=") + sDir + QStringLiteral("run=me.dms"),
        QStringLiteral("short.dms=") + sDir + QStringLiteral("short.dms"),
        QStringLiteral("Title=") + sDir + QStringLiteral("a.dms"),
        QStringLiteral("With a mark=") + sDir + QStringLiteral("bom.dms"),
        QStringLiteral("x 1 tool=") + sDir + QStringLiteral("eq.dms"),
        QStringLiteral("ツール=") + sDir + QStringLiteral("sjis.dms"),
    };
    const QStringList ssAddon = Addon::LoadAddon(temp.path());
    EXPECT_EQ(ssAddon, ssExpected);
    // The first "=" is the separator, which is why names have theirs replaced by a space. The path
    // keeps its own: "run me.dms=.../run=me.dms" still gives the full path.
    EXPECT_EQ(Addon::NameOf(ssAddon.value(6)), QStringLiteral("x 1 tool"));
    EXPECT_EQ(Addon::PathOf(ssAddon.value(2)), sDir + QStringLiteral("run=me.dms"));
}

TEST(AddonList, AMissingFolderIsEmptyAndAFolderNamedLikeAScriptFails)
{
    QTemporaryDir temp;
    EXPECT_TRUE(Addon::LoadAddon(temp.filePath(QStringLiteral("none"))).isEmpty());
    // A folder that matches by name is treated as a script, and failing to read it throws instead
    // of dropping the entry.
    ASSERT_TRUE(QDir(temp.path()).mkdir(QStringLiteral("x.dms")));
    EXPECT_THROW(Addon::LoadAddon(temp.path()), EFileError);
}
