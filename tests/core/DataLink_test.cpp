/*
 * Checks what a data link tells its listener while the data set behind it scrolls, edits, closes
 * or is destroyed. Changes run from the data set through a data source to a recording link, which
 * turns its notifications into short strings that a test takes and compares in order. The link
 * also shows a window of records, set by its buffer count, and pointing it at another row of that
 * window makes the fields read that row. A test that does so has to put the active row back before
 * it goes on.
 */
#include "support/DataSetFixtures.h"
#include "core/DataLink.h"
#include "core/DataSource.h"
#include "core/MemDataSet.h"

#include <gtest/gtest.h>

namespace {

// Logs notifications as text, so one list comparison checks their kind, argument, number and order
// together. Flags are written as 0 or 1, as in "active:1".
class TRecordingLink : public TDataLink
{
public:
    QStringList lstEvents;

protected:
    void ActiveChanged() override { lstEvents << QStringLiteral("active:%1").arg(Active()); }
    void DataSetChanged() override { lstEvents << QStringLiteral("changed"); }
    void DataSetScrolled(int distance) override { lstEvents << QStringLiteral("scrolled:%1").arg(distance); }
    void RecordChanged(TField *field) override
    {
        // A null field means the whole record changed and gives the bare "record"; otherwise the
        // field's name is added, as in "record:NAME".
        lstEvents << (field ? QStringLiteral("record:") + field->FieldName() : QStringLiteral("record"));
    }
    void UpdateData() override { lstEvents << QStringLiteral("update"); }
    void LayoutChanged() override { lstEvents << QStringLiteral("layout"); }
    void EditingChanged() override { lstEvents << QStringLiteral("editing:%1").arg(Editing()); }
};

// Gives tests ten records (1, "n1") to (10, "n10"), positioned on the first, seen through a window
// of four rows.
class DataLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
        ds.AddFieldDef(QStringLiteral("NAME"), ftString, 10);
        ds.CreateDataSet();
        for (int i = 1; i <= 10; ++i)
            ds.AppendRecord({ i, QStringLiteral("n%1").arg(i) });
        ds.First();
        link.SetDataSource(&source);
        link.SetBufferCount(4);
        // Attaching the link and sizing its window may notify too, so the log is emptied to let a
        // test see just its own events.
        link.lstEvents.clear();
    }

    // Returns the events since the last call and empties the log, so consecutive checks don't see
    // each other's events.
    QStringList Take()
    {
        QStringList events = link.lstEvents;
        link.lstEvents.clear();
        return events;
    }

    // Members are destroyed in reverse order, so the link goes first, then the source, then the
    // data set they refer to.
    TMemDataSet ds;
    TDataSource source { &ds };
    TRecordingLink link;
};

} // namespace

// The window stays put while the current record is inside it, and otherwise shifts just far enough
// to bring that record to its nearest edge. The event carries the shift of the window, not the
// distance the record moved.
TEST_F(DataLinkTest, ScrollingMovesTheWindowAsLittleAsItCan)
{
    struct Step
    {
        int move;
        int activeRecord;
        // Zero-based record at the top of the window; adding activeRecord gives the current one.
        // After the fourth step 4 + 3 = 7, the eighth record; moving by -4 from index 6 gives
        // index 2, above the top at 4, so the window shifts by -2.
        qsizetype first;
        const char *event;
    };
    const Step steps[] = {
        { 1, 1, 0, "scrolled:0" },
        { 2, 3, 0, "scrolled:0" },
        { 1, 3, 1, "scrolled:1" },
        { 3, 3, 4, "scrolled:3" },
        { -1, 2, 4, "scrolled:0" },
        { -4, 0, 2, "scrolled:-2" },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.move);
        ds.MoveBy(s.move);
        EXPECT_EQ(link.ActiveRecord(), s.activeRecord);
        EXPECT_EQ(link.FirstRecord(), s.first);
        EXPECT_EQ(Take(), QStringList { QString::fromLatin1(s.event) });
    }
    EXPECT_EQ(link.RecordCount(), 4);
    // A jump to the end is reported as a general change rather than a scroll. With ten records the
    // window then covers indexes 6 to 9.
    ds.Last();
    EXPECT_EQ(Take(), QStringList { QStringLiteral("changed") });
    EXPECT_EQ(link.ActiveRecord(), 3);
    EXPECT_EQ(link.FirstRecord(), 6);
    ds.Next(); // at the end: no move, no notification
    EXPECT_TRUE(Take().isEmpty());
}

// The order matters to listeners: "update" comes before the post ends the edit, giving a control
// the chance to hand over its text, and "changed" comes after editing is off.
TEST_F(DataLinkTest, EditAndPostNotifyInAFixedOrder)
{
    ds.Edit();
    EXPECT_EQ(Take(), (QStringList { QStringLiteral("editing:1"), QStringLiteral("record") }));
    ds.Fields(1)->SetAsString(QStringLiteral("x"));
    EXPECT_EQ(Take(), QStringList { QStringLiteral("record:NAME") });
    ds.Post();
    EXPECT_EQ(
        Take(), (QStringList { QStringLiteral("update"), QStringLiteral("editing:0"), QStringLiteral("changed") }));
    ds.Insert();
    EXPECT_EQ(Take(), (QStringList { QStringLiteral("editing:1"), QStringLiteral("changed") }));
    EXPECT_EQ(link.RecordCount(), 4);
    ds.Cancel();
    EXPECT_EQ(Take(), (QStringList { QStringLiteral("editing:0"), QStringLiteral("changed") }));
    ds.Edit();
    ds.Fields(0)->SetAsInteger(5);
    // Drops the events of starting the edit and setting the field, which were checked above, so
    // that the next check begins with the move.
    Take();
    ds.Next(); // navigation posts first
    EXPECT_EQ(Take(),
        (QStringList { QStringLiteral("update"), QStringLiteral("editing:0"), QStringLiteral("changed"),
            QStringLiteral("scrolled:0") }));
    ds.Delete();
    EXPECT_EQ(Take(), QStringList { QStringLiteral("changed") });
    ds.Fields(0)->SetVisible(false);
    EXPECT_EQ(Take(), QStringList { QStringLiteral("layout") });
}

// DisableControls nests: after two calls the first EnableControls stays silent and the second
// sends one summary. The move, edit and post in between leave no events of their own, yet the
// active row is right: Next put it on row 1.
TEST_F(DataLinkTest, DisabledControlsHearOneChangeAtTheEnd)
{
    ds.DisableControls();
    ds.DisableControls();
    ds.Next();
    ds.Edit();
    ds.Fields(0)->SetAsInteger(42);
    ds.Post();
    ds.EnableControls();
    EXPECT_TRUE(Take().isEmpty());
    ds.EnableControls();
    EXPECT_EQ(Take(), (QStringList { QStringLiteral("editing:0"), QStringLiteral("changed") }));
    EXPECT_EQ(link.ActiveRecord(), 1);
}

TEST_F(DataLinkTest, ActiveRecordLetsFieldsReadOtherBufferRows)
{
    // Index 5 lies below a window of 0 to 3, so the window moves to 2 to 5, which holds n3 to n6
    // with the current record in row 3.
    ds.MoveBy(5);
    EXPECT_EQ(link.FirstRecord(), 2);
    QStringList rows;
    const int active = link.ActiveRecord();
    for (int row = 0; row < link.RecordCount(); ++row) {
        link.SetActiveRecord(row);
        rows << ds.Fields(1)->AsString();
        EXPECT_EQ(link.ActiveRecord(), row);
    }
    // Without this the fields would go on reading the last row peeked at instead of following the
    // current record.
    link.SetActiveRecord(active);
    EXPECT_EQ(
        rows, (QStringList { QStringLiteral("n3"), QStringLiteral("n4"), QStringLiteral("n5"), QStringLiteral("n6") }));
    EXPECT_EQ(ds.Fields(1)->AsString(), QStringLiteral("n6"));
}

TEST_F(DataLinkTest, ClosingAndFreeingLeaveTheLinkInactive)
{
    ds.Close();
    EXPECT_EQ(Take(), QStringList { QStringLiteral("active:0") });
    EXPECT_EQ(link.RecordCount(), 0);
    ds.Open();
    EXPECT_EQ(Take(), QStringList { QStringLiteral("active:1") });

    auto other = std::make_unique<TMemDataSet>();
    other->AddFieldDef(QStringLiteral("A"), ftInteger);
    other->CreateDataSet();
    // Swapping one open data set for another gives a single "active:1", with no "active:0" in
    // between.
    source.SetDataSet(other.get());
    EXPECT_EQ(Take(), QStringList { QStringLiteral("active:1") });
    // The data set is destroyed while still attached, so the source and link must drop their
    // pointers to it.
    other.reset();
    EXPECT_EQ(Take(), QStringList { QStringLiteral("active:0") });
    EXPECT_EQ(link.DataSet(), nullptr);
    {
        // The source dies at the end of this block before the link does; the link must then forget
        // it and become inactive.
        TDataSource temporary(&ds);
        link.SetDataSource(&temporary);
        EXPECT_TRUE(link.Active());
    }
    EXPECT_EQ(link.DataSource(), nullptr);
    EXPECT_FALSE(link.Active());
}

// Showing 25 rows makes the data set fetch whole blocks of ten until the window is full, hence 30
// records.
TEST(DataLink, WindowFetchesTheRowsItShows)
{
    TDataSet ds;
    ds.SetProviderCursor(std::make_unique<velqtest::TCountingCursor>(100));
    ds.SetFetchRows(10);
    ds.Open();
    TDataSource source(&ds);
    TRecordingLink link;
    link.SetDataSource(&source);
    link.SetBufferCount(25);
    EXPECT_EQ(link.RecordCount(), 25);
    EXPECT_EQ(ds.RecordCount(), 30);
}

// While the link points at another row, bookmark, ReadRecNo, value and old value come from that
// row, but RecNo stays with the current record.
TEST_F(DataLinkTest, PeekedRowsReadTheirOwnBookmarkRecordNumberAndOldValue)
{
    // With updates cached, the posted record keeps its value from before the edit, so "n3" can
    // still be read as the old value next to "x".
    ds.SetCachedUpdates(true);
    // All ten records fit the window, so buffer row r shows record r + 1: row 2 is record 3 and
    // row 4 is record 5.
    link.SetBufferCount(10);
    ds.SetRecNo(3);
    const TBookmark bm3 = ds.GetBookmark();
    ds.Edit();
    ds.Fields(1)->SetAsString(QStringLiteral("x"));
    ds.Post();
    ds.SetRecNo(5);
    const TBookmark bm5 = ds.GetBookmark();

    struct Read
    {
        TBookmark bookmark;
        int nRecNo;
        QString sValue;
        QVariant old;
    };
    auto read = [&](int row) {
        link.SetActiveRecord(row);
        Read r { ds.GetBookmark(), ds.ReadRecNo(), ds.Fields(1)->AsString(), ds.Fields(1)->OldValue() };
        // Row 4 is record 5, the current one, so the checks after the peek read the current record
        // again.
        link.SetActiveRecord(4);
        return r;
    };
    const Read peeked = read(2);
    EXPECT_EQ(peeked.bookmark, bm3);
    EXPECT_EQ(peeked.nRecNo, 3);
    EXPECT_EQ(peeked.sValue, "x");
    EXPECT_EQ(peeked.old.toString(), "n3");
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(ds.GetBookmark(), bm5);
    EXPECT_EQ(ds.ReadRecNo(), 5);

    // While inserting, the new row has no bookmark and a negative number;
    // the rows after it keep their own.
    ds.Insert();
    const int nInsertRow = link.ActiveRecord();
    link.SetActiveRecord(nInsertRow);
    EXPECT_EQ(ds.ReadRecNo(), -1);
    EXPECT_TRUE(ds.GetBookmark().isEmpty());
    EXPECT_TRUE(ds.Fields(1)->OldValue().isNull());
    link.SetActiveRecord(2);
    EXPECT_EQ(ds.ReadRecNo(), 3);
    EXPECT_EQ(ds.GetBookmark(), bm3);
    EXPECT_EQ(ds.Fields(1)->OldValue().toString(), "n3");
    // The insert went in before record 5 and pushed it one row down; its bookmark and number are
    // unchanged, as the unposted row isn't counted.
    link.SetActiveRecord(nInsertRow + 1);
    EXPECT_EQ(ds.GetBookmark(), bm5);
    EXPECT_EQ(ds.ReadRecNo(), 5);
    link.SetActiveRecord(nInsertRow);
    EXPECT_EQ(ds.RecNo(), 5);
}
