/*
 * Checks the text that is measured for a label and the shortening of text with an ellipsis, using
 * a computed measure instead of real fonts.
 */
#include "ui/components/NonStyleText.h"

#include <gtest/gtest.h>

TEST(NonStyleTextTest, AnEmptyLabelMeasuresABlank)
{
    EXPECT_EQ(NonStyleMeasureText("", true, true), QStringLiteral(" "));
    EXPECT_EQ(NonStyleMeasureText("&", true, true), QStringLiteral("& "));
    EXPECT_EQ(NonStyleMeasureText("&", false, true), QStringLiteral("&"));
    EXPECT_EQ(NonStyleMeasureText("", true, false), QString());
}

TEST(NonStyleTextTest, WordEllipsisCutsWholeWordsUntilTheTextFits)
{
    // A fake measure: lines of 10 pixels holding PerLine UTF-16 units each;
    // the client area holds one line.
    const QString pair = QString::fromUtf16(u"\U0001F600");
    struct TCase
    {
        QString Text;
        int PerLine;
        QString Expected;
    };
    // "ab cd ef" has 8 units and needs two lines; "ab cd..." also has 8, so a second word goes. At
    // one unit per line not even the dots fit, which leaves nothing. A surrogate pair is never
    // split: one pair plus dots makes exactly 7.
    const TCase cases[] = {
        { "ab cd", 7, "ab cd" },
        { "ab cd ef", 7, "ab..." },
        { "abcdefghij", 1, "" },
        { "ab" + pair + pair + pair, 7, "ab" + pair + "..." },
    };
    for (const TCase &c : cases) {
        auto measure = [&c](const QString &s) { return 10 * int((s.size() + c.PerLine - 1) / c.PerLine); };
        EXPECT_EQ(NonStyleWordEllipsis(c.Text, measure, 10, 10), c.Expected) << c.Text.toStdString();
    }
}
