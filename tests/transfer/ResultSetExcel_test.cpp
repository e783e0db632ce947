/*
 * Checks how query results become Excel output, from title texts and row colours to the order of
 * exporter calls. The first three tests call plain functions over small case tables. The later
 * ones pass a recording exporter to ApplySettings or OutputResultSets, then look at its options or
 * its Calls list, where the work files come first and the workbook last. Work files go to a
 * temporary folder, which has to be empty again afterwards.
 */
#include "transfer/ResultSetExcel.h"

#include "settings/KqOption.h"
#include "support/DataSetFixtures.h"
#include "support/RecordingFriendOfExcel.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ResultSetExcel;

TEST(ResultSetExcel, DataTitleFollowsTheOptionsAndTheTabTitle)
{
    const QString sNow = QStringLiteral("2026/12/28 10:00:00");
    struct TCase
    {
        bool bDBName, bUserId, bTimeStamp;
        QString sUserId, sTab, sExpected;
    };
    // An empty user id drops its parentheses even with the flag on, and " : " appears only when a
    // name part stands before the time. A tab title puts the rest in brackets: "売上" with db1 and
    // the time gives "売上 - [db1 : 2026/12/28 10:00:00]", and with nothing to add it stands alone.
    const TCase cases[] = {
        { false, false, false, "scott", "", "" },
        { true, false, false, "scott", "", "db1" },
        { true, true, false, "scott", "", "db1(scott)" },
        { true, true, false, "", "", "db1" },
        { false, true, false, "scott", "", "(scott)" },
        { true, true, true, "scott", "", "db1(scott) : 2026/12/28 10:00:00" },
        { false, false, true, "scott", "", "2026/12/28 10:00:00" },
        { true, false, true, "", "売上", "売上 - [db1 : 2026/12/28 10:00:00]" },
        { false, false, false, "", "売上", "売上" },
    };
    TKqOption option;
    for (const TCase &c : cases) {
        option.ExcelTitle_DBName = c.bDBName;
        option.ExcelTitle_UserId = c.bUserId;
        option.ExcelTitle_TimeStamp = c.bTimeStamp;
        EXPECT_EQ(DataTitle(option, QStringLiteral("db1"), c.sUserId, sNow, c.sTab), c.sExpected) << c.sExpected.toStdString();
    }
}

TEST(ResultSetExcel, SheetTitleIsTheTabOrTheFileNameCutAt32)
{
    // The longest title kept whole has 31 characters. At 32 the text is cut to 28 and gets three
    // dots, which makes 31 again.
    const QString s31 = QString(31, u'a');
    const QString s32 = QString(32, u'b');
    EXPECT_EQ(SheetTitle(QString(), QStringLiteral("/home/u/sql/月次集計.sql")), QStringLiteral("月次集計"));
    EXPECT_EQ(SheetTitle(QStringLiteral("tab"), QStringLiteral("/x/y.sql")), QStringLiteral("tab"));
    EXPECT_EQ(SheetTitle(s31, QString()), s31);
    EXPECT_EQ(SheetTitle(s32, QString()), QString(28, u'b') + QStringLiteral("..."));
}

TEST(ResultSetExcel, EvenRowColoursByBackground)
{
    // The constants hold blue in the high byte and red in the low one, so the blue background
    // reads 0xFFE6D9, not 0xD9E6FF.
    const std::pair<TBackgroundColorIndex, TColor> colours[] = { { bciNone, clNone }, { bciBlue, TColor(0xFFE6D9) },
        { bciGreen, TColor(0xE6FFE6) }, { bciOrange, TColor(0xE6F2FF) }, { bciPink, TColor(0xE6E6FF) },
        { bciPurple, TColor(0xFFE6FF) }, { bciYellow, TColor(0xE6FFFF) }, { bciGray, TColor(0xE6E6E6) } };
    for (const auto &[index, colour] : colours)
        EXPECT_EQ(EvenRowColor(index), colour) << int(index);
}

TEST(ResultSetExcel, EachCommandAppliesItsOwnSettings)
{
    QTemporaryDir dir;
    TKqOption option;
    option.ExcelAutoFit = false;
    option.ExcelFrame = true;
    option.ExcelOutputNull = true;
    option.ExcelColumnTitleType = ctFieldName;
    option.ExcelChangeEvenColor = true;
    TGridSettings grid;
    grid.bVertical = true;
    grid.BackgroundColor = bciGreen;
    struct TCase
    {
        TCommand Command;
        bool bAutoFit, bOutputNull;
        TColumnTitleType TitleType;
        TColor EvenColor;
    };
    // From the window's defaults: auto fit on, NULL output off, no even rows.
    const TCase cases[] = {
        { reCurrent, false, true, ctFieldName, TColor(0xE6FFE6) },
        { reAll, false, true, ctFieldName, TColor(0xE6FFE6) },
        { rePivot, true, true, ctDisplayLabel, clNone },
        { reAuto, true, false, ctFieldName, clNone },
    };
    // The expectations differ by command: reCurrent and reAll take all the options set above,
    // rePivot keeps auto fit and uses display labels whatever the option says, and reAuto leaves
    // NULL output off. Frame and orientation apply to all four.
    for (const TCase &c : cases) {
        velqtest::TRecordingFriendOfExcel excel(dir.path());
        // Starts with auto fit and without a frame, so a command has to remove the first and add
        // the second for its change to show.
        excel.SetOptions({ eoAutoFilter, eoAutoFit, eoFirstRowBold, eoFirstRowIsRowTitle });
        ApplySettings(excel, option, grid, c.Command);
        EXPECT_EQ(excel.GetOptions().Contains(eoAutoFit), c.bAutoFit) << int(c.Command);
        EXPECT_TRUE(excel.GetOptions().Contains(eoCellFrame)) << int(c.Command);
        EXPECT_EQ(excel.OutputNull(), c.bOutputNull) << int(c.Command);
        EXPECT_EQ(excel.TitleType(), c.TitleType) << int(c.Command);
        EXPECT_EQ(excel.EvenColor(), c.EvenColor) << int(c.Command);
        EXPECT_EQ(excel.ColumnOrientation(), fecoVertical) << int(c.Command);
    }
    const std::unique_ptr<TDBFriendOfExcel> pNew = NewComponent();
    EXPECT_EQ(pNew->SheetTitle(), QStringLiteral("Sheet1"));
    EXPECT_EQ(pNew->TitleType(), ctBoth);
    // Zero-width characters around the text keep this marker distinct from a cell that really
    // holds "(NULL)", though both look the same.
    EXPECT_EQ(pNew->OutputNullString(), QStringLiteral("\u200B\uFEFF(NULL)\uFEFF\u200B"));
}

TEST(ResultSetExcel, UntitledSetsGoToSheetsNamedByNothingWithOneLineSql)
{
    QTemporaryDir dir;
    auto first = velqtest::SlowDataSet(2, 0);
    auto second = velqtest::SlowDataSet(3, 0);
    // Entries hold bare pointers, so first and second must outlive the exports. With the title
    // empty, the SQL text serves as title.
    const std::vector<TEntry> entries = { { first.get(), QString(), QStringLiteral("select *\r\n  from a\r\n-- note\r\n") },
        { second.get(), QString(), QStringLiteral("select 'x\ny' from b") } };
    for (const bool bLineMark : { true, false }) {
        velqtest::TRecordingFriendOfExcel excel(dir.path());
        excel.SetDataTitle(QStringLiteral("db1"));
        std::vector<TDataSet *> current;
        // The third argument picks one sheet per set. Two sets make three calls: a work file for
        // each, then the workbook that joins them.
        OutputResultSets(excel, entries, true, bLineMark, false, [&](TDataSet *p) { current.push_back(p); });
        ASSERT_EQ(excel.Calls.size(), 3u);
        EXPECT_EQ(excel.Calls[0].pTarget, first.get());
        EXPECT_EQ(excel.Calls[1].pTarget, second.get());
        const auto &multi = excel.Calls[2];
        EXPECT_EQ(multi.sKind, QStringLiteral("MultiSheet"));
        EXPECT_EQ(multi.sDataTitle, QStringLiteral("db1"));
        EXPECT_TRUE(multi.bFilesExist);
        EXPECT_EQ(multi.ssSheetNames, (QStringList { QString(), QString() }));
        const QString sMark = bLineMark ? QStringLiteral("↲") : QStringLiteral("\n");
        // Inside a literal the break is data, so it survives as a mark or unchanged, whereas the
        // break and indent before "from a" shrink to one space.
        EXPECT_EQ(multi.ssTitles.value(1), QStringLiteral("select 'x") + sMark + QStringLiteral("y' from b"));
        // The line comment keeps its line break.
        EXPECT_EQ(multi.ssTitles.value(0),
            QStringLiteral("select * from a -- note") + (bLineMark ? QStringLiteral("↲") : QStringLiteral("\r")));
        // The callback gets each set in turn and a null pointer at the end, which tells the caller
        // that no set is current any more.
        EXPECT_EQ(current, (std::vector<TDataSet *> { first.get(), second.get(), nullptr }));
        EXPECT_TRUE(excel.DataTitle().isEmpty());
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
}

TEST(ResultSetExcel, TitledSetsOnOneSheetAndFailuresLeaveNoWorkFile)
{
    QTemporaryDir dir;
    auto first = velqtest::SlowDataSet(2, 0);
    auto second = velqtest::SlowDataSet(3, 0);
    const std::vector<TEntry> entries
        = { { first.get(), QStringLiteral("一"), QStringLiteral("select 1") }, { second.get(), QStringLiteral("二"), QString() } };
    velqtest::TRecordingFriendOfExcel single(dir.path());
    OutputResultSets(single, entries, false, true, false);
    ASSERT_EQ(single.Calls.size(), 3u);
    EXPECT_EQ(single.Calls[2].sKind, QStringLiteral("SingleSheet"));
    EXPECT_EQ(single.Calls[2].ssTitles, (QStringList { QStringLiteral("一"), QStringLiteral("二") }));

    // The second work file fails, then the workbook.
    for (const int nFailAt : { 1, 2 }) {
        velqtest::TRecordingFriendOfExcel excel(dir.path());
        // Counts calls from zero: 0 and 1 are the work files of the two sets, 2 is the workbook.
        excel.nFailAt = nFailAt;
        excel.SetDataTitle(QStringLiteral("t"));
        // Points at a real data set first, so the null checked below can come only from the
        // callback, which has to run on the failure path too.
        TDataSet *pCurrent = first.get();
        EXPECT_THROW(OutputResultSets(excel, entries, true, true, false, [&](TDataSet *p) { pCurrent = p; }), EFExcelError);
        EXPECT_EQ(pCurrent, nullptr);
        EXPECT_TRUE(excel.DataTitle().isEmpty());
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << nFailAt;
    }
}
