/*
 * Checks how a grid bound to an in-memory data set works out its column widths, scales them by
 * zoom and saves them as a layout string. Tests that need data call Open, which fills the data set
 * and then attaches the grid. CountReads can then hook the text event, so a test sees how many
 * cells a width adjustment measured. Expected widths are built from the grid's own text
 * measurements, so they do not depend on the font of the machine. The zoom tests use fixed pixel
 * widths, because there the rounding itself is under test.
 */
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "ui/components/KVDBGrid.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Makes MoveColumn callable from the tests, which reorder columns without simulating a drag.
class TSizingGrid : public TKVDBGrid
{
public:
    using TKVDBGrid::MoveColumn;
};

// The data set is declared before the source and the source before the grid, so destruction runs
// the other way round and the grid goes first.
class KVDBGridSizingTest : public ::testing::Test
{
protected:
    // Creates one field per name, with only "ID" as an integer. The size of 400 leaves room for
    // the 300-character value used below. The grid is attached last, so it first meets the data
    // set filled and standing on its first record.
    void Open(const QStringList &Names, const QList<QVariantList> &Rows)
    {
        for (const QString &name : Names)
            ds.AddFieldDef(name, name == QStringLiteral("ID") ? ftInteger : ftString, 400);
        ds.CreateDataSet();
        for (const QVariantList &row : Rows)
            ds.AppendRecord(row);
        ds.First();
        grid.resize(600, 300);
        grid.show();
        grid.SetDataSource(&source);
    }
    // Counts the texts measured and hands out the standard ones.
    void CountReads()
    {
        // The handler runs once for each cell text the grid asks for, so nReads equals records
        // times columns measured.
        grid.OnViewTextEvent = [this](TKVDBGridCore *, TField *Field, QString &Text, TViewTextEventMode) {
            ++nReads;
            Text = Field->AsString();
        };
    }
    int W0() { return grid.TextWidth(QStringLiteral("0")); }
    // Takes the index of a data column. IndicatorOffset skips the leading indicator column, which
    // ColWidths counts too.
    int Width(int i) { return grid.ColWidths(grid.IndicatorOffset() + i); }

    TMemDataSet ds;
    TDataSource source { &ds };
    TSizingGrid grid;
    int nReads = 0;
};

TEST_F(KVDBGridSizingTest, EmptyResultGetsTitlePlusOneZero)
{
    // With no records only the titles can set the width: title text plus one "0" as margin, and
    // the text event does not fire.
    Open({ QStringLiteral("ID"), QStringLiteral("A_LONGER_TITLE") }, {});
    CountReads();
    grid.AdjustWidth(2147483647, 500);
    EXPECT_EQ(nReads, 0);
    EXPECT_EQ(Width(0), grid.TextWidth(QStringLiteral("ID")) + W0());
    EXPECT_EQ(Width(1), grid.TextWidth(QStringLiteral("A_LONGER_TITLE")) + W0());
    // The limit in characters also holds for titles: three characters allow 3 * W0, although the
    // long title needs more.
    grid.SetAdjustMaxWidthChar(3);
    grid.AdjustWidth(2147483647, 500);
    EXPECT_EQ(Width(1), 3 * W0());
}

TEST_F(KVDBGridSizingTest, RecordLimitCapAndBookmark)
{
    QList<QVariantList> rows;
    // Only record 20 holds the long value, so it is found by the unlimited run but not by the runs
    // that stop at record 1 or 11.
    for (int i = 1; i <= 30; ++i)
        rows.append({ i, QString(i == 20 ? 300 : 3, u'x') });
    Open({ QStringLiteral("ID"), QStringLiteral("V") }, rows);
    ds.SetRecNo(7);
    CountReads();
    // The limit acts as the highest zero-based record index: 0 reads one record, 10 reads eleven,
    // and the largest int ends at the 30 that exist.
    for (const auto &[nMax, nRecords] : { std::pair { 0, 1 }, std::pair { 10, 11 }, std::pair { 2147483647, 30 } }) {
        nReads = 0;
        grid.AdjustWidth(nMax, 2147483647);
        // Two columns are measured, so a limit of 10 gives 2 * 11 = 22 reads.
        EXPECT_EQ(nReads, 2 * nRecords) << nMax;
        // Measuring moves through the data set, so it has to return to record 7 and enable the
        // controls again after each run.
        EXPECT_EQ(ds.RecNo(), 7);
        EXPECT_FALSE(ds.ControlsDisabled());
    }
    // The 300-character value is capped at 100 widths of "0".
    EXPECT_EQ(Width(1), 100 * W0());
    nReads = 0;
    // Limit 4 reads records 1 to 5 of the one column, hence 5 reads and not 10. The margin here is
    // one and a half "0", half a zero more than the empty result got.
    grid.AdjustWidthColumn(0, 4, 2147483647);
    EXPECT_EQ(nReads, 5);
    EXPECT_EQ(Width(0), std::max(grid.TextWidth(QStringLiteral("ID")), grid.TextWidth(QStringLiteral("5"))) + W0()
                            + W0() / 2);
}

TEST_F(KVDBGridSizingTest, ColourSwatchRoom)
{
    // The first four are colours: six and three hex digits, and names in either case. The rest
    // fail through wrong digits, a wrong digit count, or a name that merely starts with a colour.
    const QStringList values { QStringLiteral("#FFCC00"), QStringLiteral("#FC0"), QStringLiteral("red"),
                               QStringLiteral("Navy"),    QStringLiteral("#GGHHII"), QStringLiteral("#12"),
                               QStringLiteral("reddish") };
    QStringList names;
    QVariantList row;
    for (int i = 0; i < values.size(); ++i) {
        names.append(QStringLiteral("C%1").arg(i));
        row.append(values[i]);
    }
    Open(names, { row });
    // Widths without swatches serve as the baseline. The same data is measured again below, so the
    // difference is the swatch room alone: one default row height for a colour, 0 for other text.
    grid.SetShowWebColor(false);
    grid.AdjustWidth(2147483647, 500);
    QList<int> plain;
    for (int i = 0; i < values.size(); ++i)
        plain.append(Width(i));
    grid.SetShowWebColor(true);
    grid.AdjustWidth(2147483647, 500);
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(Width(i) - plain[i], i < 4 ? grid.DefaultRowHeight() : 0) << values[i].toStdString();
}

TEST_F(KVDBGridSizingTest, AdjustWidthColumnOfAGoneFieldRaisesAfterRestoring)
{
    Open({ QStringLiteral("ID"), QStringLiteral("NAME") }, { { 1, "a" }, { 2, "b" }, { 3, "c" } });
    ds.SetRecNo(2);
    // Hiding the field takes it away from the grid. AdjustWidth passes over such a column, while
    // AdjustWidthColumn raises for it.
    ds.FieldByName(QStringLiteral("ID"))->SetVisible(false);
    grid.AdjustWidth(2147483647, 500); // skips the column without a field
    EXPECT_THROW(grid.AdjustWidthColumn(1, 2147483647, 500), EVelqError);
    // The exception must not leave the data set on another record or with its controls disabled.
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(KVDBGridSizingTest, ZoomClampsAndAnchorsWidths)
{
    Open({ QStringLiteral("ID"), QStringLiteral("NAME") }, { { 1, "a" } });
    int nChanges = 0;
    grid.OnZoomChange = [&](TKVDBGridCore *) { ++nChanges; };
    // Raw grid columns 1 and 2 are data columns 0 and 1, behind the indicator.
    grid.SetColWidths(1, 63);
    grid.SetColWidths(2, 181);
    grid.SetZoom(105);
    EXPECT_EQ(Width(0), 66);  // 66.15
    EXPECT_EQ(Width(1), 190); // 190.05
    // Widths come back exactly. Cutting off fractions while scaling back from 66 and 190 would
    // give 62 and 180, so rounding must not pile up over zoom changes.
    grid.SetZoom(100);
    EXPECT_EQ(Width(0), 63);
    EXPECT_EQ(Width(1), 181);
    EXPECT_EQ(nChanges, 2);

    grid.SetZoom(105);
    // A width set while zoomed is anchored at that zoom, so the layout stores 200:105. At 100 it
    // shows as 200 * 100 / 105 = 190.47, thus 190. The untouched ID column keeps its anchor
    // 63:100.
    grid.SetColWidths(2, 200);
    grid.SetZoom(100);
    EXPECT_EQ(grid.ColumnLayoutString(), QStringLiteral("ID:63:100,NAME:200:105"));
    EXPECT_EQ(Width(1), 190);

    // 10 is below the lower bound and becomes 20.
    grid.SetZoom(10);
    EXPECT_EQ(grid.Zoom(), 20);
    nChanges = 0;
    // Already at the lower bound, so ZoomOut reports no change. SetZoom(500) stops at the upper
    // bound and counts once, and ZoomIn from there changes nothing.
    grid.ZoomOut();
    grid.SetZoom(500);
    grid.ZoomIn();
    EXPECT_EQ(nChanges, 1);
    grid.ZoomReset();
    EXPECT_EQ(grid.Zoom(), 100);
}

TEST_F(KVDBGridSizingTest, ZoomFontsFollowTheZoom)
{
    QFont font = grid.Font();
    // 8 pixels at 20 percent are 1.6, which comes out as 2; at 150 percent they are 12. Font()
    // keeps returning the unscaled 8, so later zooms start from the base size.
    font.setPixelSize(8);
    grid.SetFont(font);
    grid.SetTitleFont(font);
    grid.SetZoom(20);
    EXPECT_EQ(grid.ZoomFont().pixelSize(), 2);
    EXPECT_EQ(grid.ZoomTitleFont().pixelSize(), 2);
    grid.SetZoom(150);
    EXPECT_EQ(grid.ZoomFont().pixelSize(), 12);
    EXPECT_EQ(grid.Font().pixelSize(), 8);
}

TEST_F(KVDBGridSizingTest, ZoomKeysAndWheel)
{
    Open({ QStringLiteral("ID") }, { { 1 } });
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(grid.Zoom(), 100); // ZoomShortcut off
    grid.SetZoomShortcut(true);
    // An additional Alt makes it a different key and leaves the zoom alone.
    QTest::keyClick(&grid, Qt::Key_Plus, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(grid.Zoom(), 100);
    // Shift is accepted with Plus, which needs it on many keyboard layouts, but not with 0 below.
    // One step is 5 percent.
    QTest::keyClick(&grid, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(grid.Zoom(), 105);
    QTest::keyClick(&grid, Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(grid.Zoom(), 105);
    // The keypad Minus and the main one both count: 105 - 5 - 5 = 95.
    QTest::keyClick(&grid, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    QTest::keyClick(&grid, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(grid.Zoom(), 95);
    // Half a wheel notch is taken but does not zoom yet. It is kept: 60 + 300 = 360 makes three
    // notches of 120, so 95 + 15 = 110. Without the kept half only two notches would count.
    EXPECT_TRUE(grid.HandleZoomWheel(60, Qt::ControlModifier));
    EXPECT_EQ(grid.Zoom(), 95);
    EXPECT_TRUE(grid.HandleZoomWheel(300, Qt::ControlModifier));
    EXPECT_EQ(grid.Zoom(), 110);
    // False without Ctrl tells the caller that the wheel was not used for zooming.
    EXPECT_FALSE(grid.HandleZoomWheel(120, Qt::NoModifier));
    QTest::keyClick(&grid, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(grid.Zoom(), 100);
}

TEST_F(KVDBGridSizingTest, LayoutStringRoundTrip)
{
    Open({ QStringLiteral("ID"), QStringLiteral("NAME") }, { { 1, "a" } });
    grid.SetColWidths(1, 64);
    grid.SetColWidths(2, 180);
    EXPECT_EQ(grid.ColumnLayoutString(), QStringLiteral("ID:64:100,NAME:180:100"));

    // The string lists columns in display order with their anchored widths, so zooming to 150 does
    // not change the numbers in it.
    grid.MoveColumn(2, 1);
    grid.SetZoom(150);
    const QString layout = grid.ColumnLayoutString();
    EXPECT_EQ(layout, QStringLiteral("NAME:180:100,ID:64:100"));
    ds.Close();
    EXPECT_EQ(grid.ColumnLayoutString(), QString());
    // Reopening brings back the data set's field order. That makes the restored order below the
    // work of the layout string.
    ds.Open();
    EXPECT_EQ(grid.FieldOrder(), QList<int>({ 0, 1 }));
    grid.SetColumnLayoutString(layout);
    EXPECT_EQ(grid.FieldOrder(), QList<int>({ 1, 0 }));
    EXPECT_EQ(grid.Columns()->Items(0)->FieldName(), QStringLiteral("NAME"));
    // The stored widths are scaled to the current zoom of 150: 180 * 1.5 = 270 and 64 * 1.5 = 96.
    EXPECT_EQ(Width(0), 270);
    EXPECT_EQ(Width(1), 96);
    EXPECT_EQ(grid.Columns()->Items(0)->AnchorZoom(), 100);

    // A string is taken whole or not at all. These have too few columns, a repeated one, an
    // unknown one, and a name in the wrong case.
    for (const char *bad : { "NAME:10:100", "NAME:10,ID:10,ID:10", "NAME:10,OTHER:10", "name:10,ID:10" }) {
        grid.SetColumnLayoutString(QString::fromLatin1(bad));
        EXPECT_EQ(grid.ColumnLayoutString(), layout) << bad;
    }
    // A width that is no number falls back to the default width, while 0 is accepted as a width.
    grid.SetColumnLayoutString(QStringLiteral("NAME:abc,ID:0"));
    EXPECT_EQ(Width(0), grid.DefaultColWidth());
    EXPECT_EQ(Width(1), 0);

    grid.SetOrientation(goVertical);
    EXPECT_EQ(grid.ColumnLayoutString(), QString());
}

} // namespace
