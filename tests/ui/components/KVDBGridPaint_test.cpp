#include "ui/components/KVDBGridPaint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace KVDBGridPaint;

TEST(KVDBGridPaint, AlternateRowTints)
{
    struct Case
    {
        TBackgroundColorIndex index;
        TColor color;
        TColor expected;
    } cases[] = {
        { bciBlue, kWhite, RgbColor(217, 230, 255) },
        { bciNone, kWhite, kWhite },
        { bciOrange, RgbColor(100, 200, 200), RgbColor(160, 190, 170) },
        { bciGreen, kWhite, RgbColor(230, 255, 230) },
        { bciGray, kWhite, RgbColor(230, 230, 230) },
        // Dark colours gain 50 per channel of the set, at most 255.
        { bciGray, RgbColor(30, 40, 220), RgbColor(80, 90, 255) },
        { bciPurple, RgbColor(30, 40, 50), RgbColor(80, 40, 100) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(AlternateRowTint(c.color, c.index), c.expected) << c.index;

    TDrawBackInput input { kWhite, true, false, false, {}, nullptr, false, {}, 0, 0, 0, 0, bciBlue, 2 };
    EXPECT_EQ(DrawBackColor(input), RgbColor(217, 230, 255));
    input.nRecNo = 3;
    EXPECT_EQ(DrawBackColor(input), kWhite);
}

TEST(KVDBGridPaint, BackgroundsForKeysMarkersAndTheFocusMarker)
{
    TGridMarker marker;
    TDrawBackInput input { kWhite, true, true, true, QStringLiteral("xxABCxx"), &marker, false,
                           QStringLiteral("xxABCxx"), 0x00AACCFF, 0x00DDFFFF, 0x0066FFFF, 0, bciNone, 1 };
    EXPECT_EQ(DrawBackColor(input), 0x00AACCFF);
    input.bKey = false;
    EXPECT_EQ(DrawBackColor(input), 0x00DDFFFF);
    input.bRequired = false;
    input.bShowFocusMarker = true;
    // No marker: the focus marker tints.
    EXPECT_EQ(DrawBackColor(input), Blend(kWhite, kBlue, 10));
    marker.SetText(QStringLiteral("abc"));
    EXPECT_EQ(DrawBackColor(input), 0x0066FFFF);
    marker.SetText(QStringLiteral("zzz"));
    EXPECT_EQ(DrawBackColor(input), kWhite);
    // A dark base blends the key colour in.
    input.Base = RgbColor(20, 20, 20);
    input.bKey = true;
    input.nMergeKeyDarkColorPct = 50;
    EXPECT_EQ(DrawBackColor(input), Blend(RgbColor(20, 20, 20), 0x00AACCFF, 50));

    int nPos = -1;
    int nLen = 0;
    marker.SetText(QStringLiteral("abc"));
    ASSERT_TRUE(FindMarker(marker, QStringLiteral("xxABCxx"), nPos, nLen));
    EXPECT_EQ(nPos, 2);
    EXPECT_EQ(nLen, 3);
    marker.SetText(QStringLiteral("/b*c/"));
    ASSERT_TRUE(FindMarker(marker, QStringLiteral("xxac"), nPos, nLen));
    EXPECT_EQ(nPos, 3);
    marker.SetText(QStringLiteral("//"));
    EXPECT_FALSE(FindMarker(marker, QStringLiteral("abc"), nPos, nLen));
}

TEST(KVDBGridPaint, NumbersHexPairsAndLineBreaks)
{
    struct Case
    {
        const char *text;
        const char *sign;
        QStringList groups;
        const char *rest;
    } cases[] = {
        { "-1234567.25", "-", { "1", "234", "567" }, ".25" },
        { "123", "", { "123" }, "" },
        { "1E10", "", { "1" }, "E10" },
        { "+12345", "+", { "12", "345" }, "" },
    };
    for (const Case &c : cases) {
        const TNumberSegments s = NumberSegments(QString::fromLatin1(c.text));
        EXPECT_EQ(s.sSign, c.sign) << c.text;
        EXPECT_EQ(s.lstGroups, c.groups) << c.text;
        EXPECT_EQ(s.sRest, c.rest) << c.text;
    }
    EXPECT_EQ(HexPairs(QStringLiteral("0AFF1")), (QStringList { "0A", "FF", "1" }));

    const QList<TTextRun> runs = SplitLineBreaks(QStringLiteral("a\r\nb\rc\nd"));
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[0].Break, lbCrLf);
    EXPECT_EQ(runs[1].Break, lbCr);
    EXPECT_EQ(runs[2].Break, lbLf);
    EXPECT_EQ(runs[3].sText, "d");
    EXPECT_EQ(runs[3].Break, lbNone);
    EXPECT_EQ(LineBreakGlyph(lbCrLf).first().size(), 4);
}

TEST(KVDBGridPaint, SwatchesSridNotesZonesAndMemos)
{
    TColor color = 0;
    bool bLong = false;
    for (const char *text : { "#FF0000", "#f00", "red" }) {
        EXPECT_TRUE(WebColorOfText(QString::fromLatin1(text), color, bLong)) << text;
        EXPECT_EQ(color, 0x000000FF) << text;
    }
    for (const char *text : { "grey", "#F00 ", "#12345G", "#12", "reddish" })
        EXPECT_FALSE(WebColorOfText(QString::fromLatin1(text), color, bLong)) << text;
    WebColorOfText(QStringLiteral("#FF0000"), color, bLong);
    EXPECT_EQ(SwatchRect(QRect(10, 20, 100, 24), 30, 20, bLong), QRect(10 + 30 + 5 + 2, 25, 12, 12));

    EXPECT_TRUE(NeedsSridNote(QStringLiteral("SRID=4326;POINT(1 2)")));
    EXPECT_FALSE(NeedsSridNote(QStringLiteral("SRID=3857;POINT(1 2)")));
    EXPECT_FALSE(NeedsSridNote(QStringLiteral("POINT(1 2)")));

    EXPECT_EQ(TimeZoneSuffix(0), "");
    EXPECT_EQ(TimeZoneSuffix(-5 * 3600), "-05:00");
    EXPECT_EQ(TimeZoneSuffix(9 * 3600 + 30 * 60), "+09:30");
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "EST5");
    tzset();
    EXPECT_EQ(LocalTimeZoneSuffix(), "-05:00");
    qputenv("TZ", "UTC0");
    tzset();
    EXPECT_EQ(LocalTimeZoneSuffix(), "");
    if (oldTz.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();

    EXPECT_EQ(CutMemoText(QString(999, u'x')).size(), 999);
    EXPECT_EQ(CutMemoText(QString(1000, u'x')), QString(997, u'x') + "...");
    EXPECT_TRUE(ValueChanged(1, 2));
    EXPECT_TRUE(ValueChanged(QVariant(), 2));
    EXPECT_FALSE(ValueChanged(QStringLiteral("a"), QStringLiteral("a")));
}
