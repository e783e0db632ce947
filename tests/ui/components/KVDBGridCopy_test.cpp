/*
 * Checks the helpers behind the grid's copy and paste with literal input, so no grid or clipboard
 * takes part. One group covers the two clipboard formats, an HTML envelope and a length-prefixed
 * binary block; the other covers how single cell texts, colours and pasted lines are read. The
 * date checks replace the shared default format settings and put them back at the end.
 */
#include "core/FormatSettings.h"
#include "ui/components/KVDBGridCopy.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace KVDBGridCopy;

TEST(KVDBGridCopyTest, HtmlEnvelopeOffsetsFollowTheFragmentLength)
{
    const QByteArray env = HtmlClipBoardData(QStringLiteral("<table></table>\r\n")); // F = 17
    EXPECT_EQ(env.size(), 161);
    EXPECT_TRUE(env.startsWith("Version:0.9\r\nStartHTML:00000097\r\nEndHTML:00000159\r\n"
                               "StartFragment:00000120\r\nEndFragment:00000137\r\n<!--StartFragment -->\r\n"));
    EXPECT_EQ(env.indexOf("<table>"), 120);
    EXPECT_EQ(env.indexOf("<!--EndFragment-->"), 139);
    EXPECT_TRUE(env.endsWith("<!--EndFragment-->\r\n\r\n"));
    // Offsets count UTF-8 bytes, not characters.
    const QByteArray wide = HtmlClipBoardData(QStringLiteral("表\r\n"));
    EXPECT_TRUE(wide.contains("EndHTML:00000147\r\n"));
    EXPECT_EQ(wide.size(), 5 + 144);
}

TEST(KVDBGridCopyTest, PrivateBlockRoundTripsAndUnsoundLengthsAreIgnored)
{
    const QString text = QStringLiteral("1\ta\\nb\t\u200B(NULL)\u200B\r\n");
    const QByteArray block = PrivateBlock(text);
    // The text has 17 UTF-16 units, so 34 bytes stand between a four-byte little-endian length and
    // eight zero bytes: 46 in all.
    ASSERT_EQ(block.size(), text.size() * 2 + 12);
    EXPECT_EQ(qFromLittleEndian<qint32>(block.constData()), text.size() * 2);
    EXPECT_EQ(block.mid(4, 2), QByteArray("1\0", 2));
    EXPECT_EQ(block.right(8), QByteArray(8, '\0'));
    EXPECT_EQ(ReadPrivateBlock(block), text);
    EXPECT_EQ(ReadPrivateBlock(PrivateBlock(QString())), QString());

    const auto withLength = [&](qint32 n) {
        QByteArray b = block;
        qToLittleEndian<qint32>(n, b.data());
        return b;
    };
    // Refused are a negative length, an odd one, which would split a UTF-16 unit, and 44, which
    // exceeds the 42 bytes behind the length field.
    for (const qint32 n : { -2, 3, static_cast<qint32>(block.size() - 2) })
        EXPECT_FALSE(ReadPrivateBlock(withLength(n))) << n;
    // The upper limit includes the zero tail: 42 bytes read as 21 units, the 17 of the text and
    // four null characters.
    EXPECT_EQ(ReadPrivateBlock(withLength(static_cast<qint32>(block.size() - 4))).value().size(),
              (block.size() - 4) / 2);
    EXPECT_FALSE(ReadPrivateBlock(QByteArray("\x02\0", 2)));
}

TEST(KVDBGridCopyTest, NumbersColoursAndNullMarkers)
{
    for (const char *number : { "007", "42", "-4.5", "1E3", " 12 " })
        EXPECT_TRUE(IsNumberString(QString::fromLatin1(number))) << number;
    for (const char *text : { "", "'x", "12a", "0x1F" })
        EXPECT_FALSE(IsNumberString(QString::fromLatin1(text))) << text;

    // The lowest byte is red, so the outer two bytes change places; the top byte is dropped, as
    // the next case shows.
    EXPECT_EQ(ColorToRGB(0x00ADE787), 0x87E7AD);
    EXPECT_EQ(ColorToRGB(0x1FFFFFFF), 0xFFFFFF);
    EXPECT_EQ(HtmlColor(0x00ADE787), QStringLiteral("#87E7AD"));
    EXPECT_EQ(HtmlColor(0x000000FF), QStringLiteral("#FF0000"));

    for (const QString &marker : { QStringLiteral("\u200B(NULL)\u200B"), QStringLiteral("\u200B\u200B"),
                                   QStringLiteral("\u200B") })
        EXPECT_TRUE(IsNullMarker(marker));
    for (const QString &text : { QStringLiteral("(NULL)"), QString(), QStringLiteral("NULL") })
        EXPECT_FALSE(IsNullMarker(text));
}

TEST(KVDBGridCopyTest, PasteLinesAndDateShapes)
{
    // Each of CR LF, LF and CR ends one line. Empty lines survive between texts but not at the
    // end.
    EXPECT_EQ(SplitPasteLines(QStringLiteral("a\r\n\nb\rc\r\n\r\n\r")),
              QStringList({ QStringLiteral("a"), QString(), QStringLiteral("b"), QStringLiteral("c") }));
    EXPECT_TRUE(SplitPasteLines(QStringLiteral("\r")).isEmpty());

    const TFormatSettings saved = DefaultFormatSettings();
    SetDefaultFormatSettings(TFormatSettings()); // yyyy/mm/dd with "/"
    EXPECT_EQ(ReshapeDateCell(QStringLiteral("20240115"), false), QStringLiteral("2024/01/15"));
    EXPECT_EQ(ReshapeDateCell(QStringLiteral("240115"), false), QStringLiteral("24/01/15"));
    EXPECT_EQ(ReshapeDateCell(QStringLiteral("2024-01-15"), false), QStringLiteral("2024/01/15"));
    EXPECT_EQ(ReshapeDateCell(QStringLiteral("20240115 10:20"), true), QStringLiteral("2024/01/15 10:20"));
    EXPECT_EQ(ReshapeDateCell(QStringLiteral("20240115 10:20"), false), QStringLiteral("20240115 10:20"));
    TFormatSettings dashed;
    dashed.ShortDateFormat = QStringLiteral("dd-mm-yyyy");
    dashed.DateSeparator = u'-';
    SetDefaultFormatSettings(dashed);
    EXPECT_EQ(ReshapeDateCell(QStringLiteral("15/01/2024"), false), QStringLiteral("15-01-2024"));
    // Bare digits are split only under the year-first format; here they stay as typed.
    EXPECT_EQ(ReshapeDateCell(QStringLiteral("20240115"), false), QStringLiteral("20240115"));
    SetDefaultFormatSettings(saved);
}
