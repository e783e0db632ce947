/*
 * Checks the option dialog's decisions as plain functions from values to values, without building
 * the dialog. Most rules are given as small tables or pairs of calls that cover the limits, the
 * fallback values and the way back from a stored value to what the controls show.
 */
#include "core/Colors.h"
#include "core/EncodingList.h"
#include "settings/ui/AppearanceRules.h"
#include "settings/ui/OptionDialogRules.h"

#include <gtest/gtest.h>

TEST(OptionDialogRules, FetchSizeFollowsMaxRecordsWithinOneToThousand)
{
    const struct
    {
        int nMax;
        int nFetch;
    } cases[] = { { 0, 1000 }, { 1, 1 }, { 500, 500 }, { 1000, 1000 }, { 1001, 1000 }, { 100000, 1000 }, { -5, 1000 } };
    for (const auto &c : cases)
        EXPECT_EQ(FetchSizeForMaxRecords(c.nMax), c.nFetch) << c.nMax;
}

TEST(OptionDialogRules, MaxRecordsBelowTenButNotZeroBecomesTen)
{
    // The result tests as false when no correction is needed, so a caller can tell "leave it" from
    // a new value.
    EXPECT_EQ(CorrectedMaxRecords(1), 10);
    EXPECT_EQ(CorrectedMaxRecords(9), 10);
    EXPECT_FALSE(CorrectedMaxRecords(0));
    EXPECT_FALSE(CorrectedMaxRecords(10));
    EXPECT_EQ(
        ResetPageQuestion(QStringLiteral("SQL")), QStringLiteral("SQL のオプションをデフォルトに戻してよろしいですか"));
}

TEST(OptionDialogRules, CommentSeparatorBoxesAndTheirSet)
{
    // Boxes: tab, line break, colon, comma, semicolon, regular expression.
    const struct
    {
        // Bit n stands for box n, counted from the right: 0b101001 is boxes 0, 3 and 5.
        unsigned nChecked;
        quint32 nSet;
    } cases[]
        = { { 0b000000, 0 }, { 0b000111, 7 }, { 0b011111, 31 }, { 0b101001, 0xF0000009u }, { 0b100000, 0xF0000000u } };
    for (const auto &c : cases) {
        // Boxes 0 to 4 keep their bit, and box 5 adds 0xF0000000: 0b101001 gives 1 + 8 +
        // 0xF0000000 = 0xF0000009. The inner loop then takes the set apart again and must find the
        // same boxes.
        EXPECT_EQ(CommentSeparatorOf(c.nChecked), c.nSet) << c.nChecked;
        for (int nBox = 0; nBox < CommentSeparatorBoxCount; ++nBox)
            EXPECT_EQ(CommentSeparatorChecked(c.nSet, nBox), bool(c.nChecked & (1u << nBox))) << c.nChecked << nBox;
    }
    // Any set above 0x0FFFFFFF counts as the regular expression.
    EXPECT_TRUE(CommentSeparatorChecked(0x10000000u, 5));
    EXPECT_FALSE(CommentSeparatorChecked(0x0FFFFFFFu, 5));
    // Bit 4 is set in this value, so the semicolon box is still checked although the regular
    // expression box is not.
    EXPECT_TRUE(CommentSeparatorChecked(0x0FFFFFFFu, 4));
}

TEST(OptionDialogRules, OptionGroupsCheckTheirValueAndStoreTheCheckedButton)
{
    // The arguments are the stored value and the number of buttons, so 3 is already one past the
    // last button.
    EXPECT_EQ(OptionGroupButton(0, 3), 0);
    EXPECT_EQ(OptionGroupButton(2, 3), 2);
    EXPECT_EQ(OptionGroupButton(3, 3), -1); // no button: they keep their state
    EXPECT_EQ(OptionGroupButton(-1, 3), -1);
    // The arguments are the checked button, the value for none checked (-1 if the group has none)
    // and the field's present value.
    EXPECT_EQ(OptionGroupValue(1, -1, 2), 1);
    EXPECT_EQ(OptionGroupValue(-1, -1, 9), 9); // none checked: the field stays
    EXPECT_EQ(OptionGroupValue(-1, 0, 9), 0); // or the group's value for none
}

TEST(OptionDialogRules, StyleBoxStartsWithTheSystemStyleAndSortsTheRestIgnoringCase)
{
    // "Windows" is put in front and the given "windows" is not repeated; "Fusion" is left out.
    // Ignoring case puts bb10 before Breeze, where a plain comparison would put the capital B
    // first.
    EXPECT_EQ(StyleBoxNames({ "Fusion", "windows", "cleanlooks", "Breeze", "bb10" }),
        QStringList({ "Windows", "bb10", "Breeze", "cleanlooks" }));
    EXPECT_EQ(StyleBoxNames({}), QStringList({ "Windows" }));
}

TEST(OptionDialogRules, EncodingEntriesShownAndStored)
{
    const int nUtf8N = IndexOfEncodingName(QStringLiteral("UTF-8N"));
    // The second name replaces an empty stored name only. An unknown name shows entry 0 even when
    // a default is given.
    EXPECT_EQ(EncodingIndexToShow(QString(), QStringLiteral("UTF-8N")), nUtf8N);
    EXPECT_EQ(EncodingIndexToShow(QString(), QString()), 0);
    EXPECT_EQ(EncodingIndexToShow(QStringLiteral("NoSuchEncoding"), QStringLiteral("UTF-8N")), 0);
    EXPECT_EQ(EncodingIndexToShow(QStringLiteral("UTF-8N"), QString()), nUtf8N);
    EXPECT_EQ(EncodingNameToStore(nUtf8N), QStringLiteral("UTF-8N"));
    // No selection is stored as an empty name.
    EXPECT_EQ(EncodingNameToStore(-1), QString());
}

TEST(OptionDialogRules, ThePreviewPageListsEveryThemeEntryWithItsColour)
{
    // The marker comment in the template is replaced by one table row for each of the first two
    // entries.
    const QString sPage = ThemePreviewPage(QStringLiteral("<table>\n<!-- palette -->\n</table>"), 2);
    EXPECT_FALSE(sPage.contains(QLatin1String("<!-- palette -->")));
    EXPECT_EQ(sPage.count(QLatin1String("<tr>")), 2);
    // Captions can contain angle brackets, as entry 31 does, so they must be escaped to show up as
    // text in the page.
    EXPECT_TRUE(sPage.contains(ThemeColorCaption(1).toHtmlEscaped()));
    EXPECT_TRUE(sPage.contains(ColorToHtml(ColorToRGB(ThemeColorOf(1)))));
}
