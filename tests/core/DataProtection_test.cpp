/*
 * Checks that sealed data opens again only with the same key file and label, and that a machine
 * identity is taken from the first usable file in a list. The tests work on files in a temporary
 * directory. Protect creates the key file when there is none, while Unprotect must not.
 */
#include "core/DataProtection.h"
#include "core/MachineIdentity.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Copies the characters without the terminating null, so the block is exactly as long as the text.
CryptoPP::SecByteBlock Block(const char *text)
{
    return CryptoPP::SecByteBlock(reinterpret_cast<const CryptoPP::byte *>(text), std::strlen(text));
}

// Opening for writing truncates, so the old content is replaced whole. The ASSERT leaves just this
// helper: the calling test runs on after a failed open.
void WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(DataProtection, SealsForOneUserKeyAndPurpose)
{
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(QStringLiteral("conf/dataprotection.key"));
    const TDataProtection protection(keyFile);
    EXPECT_FALSE(protection.Unprotect(QByteArray(40, '\1'), "label").has_value());
    EXPECT_FALSE(QFileInfo::exists(keyFile)) << "reading must never create a key";

    const auto blob = protection.Protect(Block("32 bytes of installation secret"), "label");
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(QFileInfo(keyFile).size(), 32);
    EXPECT_EQ(
        QFileInfo(keyFile).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // The mask keeps the group and other bits, which must all be clear on the directory that
    // Protect created.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("conf"))).permissions() & 0x00FF, QFileDevice::Permissions());

    const auto data = protection.Unprotect(*blob, "label");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data, Block("32 bytes of installation secret"));
    // Sealing the same data twice must give different blobs, so blobs can't be compared to find
    // equal contents.
    EXPECT_NE(*protection.Protect(Block("32 bytes of installation secret"), "label"), *blob);

    QByteArray damaged = *blob;
    // A single flipped bit must make the whole blob unreadable rather than return altered data.
    damaged[20] = char(damaged[20] ^ 1);
    EXPECT_FALSE(protection.Unprotect(damaged, "label").has_value());
    EXPECT_FALSE(protection.Unprotect(*blob, "other").has_value());
    EXPECT_FALSE(TDataProtection(dir.filePath(QStringLiteral("other.key"))).Unprotect(*blob, "label").has_value());

    // A damaged key file is left alone: replacing it would orphan its secrets.
    WriteFile(keyFile, "short");
    EXPECT_FALSE(protection.Protect(Block("x"), "label").has_value());
    EXPECT_EQ(QFileInfo(keyFile).size(), 5);
}

TEST(MachineIdentity, TakesTheFirstReadableNonEmptySource)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty"));
    const QString id = dir.filePath(QStringLiteral("machine-id"));
    const QString uuid = dir.filePath(QStringLiteral("product_uuid"));
    // Whitespace alone counts as empty, so this file is passed over like a missing one.
    WriteFile(empty, " \n");
    WriteFile(id, "0f3c9d4e2b8a4c1e9d7f6a5b4c3d2e1f\n");
    WriteFile(uuid, "4c4c4544-0042-3510-8052-b7c04f4a3132\n");
    const QString missing = dir.filePath(QStringLiteral("missing"));
    // List order decides: id wins although uuid is readable too, and its trailing newline is
    // removed.
    EXPECT_EQ(ReadMachineIdentity({ missing, empty, id, uuid }), QStringLiteral("0f3c9d4e2b8a4c1e9d7f6a5b4c3d2e1f"));
    EXPECT_EQ(ReadMachineIdentity({ missing, uuid }), QStringLiteral("4c4c4544-0042-3510-8052-b7c04f4a3132"));
    EXPECT_EQ(ReadMachineIdentity({ missing, empty }), QString());
    EXPECT_EQ(GetMachineIdentity(), GetMachineIdentity());
}
