/*
 * Runs the path conversions and Wine detection against a registry held in memory. A test fills a
 * TFakeWineRegistry, hands it over with Install and then calls the functions under test, which
 * read it through TWineRegistrySource. The installed source is shared state outside the fixture,
 * so TearDown puts nullptr back after each test.
 */
#include "core/VelqError.h"
#include "core/Wine.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class TFakeWineRegistry : public TWineRegistrySource
{
public:
    bool bWineKey = true;
    std::map<QString, QByteArray> Devices;
    int nFailures = 0;
    // Points at a counter owned by the test, because the source itself is given away on Install.
    // Null means nothing is counted.
    int *pReads = nullptr;

    bool HasWineKey() override { return bWineKey; }
    std::optional<QByteArray> ReadMountedDevice(const QString &sValueName) override
    {
        if (pReads)
            ++*pReads;
        if (nFailures > 0) {
            --nFailures;
            throw EVelqError(QStringLiteral("access denied"));
        }
        const auto it = Devices.find(sValueName);
        return it == Devices.end() ? std::nullopt : std::optional<QByteArray>(it->second);
    }
};

// The length is given explicitly because the bare literal would end at the zero byte. The two
// bytes are one slash in little-endian UTF-16.
const QByteArray kRoot("/\0", 2);

class WineTest : public ::testing::Test
{
protected:
    void TearDown() override { SetWineRegistrySource(nullptr); }
    void Install(std::unique_ptr<TFakeWineRegistry> source) { SetWineRegistrySource(std::move(source)); }
};

} // namespace

TEST_F(WineTest, NativeAnswersNoAndKeepsPaths)
{
    EXPECT_FALSE(IsWine());
    EXPECT_EQ(WindowsPathToWinePath(QStringLiteral("Z:\\home\\a.sql")), QStringLiteral("Z:\\home\\a.sql"));
    EXPECT_EQ(WinePathToWindowsPath(QStringLiteral("/home/a.sql")), QStringLiteral("/home/a.sql"));
}

TEST_F(WineTest, ConvertsOnTheRootDrive)
{
    auto source = std::make_unique<TFakeWineRegistry>();
    source->Devices[QStringLiteral("\\DosDevices\\Z:")] = kRoot;
    Install(std::move(source));
    ASSERT_TRUE(IsWine());
    EXPECT_EQ(WindowsPathToWinePath(QStringLiteral("Z:\\home\\user\\a.sql")), QStringLiteral("/home/user/a.sql"));
    EXPECT_EQ(WindowsPathToWinePath(QStringLiteral("z:\\tmp")), QStringLiteral("/tmp"));
    // C: is not the root drive, so the drive stays and just the slashes turn.
    EXPECT_EQ(WindowsPathToWinePath(QStringLiteral("C:\\a\\b")), QStringLiteral("C:/a/b"));
    EXPECT_EQ(WinePathToWindowsPath(QStringLiteral("/home/user/a.sql")), QStringLiteral("Z:\\home\\user\\a.sql"));
    EXPECT_EQ(WinePathToWindowsPath(QStringLiteral("rel/a.sql")), QStringLiteral("rel\\a.sql"));
    EXPECT_EQ(WinePathToWindowsPath(QString()), QString());
}

TEST_F(WineTest, RootDriveFromTheFirstValueFound)
{
    struct Case
    {
        const char *szName;
        std::map<QString, QByteArray> Devices;
        const char *szExpected;
    };
    // In the second case Y is found first and holds "ho", so the search stops there and falls back
    // to Z, although X holds the root. In the third, one byte is too short for a character and
    // does not count as found, so W decides.
    const Case cases[] = {
        { "Y holds the root", { { QStringLiteral("\\DosDevices\\Y:"), kRoot } }, "Y:\\a" },
        { "first holds another path",
          { { QStringLiteral("\\DosDevices\\Y:"), QByteArray("h\0o\0", 4) }, { QStringLiteral("\\DosDevices\\X:"), kRoot } },
          "Z:\\a" },
        { "one-byte value skipped",
          { { QStringLiteral("\\DosDevices\\Z:"), QByteArray("/", 1) }, { QStringLiteral("\\DosDevices\\W:"), kRoot } },
          "W:\\a" },
    };
    for (const Case &c : cases) {
        auto source = std::make_unique<TFakeWineRegistry>();
        source->Devices = c.Devices;
        Install(std::move(source));
        EXPECT_EQ(WinePathToWindowsPath(QStringLiteral("/a")), QString::fromLatin1(c.szExpected)) << c.szName;
    }
}

TEST_F(WineTest, FailingReadReachesTheCallerAndIsRetried)
{
    int nReads = 0;
    auto source = std::make_unique<TFakeWineRegistry>();
    source->nFailures = 1;
    source->pReads = &nReads;
    source->Devices[QStringLiteral("\\DosDevices\\Z:")] = kRoot;
    Install(std::move(source));
    EXPECT_THROW(IsWine(), EVelqError);
    EXPECT_TRUE(IsWine());
    // Taken after the first success, so the test does not depend on how many reads that success
    // needed.
    const int nAfter = nReads;
    EXPECT_TRUE(IsWine());
    EXPECT_EQ(nReads, nAfter) << "answer is cached";
}
