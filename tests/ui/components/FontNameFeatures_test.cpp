/*
 * Feeds ListupFont a fixed family table and checks which names come out, in what order and with
 * which TrueType mark. The families are given here, so the machine's installed fonts play no part.
 */
#include "ui/components/FontNameFeatures.h"

#include <gtest/gtest.h>

namespace {

// The lower-case mono tests the sort: QMap orders it after the capitalised names, but the result
// must have it between Mincho and Sans.
const QMap<QString, TFontNameFeatures> Families {
    { QStringLiteral("Sans"), { fnfTrueType } },
    { QStringLiteral("mono"), { fnfTrueType, fnfFixedPitch } },
    { QStringLiteral("Fixed"), { fnfRaster, fnfFixedPitch } },
    { QStringLiteral("Mincho"), { fnfTrueType, fnfJapanese } },
    { QStringLiteral("Symbols"), { fnfTrueType, fnfSymbolFont } },
    { QStringLiteral("@Mincho"), { fnfTrueType, fnfJapanese, fnfVertical } },
};

QStringList Names(const QList<TFontNameEntry> &entries)
{
    QStringList names;
    for (const TFontNameEntry &e : entries)
        names << e.Name + (e.TrueType ? QStringLiteral("*") : QString());
    return names;
}

} // namespace

TEST(FontNameFeaturesTest, FiltersFollowTheCollectAndExclusiveRules)
{
    struct TCase
    {
        TFontNameFeatures Collect;
        TFontNameFeatures Exclusive;
        QStringList Expected;
    };
    const TFontNameFeatures editorCollect { fnfDevice, fnfVector, fnfTrueType, fnfJapanese, fnfFixedPitch };
    // Mincho is listed under fnfTrueType without fnfJapanese, so one collected feature can be
    // enough. The exclusive set then narrows the result: fnfFixedPitch leaves Fixed and mono.
    const TCase cases[] = {
        { DefaultCollectFilters, {}, { "Fixed", "Mincho*", "mono*", "Sans*", "Symbols*" } },
        { editorCollect, { fnfFixedPitch }, { "Fixed", "mono*" } },
        { {}, {}, {} },
        { { fnfTrueType, fnfVertical }, {}, { "@Mincho*", "Mincho*", "mono*", "Sans*" } },
        { { fnfRaster }, {}, { "Fixed" } },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Names(ListupFont(Families, c.Collect, c.Exclusive)), c.Expected) << c.Collect.Bits();
}
