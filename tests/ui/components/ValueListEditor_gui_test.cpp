/*
 * Checks how the editor turns "key=value" lines into grid rows and back. Row 0 holds the titles
 * and counts in RowCount, so three lines make four rows. Setting new lines replaces the old rows
 * but leaves the titles alone.
 */
#include "ui/components/ValueListEditor.h"

#include <gtest/gtest.h>

TEST(ValueListEditor, LinesSplitAtTheFirstEqualsSignAndReplaceAWhole)
{
    TValueListEditor List;
    List.SetTitleCaptions({ QStringLiteral("名前"), QStringLiteral("値") });
    // An empty list still shows one empty line under the titles.
    EXPECT_EQ(List.RowCount(), 2);
    EXPECT_TRUE(List.Strings().isEmpty());

    List.SetStrings({ QStringLiteral("a=1"), QStringLiteral("sql_mode=A=B"), QStringLiteral("bare") });
    EXPECT_EQ(List.RowCount(), 4);
    // Only the first equals sign splits, so the value keeps its own: "A=B".
    EXPECT_EQ(List.Keys(2), QStringLiteral("sql_mode"));
    EXPECT_EQ(List.Values(QStringLiteral("sql_mode")), QStringLiteral("A=B"));
    EXPECT_EQ(List.Values(QStringLiteral("missing")), QString());
    List.InsertRow(QStringLiteral("first"), QStringLiteral("0"), false);
    EXPECT_EQ(List.Strings(),
        (QStringList { QStringLiteral("first=0"), QStringLiteral("a=1"), QStringLiteral("sql_mode=A=B"),
            QStringLiteral("bare=") }));

    List.SetStrings({ QStringLiteral("only=x") });
    EXPECT_EQ(List.RowCount(), 2);
    EXPECT_EQ(List.Strings(), QStringList { QStringLiteral("only=x") });
    EXPECT_EQ(List.TitleCaptions(), (QStringList { QStringLiteral("名前"), QStringLiteral("値") }));
    List.SetStrings({});
    // The remaining blank row must not keep the old key "only".
    EXPECT_EQ(List.Cells(0, 1), QString());
}
