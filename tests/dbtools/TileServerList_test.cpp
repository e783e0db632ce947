/*
 * Loads a small tile server file into the registry and checks which lines become servers, which
 * are logged as errors and which are passed over silently. It then loads a missing file into the
 * same registry, which must drop what was read before.
 */
#include "dbtools/TileServerList.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The file is closed, and so flushed, when the function returns; Load() then reads it complete.
QString Write(const QTemporaryDir &Dir, const QByteArray &Bytes)
{
    const QString sFileName = Dir.filePath(QStringLiteral("TileServerList.txt"));
    QFile file(sFileName);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
    return sFileName;
}

// Joins the five fields with bars, so one list comparison checks each server and their order.
QString Describe(const TTileServer &Server)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(Server.Name, Server.Url)
        .arg(Server.MinZoomLevel)
        .arg(Server.MaxZoomLevel)
        .arg(Server.Attribution);
}

} // namespace

TEST(TileServerList, ReadsTheFileLineByLineAndSkipsWhatItCannotTake)
{
    QTemporaryDir dir;
    // Starts with a UTF-8 byte order mark, which must not end up in the first name.
    const QString sFileName = Write(dir,
        "\xEF\xBB\xBF"
        "Standard,https://{s}.tiles.test/{z}/{x}/{y}.png,0,19,\"&copy; <a href=\"\"https://a.test\"\">A</a>, B, C\"\r\n"
        "\r\n"
        "# a remark without commas\r\n"
        "Four,https://four.test/{z}/{x}/{y}.png,0,18\r\n"
        "Bad zoom,https://bad.test/{z}/{x}/{y}.png,zero,18,x\r\n"
        "Standard,https://again.test/{z}/{x}/{y}.png,0,18,again\r\n"
        "standard, https://case.test/{z}/{x}/{y}.png,2,18, spaced ,sixth field\n"
        "\xE5\x9C\xB0\xE5\x9B\xB3,https://jp.test/{z}/{x}/{y}.png,5,17,jp");
    TTileServerRegistry registry;
    TLogCapture log;
    registry.Load(sFileName);
    const QStringList ssLogged = log.Lines(QStringLiteral("E"));
    ASSERT_EQ(ssLogged.size(), 2);
    EXPECT_TRUE(ssLogged[0].contains(QStringLiteral("(line 5)"))) << ssLogged[0].toStdString();
    EXPECT_TRUE(ssLogged[1].contains(QStringLiteral("(line 6)"))) << ssLogged[1].toStdString();
    QStringList ssRead;
    for (const auto &server : registry.List())
        ssRead << Describe(*server);
    // Doubled quotes become single ones, blanks around a field are kept, and a sixth field is
    // ignored.
    EXPECT_EQ(ssRead,
        QStringList({
            QStringLiteral("Standard|https://{s}.tiles.test/{z}/{x}/{y}.png|0|19|&copy; <a "
                           "href=\"https://a.test\">A</a>, B, C"),
            QStringLiteral("standard| https://case.test/{z}/{x}/{y}.png|2|18| spaced "),
            QStringLiteral("地図|https://jp.test/{z}/{x}/{y}.png|5|17|jp"),
        }));
    EXPECT_EQ(registry.DefaultName(), QStringLiteral("Standard"));
    // Names differ by case: "standard" is the entry with minimum zoom 2, not "Standard" with 0.
    ASSERT_NE(registry.Find(QStringLiteral("standard")), nullptr);
    EXPECT_EQ(registry.Find(QStringLiteral("standard"))->MinZoomLevel, 2);
    EXPECT_EQ(registry.Find(QStringLiteral("Four")), nullptr);

    // A missing file leaves none, also after a file was read.
    registry.Load(dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_TRUE(registry.List().empty());
    EXPECT_TRUE(registry.DefaultName().isEmpty());
    EXPECT_EQ(registry.Find(QStringLiteral("Standard")), nullptr);
}
