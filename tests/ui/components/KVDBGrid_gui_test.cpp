/*
 * Runs the database grid against real datasets and checks how cells, columns, the record buffer
 * and the selection follow each other. The fixture links a 30-record in-memory dataset through a
 * data source to a visible grid, and tests then move the dataset or change the grid and read the
 * result from the other side. Separate tests cover key matching, colour names, the selection list
 * and the option transfer without that fixture. The lazy tests count how many records a first
 * paint pulls in, one with a counting cursor and one with a live server.
 */
#include "core/DataSource.h"
#include "core/MemDataSet.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/KqOption.h"
#include "support/DataSetFixtures.h"
#include "support/TestServers.h"
#include "ui/components/KVDBGrid.h"

#include <QCoreApplication>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Makes two inherited members callable from the tests and lets a test switch text measuring to
// failure, which is how the fallback sizes are reached without a broken display.
class TProbeDBGrid : public TKVDBGrid
{
public:
    using TKVDBGrid::MoveColumn;
    using TKVDBGrid::SelectBufferRange;
    bool bFailMeasuring = false;
    int TextWidth(const QString &Text) override
    {
        if (bFailMeasuring)
            throw EVelqError(QStringLiteral("no canvas"));
        return TKVDBGrid::TextWidth(Text);
    }
    int TextHeight(const QString &Text) override
    {
        if (bFailMeasuring)
            throw EVelqError(QStringLiteral("no canvas"));
        return TKVDBGrid::TextHeight(Text);
    }
};

class KVDBGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
        ds.AddFieldDef(QStringLiteral("CODE"), ftString, 10);
        ds.AddFieldDef(QStringLiteral("FLAG"), ftString, 5);
        ds.CreateDataSet();
        // FLAG is NULL in every third record, otherwise "0" for odd and "F" for even numbers, so
        // records 1, 2 and 3 show the three cases in turn.
        for (int i = 1; i <= 30; ++i)
            ds.AppendRecord({ i, QStringLiteral("c%1").arg(i), i % 3 == 0 ? QVariant() : QVariant(i % 2 ? "0" : "F") });
        ds.First();
        grid.resize(500, 300);
        grid.show();
        grid.SetDataSource(&source);
    }

    // The order matters on teardown: members are destroyed in reverse, so the grid goes before the
    // source it is linked to, and the source before its dataset.
    TMemDataSet ds;
    TDataSource source { &ds };
    TProbeDBGrid grid;
};

} // namespace

TEST_F(KVDBGridTest, MapsCellsInBothOrientationsWithAndWithoutHeaderAndIndicator)
{
    // Turning the grid swaps the roles of the fixed lines: the header is a row and the indicator a
    // column when horizontal, the other way round when vertical. With header only, the CODE cell
    // of buffer row 1 is therefore column 1, row 2 horizontally but column 2, row 1 vertically.
    struct Case
    {
        TGridOrientation orientation;
        bool bHeader;
        bool bIndicator;
        int nFixedCols, nFixedRows;
        // The cell of field CODE in buffer row 1.
        int nCol, nRow;
    } cases[] = {
        { goHorizontal, true, true, 1, 1, 2, 2 },  { goHorizontal, false, true, 1, 0, 2, 1 },
        { goHorizontal, true, false, 0, 1, 1, 2 }, { goHorizontal, false, false, 0, 0, 1, 1 },
        { goVertical, true, true, 1, 1, 2, 2 },    { goVertical, false, true, 0, 1, 1, 2 },
        { goVertical, true, false, 1, 0, 2, 1 },   { goVertical, false, false, 0, 0, 1, 1 },
    };
    for (const Case &c : cases) {
        grid.SetOrientation(c.orientation);
        grid.SetShowHeader(c.bHeader);
        grid.SetShowIndicator(c.bIndicator);
        SCOPED_TRACE(testing::Message() << c.orientation << c.bHeader << c.bIndicator);
        EXPECT_EQ(grid.FixedCols(), c.nFixedCols);
        EXPECT_EQ(grid.FixedRows(), c.nFixedRows);
        const bool bVertical = c.orientation == goVertical;
        // The field axis has the three fields plus the indicator line; the record axis has the
        // buffered records plus the header line.
        EXPECT_EQ(bVertical ? grid.RowCount() : grid.ColCount(), (c.bIndicator ? 1 : 0) + 3);
        EXPECT_EQ(bVertical ? grid.ColCount() : grid.RowCount(),
                  (c.bHeader ? 1 : 0) + grid.DataLink()->RecordCount());
        EXPECT_EQ(grid.CellField(c.nCol, c.nRow)->FieldName(), "CODE");
        EXPECT_EQ(grid.CellBufferRow(c.nCol, c.nRow), 1);
        // Buffer row 0 sits on line 0 without a header.
        EXPECT_EQ(grid.CellBufferRow(0, 0), c.bHeader ? -1 : 0);
        EXPECT_EQ(grid.IsTitleCell(0, 0), c.bHeader);
        EXPECT_EQ(grid.IsIndicatorCell(0, 0), c.bIndicator);
        if (c.bHeader && c.bIndicator) {
            EXPECT_EQ(grid.CellText(0, 0), "");
        }
        if (c.bHeader) {
            EXPECT_EQ(grid.CellText(bVertical ? 0 : c.nCol, bVertical ? c.nRow : 0), "CODE");
        }
    }
}

TEST_F(KVDBGridTest, VerticalIndicatorShowsRecordNumbersExceptTheActiveRecord)
{
    grid.SetOrientation(goVertical);
    const int nBuffer = grid.DataLink()->BufferCount();
    ASSERT_GE(nBuffer, 4);
    // Going forward to a later record puts it on the last buffer line, index nBuffer - 1. Moving
    // back nBuffer - 3 records stays inside the buffer and ends on index 2. With 7 lines that is
    // record 17, then 13, and the buffer starts at record 11.
    ds.SetRecNo(13 + nBuffer - 3);
    ds.MoveBy(-(nBuffer - 3));
    ASSERT_EQ(grid.DataLink()->ActiveRecord(), 2);
    ASSERT_EQ(ds.RecNo(), 13);
    // Buffer index 2 is grid column 3 because the header occupies column 0.
    EXPECT_EQ(grid.Col(), 3);
    EXPECT_EQ(grid.CellText(1, 0), "11");
    EXPECT_EQ(grid.CellText(2, 0), "12");
    EXPECT_EQ(grid.CellText(3, 0), "");
    grid.SetOrientation(goHorizontal);
    EXPECT_EQ(grid.CellText(0, 1), "");
}

TEST_F(KVDBGridTest, BufferFollowsTheClientSizeAndStaysWhileEditing)
{
    // 4200 pixels leave room for far more lines than the expected 50, so the buffer length is
    // capped rather than growing with the window.
    grid.resize(500, 20 * 210);
    EXPECT_EQ(grid.DataLink()->BufferCount(), 50);
    grid.resize(500, 300);
    // A line size of zero must still give a finite buffer, 12 lines here and 7 columns below, so
    // the size that was set cannot serve directly as the divisor.
    grid.SetDefaultRowHeight(0);
    grid.UpdateRowCount();
    EXPECT_EQ(grid.DataLink()->BufferCount(), 12);
    grid.SetOrientation(goVertical);
    grid.SetDefaultColWidth(0);
    grid.UpdateRowCount();
    EXPECT_EQ(grid.DataLink()->BufferCount(), 7);

    grid.SetOrientation(goHorizontal);
    grid.SetDefaultRowHeight(20);
    grid.UpdateRowCount();
    const int nBuffer = grid.DataLink()->BufferCount();
    // During an edit the buffer has to keep its length even though the window doubles in height.
    // The row count stays in step with the buffered records.
    ds.Edit();
    grid.resize(500, 600);
    EXPECT_EQ(grid.DataLink()->BufferCount(), nBuffer);
    EXPECT_EQ(grid.RowCount(), 1 + grid.DataLink()->RecordCount());
    ds.Cancel();
}

TEST_F(KVDBGridTest, ColumnsFollowFieldsAndDrags)
{
    EXPECT_EQ(grid.Columns()->Count(), 3);
    // Positions outside the list give nullptr on both sides instead of failing.
    EXPECT_EQ(grid.Columns()->Items(3), nullptr);
    EXPECT_EQ(grid.Columns()->Items(-1), nullptr);
    TColumn *code = grid.Columns()->Items(1);
    code->SetWidth(77);
    // Column 1 of the list is grid column 2, since the indicator takes grid column 0.
    EXPECT_EQ(grid.ColWidths(2), 77);

    // MoveColumn takes grid positions, so 2 to 3 drags CODE behind FLAG. The order lists field
    // indexes by position, and the column object travels with its field and keeps its width of 77.
    grid.MoveColumn(2, 3);
    EXPECT_EQ(grid.FieldOrder(), (QList<int> { 0, 2, 1 }));
    EXPECT_EQ(grid.Columns()->Items(2), code);
    EXPECT_EQ(code->Width(), 77);
    grid.SetSelectedField(ds.FieldByName(QStringLiteral("CODE")));
    EXPECT_EQ(grid.Col(), 3);
    EXPECT_EQ(grid.SelectedField()->FieldName(), "CODE");

    // Fields lie on rows now, so a column has no width of its own: reading gives 0, setting has no
    // effect, and a drag along the record axis leaves the field order alone.
    grid.SetOrientation(goVertical);
    EXPECT_EQ(code->Width(), 0);
    code->SetWidth(50);
    EXPECT_EQ(code->Width(), 0);
    grid.MoveColumn(1, 2);
    EXPECT_EQ(grid.FieldOrder(), (QList<int> { 0, 2, 1 }));

    // A field hidden while open: the column list keeps its length, a position
    // whose field is past the visible ones shows nothing, and painting it
    // raises nothing.
    grid.SetOrientation(goHorizontal);
    ds.FieldByName(QStringLiteral("FLAG"))->SetVisible(false);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.Columns()->Count(), 3);
    // Grid column 2 is position 1, which the order {0, 2, 1} maps to field index 2. Only indexes 0
    // and 1 are still visible, so the cell has no field.
    EXPECT_EQ(grid.CellField(2, 1), nullptr);
    EXPECT_NO_THROW(grid.grab());
}

TEST_F(KVDBGridTest, NoVisibleFieldLeavesOneFieldLine)
{
    // The source is detached while the fields are hidden, so the grid meets the dataset with no
    // visible field from the start instead of adjusting an existing layout.
    grid.SetDataSource(nullptr);
    for (int i = 0; i < ds.FieldCount(); ++i)
        ds.Fields(i)->SetVisible(false);
    grid.SetDataSource(&source);
    // The indicator and one empty field line remain, although the column list is empty.
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.Columns()->Count(), 0);
    EXPECT_EQ(grid.CellField(1, 1), nullptr);
}

TEST_F(KVDBGridTest, FieldTestsAndMarker)
{
    grid.SetKeyFields(QStringLiteral("ID,CODE"));
    auto field = [&](const char *name) { return ds.FieldByName(QString::fromLatin1(name)); };
    EXPECT_TRUE(grid.IsKey(field("ID")));
    EXPECT_TRUE(grid.IsKey(field("CODE")));
    EXPECT_FALSE(grid.IsKey(field("FLAG")));
    ds.SetRecNo(1); // FLAG "0"
    // "0" and NULL count as false, while "F" counts as true.
    EXPECT_FALSE(grid.booleanValue(field("FLAG")));
    ds.SetRecNo(2); // "F"
    EXPECT_TRUE(grid.booleanValue(field("FLAG")));
    ds.SetRecNo(3); // NULL
    EXPECT_FALSE(grid.booleanValue(field("FLAG")));
    // The list entry matches in spite of its lower case, unlike the key field names.
    grid.SetBooleanFields({ QStringLiteral("flag") });
    EXPECT_TRUE(grid.IsBooleanField(field("FLAG")));
    EXPECT_FALSE(grid.IsBooleanField(nullptr));

    struct MarkerCase
    {
        const char *text;
        bool bRegEx;
        // Text between two slashes is a regular expression, and the two slashes must be different
        // characters: "/" alone is plain text, while "//" is an expression with an empty pattern.
        const char *pattern;
    } markers[] = { { "/", false, "" }, { "//", true, "" }, { "/a/b/", true, "a/b" }, { "abc", false, "" } };
    for (const MarkerCase &m : markers) {
        grid.SetMarker(QString::fromLatin1(m.text));
        EXPECT_EQ(grid.MarkerRule().IsRegEx(), m.bRegEx) << m.text;
        if (m.bRegEx) {
            EXPECT_EQ(grid.MarkerRule().RegEx().pattern(), m.pattern);
        }
    }
    // The new text is stored even though its pattern does not compile and the call throws. The
    // rule is then no regular expression, so later use of it does not meet the bad pattern.
    EXPECT_THROW(grid.SetMarker(QStringLiteral("/a(/")), EVelqError);
    EXPECT_EQ(grid.Marker(), "/a(/");
    EXPECT_FALSE(grid.MarkerRule().IsRegEx());
}

TEST(KVDBGridRules, KeyTestIsCaseSensitiveAndWholeNames)
{
    TMemDataSet ds;
    // CO is part of the key name CODE and id differs from ID only in case, so neither a substring
    // search nor a caseless compare would pass.
    for (const char *name : { "ID", "CODE", "CO", "id" })
        ds.AddFieldDef(QString::fromLatin1(name), ftInteger);
    ds.CreateDataSet();
    const QString keys = QStringLiteral("ID,CODE");
    EXPECT_TRUE(IsKeyField(keys, *ds.Fields(0)));
    EXPECT_TRUE(IsKeyField(keys, *ds.Fields(1)));
    EXPECT_FALSE(IsKeyField(keys, *ds.Fields(2)));
    EXPECT_FALSE(IsKeyField(keys, *ds.Fields(3)));
}

TEST(KVDBGridRules, WebColorNamesHoldTheCssKeywords)
{
    const auto &names = WebColorNames();
    // This is the CSS keyword set without the "grey" spellings and REBECCAPURPLE; synonyms such as
    // AQUA and CYAN have an entry each.
    EXPECT_EQ(names.size(), 140);
    // Values are stored with blue in the high byte: CSS pink is FFC0CB and becomes 0x00CBC0FF.
    EXPECT_EQ(names.value("PINK"), 0x00CBC0FF);
    EXPECT_EQ(names.value("LIGHTGRAY"), 0x00D3D3D3);
    // Black is 0, the same as a default-constructed value, so the -1 default is needed to tell it
    // from a missing name.
    EXPECT_EQ(names.value("BLACK", -1), 0);
    EXPECT_TRUE(names.contains("AQUA") && names.contains("CYAN") && names.contains("FUCHSIA"));
    EXPECT_FALSE(names.contains("GREY") || names.contains("DARKSLATEGREY") || names.contains("REBECCAPURPLE"));
}

TEST_F(KVDBGridTest, SelectionDataAndPeekedBookmarks)
{
    grid.SetMultiSelect(true);
    ds.SetRecNo(2);
    const int nRow = grid.DataLink()->ActiveRecord();
    // Reads the bookmark of the following record without moving the dataset, which the unchanged
    // record number shows. Stepping there afterwards must give the same bookmark.
    const QByteArray bm = grid.BufferRowBookmark(nRow + 1);
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Next();
    EXPECT_EQ(ds.GetBookmark(), bm);
    EXPECT_FALSE(grid.IsBufferRowSelected(nRow + 1));
    // Rows before the first and past the last buffered record have an empty bookmark.
    EXPECT_TRUE(grid.BufferRowBookmark(-1).isEmpty());
    EXPECT_TRUE(grid.BufferRowBookmark(grid.DataLink()->RecordCount()).isEmpty());
}

TEST(KVDBGridSelection, KeepsListPositionsUnderIntegerKeys)
{
    // Short bookmarks are kept as integers, longer ones by their bytes; a
    // short one never matches its own prefix or a zero-padded twin.
    const QByteArray a("a"), b("b"), c("longer than seven"), d = QByteArray("\0\0", 2), e("e"),
        zero = QByteArray("\0", 1);
    TSelectedRows rows;
    for (const QByteArray &bookmark : { a, b, c, d })
        rows.Add(bookmark);
    // Neither a repeated nor an empty bookmark is added, so the count stays at four.
    rows.Add(b);
    rows.Add(QByteArray());
    EXPECT_EQ(rows.Count(), 4);
    // d is two zero bytes and this is one; as bare integers both would be 0, so the length has to
    // count as well.
    EXPECT_EQ(rows.IndexOf(zero), -1);
    EXPECT_EQ(rows.IndexOf("longer than seve"), -1);
    rows.Remove(b);
    // Removing b closes the gap, so c and d each move up one position and their indexed positions
    // must follow.
    EXPECT_EQ(rows.IndexOf(c), 1);
    EXPECT_EQ(rows.IndexOf(d), 2);
    EXPECT_EQ(rows.IndexOf(b), -1);
    // Toggling removes a, which is selected, and appends e, which is not.
    rows.Toggle(a);
    rows.Toggle(e);
    EXPECT_EQ(rows.Items(), (QList<QByteArray> { c, d, e }));
    EXPECT_EQ(rows.IndexOf(e), 2);
}

TEST(KVDBGridSelection, FindsBookmarksWhateverOrderTheyCameIn)
{
    // Records read back to front, ahead of and between those selected before
    // (enough of them to be merged into the index), then removals: every
    // position must still be found and nothing added twice.
    const auto bookmark = [](quint32 id) {
        return QByteArray(reinterpret_cast<const char *>(&id), sizeof id);
    };
    std::vector<quint32> between;
    for (quint32 id = 0; id <= 6000; id += 2)
        between.push_back(id);
    // The counter is unsigned: after 1 it wraps to a huge value, which fails the test id < 6000
    // and ends the loop. The odd numbers thus arrive backwards between the 3001 even ones, 6001 in
    // all.
    for (quint32 id = 5999; id < 6000; id -= 2)
        between.push_back(id);
    const struct
    {
        const char *name;
        std::vector<quint32> ids;
    } cases[] = {
        { "ascending", { 1, 2, 3, 300, 70000 } },
        { "descending", { 70000, 300, 3, 2, 1 } },
        { "mixed", { 300, 1, 70000, 2, 3 } },
        { "between", between },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<quint32> ids = c.ids;
        TSelectedRows rows;
        // The first two ids are distinct, so they may go in through AddAbsent; the rest use Add,
        // which mixes both ways of filling one list.
        rows.AddAbsent(bookmark(ids[0]));
        rows.AddAbsent(bookmark(ids[1]));
        for (size_t i = 2; i < ids.size(); ++i)
            rows.Add(bookmark(ids[i]));
        // Adds every id a second time, the first two included, and the count checked below must
        // not change.
        for (const quint32 id : ids)
            rows.Add(bookmark(id));
        const auto expectPositions = [&] {
            ASSERT_EQ(rows.Count(), int(ids.size()));
            for (size_t i = 0; i < ids.size(); ++i)
                ASSERT_EQ(rows.IndexOf(bookmark(ids[i])), int(i)) << ids[i];
            EXPECT_EQ(rows.IndexOf(bookmark(1000001)), -1);
        };
        expectPositions();
        for (size_t i = 1; i < ids.size(); i += 3) {
            rows.Remove(bookmark(ids[i]));
            EXPECT_EQ(rows.IndexOf(bookmark(ids[i])), -1);
        }
        // Drops the same elements as the loop above, at original indexes 1, 4, 7 and so on. Each
        // erase shifts the rest down by one, so a step of 2 here equals a step of 3 there: after
        // erasing index 1, original index 4 sits at 3.
        for (size_t i = 1; i < ids.size(); i += 2)
            ids.erase(ids.begin() + qsizetype(i));
        expectPositions();
        EXPECT_EQ(rows.Items().front(), bookmark(ids[0]));
    }
}

TEST_F(KVDBGridTest, InsertEmptiesTheSelection)
{
    grid.SetMultiSelect(true);
    // Both ends of the range are included, hence two selected records.
    grid.SelectBufferRange(0, 1);
    EXPECT_EQ(grid.SelectedCount(), 2);
    EXPECT_TRUE(grid.IsBufferRowSelected(1));
    ds.Insert();
    EXPECT_EQ(grid.SelectedCount(), 0);
    ds.Cancel();
}

TEST_F(KVDBGridTest, LosingTheSourceOrMeasuringFallsBackSafely)
{
    {
        // This source dies at the end of the block while the grid is still linked to it, so the
        // grid has to drop its pointer by itself.
        TDataSource other(&ds);
        grid.SetDataSource(&other);
        EXPECT_EQ(grid.Columns()->Count(), 3);
    }
    EXPECT_EQ(grid.DataSource(), nullptr);
    EXPECT_EQ(grid.Columns()->Count(), 0);
    // Without a source one empty line is left on each axis beside the indicator and the header.
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.RowCount(), 2);

    // From here each text measurement throws. The grid must catch that and use fixed sizes, 120
    // for the title column and 24 for the row height, instead of passing the exception on.
    grid.bFailMeasuring = true;
    grid.SetOrientation(goVertical);
    grid.SetDataSource(&source);
    EXPECT_EQ(grid.ColWidths(0), 120);
    grid.UpdateRowHeights();
    EXPECT_EQ(grid.DefaultRowHeight(), 24);
}

TEST_F(KVDBGridTest, EllipsisButtonFollowsTheColumnsButtonStyle)
{
    grid.SetCol(2);
    EXPECT_FALSE(grid.EllipsisButton()->isVisible());
    // Item 1 is the column under the current cell, grid column 2, so changing its style has to
    // show the button at once, without another cell move.
    grid.Columns()->Items(1)->SetButtonStyle(cbmEllipsis);
    EXPECT_TRUE(grid.EllipsisButton()->isVisible());
    // QRect::right() is the last pixel inside the cell, so the button starts directly beside it.
    EXPECT_EQ(grid.EllipsisButton()->geometry().left(), grid.CellRect(2, grid.Row()).right() + 1);
    grid.SetCol(1);
    // Hiding is only checked once pending events have run; the test does not require it to happen
    // within SetCol.
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid.EllipsisButton()->isVisible());
}

TEST(KVDBGridLazy, ShowingAMillionRowsFetchesOnlyTheWindowInWholeBlocks)
{
    TDataSet ds;
    auto cursor = std::make_unique<velqtest::TCountingCursor>(1000000);
    // The dataset takes ownership of the cursor below, so this plain pointer is kept for reading
    // the block counter and is valid only while the dataset holds the cursor.
    velqtest::TCountingCursor *counting = cursor.get();
    ds.SetFetchRows(20);
    ds.SetProviderCursor(std::move(cursor));
    ds.Open();
    TDataSource source(&ds);
    TKVDBGrid grid;
    grid.resize(600, 20 * 60);
    grid.show();
    grid.SetDataSource(&source);
    grid.grab();
    // The window needs 50 records and a block has 20, so three whole blocks are read, which makes
    // 60 records.
    EXPECT_EQ(grid.DataLink()->BufferCount(), 50);
    EXPECT_EQ(ds.RecordCount(), 60);
    EXPECT_EQ(counting->nBlocks, 3);
}

// A live result of a million rows: showing it reads no further than its
// first blocks.
TEST(KVDBGridLazy, ALiveMillionRowResultIsNotReadFurtherByTheFirstPaint)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    // The factory registered before is kept and put back at the end, so later tests find the
    // provider they expect.
    const TKqConnectionProviderFactory previous = TKqNativeConnectionProvider::Register();
    TKqExConnection connection;
    connection.SetDatabaseName(QStringLiteral("native"));
    connection.SetConnectionString(QStringLiteral("__ConnectionType=Internal;")
                                   + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
    connection.Connect();
    std::unique_ptr<TDataSet> ds
        = connection.CreateResultSet(QStringLiteral("SELECT x FROM generate_series(1, 1000000) x"));
    // Taken before a grid exists, so the comparison below shows only what linking and painting
    // add.
    const int nBefore = ds->RecordCount();
    {
        TDataSource source(ds.get());
        TKVDBGrid grid;
        grid.resize(600, 400);
        grid.show();
        grid.SetDataSource(&source);
        grid.grab();
        EXPECT_EQ(ds->RecordCount(), nBefore);
        // Without this check the test would also pass if opening the result had already read all
        // of it.
        EXPECT_LT(ds->RecordCount(), 1000000);
    }
    ds.reset();
    connection.Disconnect();
    RegisterConnectionProvider(cpkInternal, previous);
}

TEST(KVDBGridApplyForm, TheGridRowSetsOptionsAndFonts)
{
    TKqOption option;
    option.RSBackgroundColorIndex = bciGray;
    option.RSMergeKeyDarkColorPct = 30;
    option.RSPasteSingleRowPost = false;
    option.RSUseCutConfirm = false;
    option.GenGridFontName = QStringLiteral("DejaVu Sans");
    option.GenGridFontSize = 11;
    TKVDBGrid grid;
    // The last argument is the title font size, while the cell font size comes from the option;
    // both share the option's font family.
    ApplyFormToKVDBGrid(grid, option, 14);
    EXPECT_EQ(grid.BackgroundColorIndex(), bciGray);
    EXPECT_EQ(grid.MergeKeyDarkColorPct(), 30);
    EXPECT_FALSE(grid.PasteSingleRowPost());
    EXPECT_FALSE(grid.UseCutConfirm());
    EXPECT_EQ(grid.TitleFont().family(), "DejaVu Sans");
    EXPECT_EQ(grid.TitleFont().pointSize(), 14);
    EXPECT_EQ(grid.Font().family(), "DejaVu Sans");
    EXPECT_EQ(grid.Font().pointSize(), 11);
}
