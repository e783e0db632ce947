/*
 * Checks the rows behind the parameter page of the stored procedure window, without any widget.
 * TSPParamRows is built from a TSPParamList, takes values from TKqExParameters through Read() and
 * turns its rows back into parameters through Apply(). The setters play the part of the user's
 * edits, and after each one the row's enabled flags must fit its name and NULL state. The last
 * test covers the button states and the short texts for elapsed time and row limit.
 */
#include "db/connection/SPParamList.h"
#include "dbtools/StoredProcParams.h"
#include "sql/KqExParameters.h"

#include <gtest/gtest.h>

namespace {

// Three different cases: a plain input, an in-out parameter, and a return value whose type has no
// entry in the type list.
TSPParamList ThreeParams()
{
    TSPParamList list;
    list.AddParamInfo(QStringLiteral("a"), ftInteger, QStringLiteral("int4"), pdInput, false);
    list.AddParamInfo(QStringLiteral("b"), ftString, QStringLiteral("text"), pdInputOutput, false);
    list.AddParamInfo(QStringLiteral("c"), ftLargeint, QStringLiteral("int8"), pdReturnValue, false);
    return list;
}

} // namespace

TEST(StoredProcParams, ListEntriesFollowTheOrdinalsOfTypesAndDirections)
{
    // With 22 names the valid indexes are 0 to 21; a type outside the list, such as ftLargeint,
    // gives -1.
    ASSERT_EQ(TSPParamRows::FieldTypeNames().size(), 22);
    struct
    {
        TFieldType Type;
        int nIndex;
    } const types[] = { { ftString, 0 }, { ftBoolean, 4 }, { ftCursor, 21 }, { ftUnknown, -1 }, { ftFixedChar, -1 },
        { ftLargeint, -1 } };
    for (const auto &c : types)
        EXPECT_EQ(TSPParamRows::FieldTypeIndex(c.Type), c.nIndex) << int(c.Type);
    EXPECT_EQ(TSPParamRows::FieldTypeNames()[21], QStringLiteral("出力カーソル"));
    struct
    {
        TParamDirection Direction;
        int nIndex;
    } const directions[] = { { pdUnknown, -1 }, { pdInput, 0 }, { pdOutput, 1 }, { pdInputOutput, 2 },
        { pdReturnValue, 3 } };
    for (const auto &c : directions)
        EXPECT_EQ(TSPParamRows::DirectionIndex(c.Direction), c.nIndex) << int(c.Direction);
}

// A new procedure object holds Null values: every row NULL ticked, its value
// box empty and disabled, name and lists disabled. Values read back after a
// run fill only the rows of their names; values typed go out as strings.
TEST(StoredProcParams, RowsReadAndApplyValues)
{
    const TSPParamList list = ThreeParams();
    TSPParamRows rows;
    rows.Build(list);
    // An empty parameter set matches no row, so every row stays NULL.
    rows.Read(TKqExParameters());
    ASSERT_EQ(rows.Count(), 3);
    for (int i = 0; i < rows.Count(); ++i) {
        const TSPParamRow &row = rows.Row(i);
        EXPECT_TRUE(row.bNull);
        EXPECT_TRUE(row.sValue.isEmpty());
        EXPECT_FALSE(row.bValueEnabled);
        EXPECT_FALSE(row.bNameEnabled);
        EXPECT_FALSE(row.bListsEnabled);
        EXPECT_TRUE(row.bNullEnabled);
    }
    EXPECT_EQ(rows.Row(0).nTypeIndex, 2);
    // No list entry for ftLargeint, yet the row exists and later takes the value 42.
    EXPECT_EQ(rows.Row(2).nTypeIndex, -1);
    EXPECT_EQ(rows.Row(2).nDirectionIndex, 3);

    rows.SetNull(0, false);
    EXPECT_TRUE(rows.Row(0).bValueEnabled);
    rows.SetValue(0, QStringLiteral("12"));
    // Apply() does not convert: "12" stays a string although the DataType is ftInteger. Row 1 is
    // still NULL and gives a null value.
    const auto pApplied = rows.Apply(list);
    ASSERT_EQ(pApplied->ParamCount(), 3);
    EXPECT_EQ(pApplied->GetParam(0).ParamName, QStringLiteral("a"));
    EXPECT_EQ(pApplied->GetParam(0).Value, QVariant(QStringLiteral("12")));
    EXPECT_EQ(pApplied->GetParam(0).DataType, ftInteger);
    EXPECT_EQ(pApplied->GetParam(0).Size, 0);
    EXPECT_TRUE(pApplied->GetParam(1).Value.isNull());
    EXPECT_EQ(pApplied->GetParam(1).Direction, pdInputOutput);

    // The order differs from the rows on purpose: "b" comes first here but belongs to row 1, so
    // the match must go by name. "B" must not overwrite it, as names are case-sensitive, and "a"
    // is absent, so row 0 keeps "12".
    TKqExParameters received;
    received.AddParam(QStringLiteral("b"), ftString, 0, QStringLiteral("out"), pdInputOutput);
    received.AddParam(QStringLiteral("c"), ftLargeint, 0, 42, pdReturnValue);
    received.AddParam(QStringLiteral("B"), ftString, 0, QStringLiteral("case differs"), pdInput);
    rows.Read(received);
    EXPECT_EQ(rows.Row(0).sValue, QStringLiteral("12"));
    EXPECT_EQ(rows.Row(1).sValue, QStringLiteral("out"));
    // A value read back also clears NULL, which in turn enables the value box.
    EXPECT_FALSE(rows.Row(1).bNull);
    EXPECT_TRUE(rows.Row(1).bValueEnabled);
    EXPECT_EQ(rows.Row(2).sValue, QStringLiteral("42"));
}

TEST(StoredProcParams, BoxEventsEnableByNameAndNull)
{
    TSPParamRows rows;
    rows.Build(ThreeParams());
    rows.SetName(0, QString());
    EXPECT_FALSE(rows.Row(0).bListsEnabled);
    EXPECT_FALSE(rows.Row(0).bNullEnabled);
    // The cleared NULL is remembered while the name is empty: naming the row below enables the
    // value box without a second SetNull().
    rows.SetNull(0, false);
    EXPECT_FALSE(rows.Row(0).bValueEnabled); // no name, no value
    rows.SetName(0, QStringLiteral("x"));
    EXPECT_TRUE(rows.Row(0).bListsEnabled);
    EXPECT_TRUE(rows.Row(0).bValueEnabled);
    rows.SetDirection(0, 3);
    EXPECT_EQ(rows.Row(0).nDirectionIndex, 1); // "Result" back to "Output"
    rows.SetDirection(0, 2);
    EXPECT_EQ(rows.Row(0).nDirectionIndex, 2);
}

TEST(StoredProcParams, CommandStatesTimesAndRowLimitHint)
{
    const auto idle = TStoredProcCommandState::Idle(false);
    EXPECT_TRUE(idle.bRun && idle.bRunQuery && idle.bResultCommands);
    EXPECT_FALSE(idle.bCancel);
    const auto readOnly = TStoredProcCommandState::Idle(true);
    EXPECT_FALSE(readOnly.bRun || readOnly.bRunQuery);
    // The argument decides which run button stays on: bRunQuery for true, bRun for false.
    const auto busy = TStoredProcCommandState::Busy(true);
    EXPECT_TRUE(busy.bCancel && busy.bRunQuery);
    EXPECT_FALSE(busy.bRun || busy.bResultCommands);
    EXPECT_TRUE(TStoredProcCommandState::Busy(false).bRun);

    EXPECT_EQ(StoredProcElapsedText(1234), QStringLiteral("1.234"));
    // Milliseconds are padded to three digits, so 5 becomes "0.005" and not "0.5".
    EXPECT_EQ(StoredProcElapsedText(5), QStringLiteral("0.005"));
    // A limit of 0 means no limit. Otherwise the hint appears once the count reaches the limit: 9
    // of 10 gives none, 10 of 10 does.
    EXPECT_TRUE(StoredProcRowLimitHint(10, 0).isEmpty());
    EXPECT_TRUE(StoredProcRowLimitHint(9, 10).isEmpty());
    EXPECT_TRUE(StoredProcRowLimitHint(10, 10).startsWith(QStringLiteral("最初に取得された 10 件のみ表示されます。\r\n")));
}
