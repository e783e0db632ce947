/*
 * Exercises a data set from opening to closing over cursors that deliver numbered rows, so that a
 * record's expected value follows from its position. The data set owns the cursor and pulls blocks
 * from it as navigation needs them, or takes rows that a worker thread read ahead once they are
 * joined. Edits reach a row writer at Post, or wait for ApplyUpdates when updates are cached. The
 * recording writer logs old and new values, which lets tests check what was written and in which
 * order.
 */
#include "support/DataSetFixtures.h"
#include "core/DataSet.h"
#include "core/MemDataSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using velqtest::TCountingCursor;
using velqtest::TRecordingWriter;

namespace {

// Opens a data set over the given number of rows, fetched in blocks of fetchRows. The cursor's
// address is taken before ownership moves to the data set, so the pointer handed out lasts no
// longer than the data set keeps its cursor.
std::unique_ptr<TDataSet> OpenCounting(int rows, int fetchRows, TCountingCursor **cursor = nullptr)
{
    auto ds = std::make_unique<TDataSet>();
    auto c = std::make_unique<TCountingCursor>(rows);
    if (cursor)
        *cursor = c.get();
    ds->SetProviderCursor(std::move(c));
    ds->SetFetchRows(fetchRows);
    ds->Open();
    return ds;
}

int Id(const TDataSet &ds)
{
    return ds.Fields(0)->AsInteger();
}

// Walks from the first visible record to the end, which fetches all remaining rows and leaves the
// data set on its last record. It can't be used on a unidirectional data set, where First throws.
QList<int> Ids(TDataSet &ds)
{
    QList<int> ids;
    for (ds.First(); !ds.Eof(); ds.Next())
        ids << Id(ds);
    return ids;
}

} // namespace

// Blocks are read when a move needs them, and moves stop at the ends of the data without losing
// the current record.
TEST(DataSet, NavigatesAndFetchesBlocksOnDemand)
{
    TCountingCursor *cursor = nullptr;
    auto ds = OpenCounting(25, 10, &cursor);
    EXPECT_TRUE(ds->Bof());
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(ds->RecordCount(), 10);
    // From record 1 this lands on 13, past the ten rows held, so a second block is read and 20 are
    // held.
    EXPECT_EQ(ds->MoveBy(12), 12);
    EXPECT_EQ(Id(*ds), 13);
    EXPECT_EQ(ds->RecordCount(), 20);
    // Just 12 steps are possible from record 13 back to 1; the result is the signed distance
    // really moved.
    EXPECT_EQ(ds->MoveBy(-20), -12);
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(ds->RecNo(), 1);
    ds->Last();
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(Id(*ds), 25);
    EXPECT_EQ(ds->RecordCount(), 25);
    ds->Next();
    EXPECT_EQ(Id(*ds), 25);
    // At the end record 25 is still current, so one step back gives 24, not 25.
    ds->Prior();
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 24);
    ds->SetRecNo(5);
    EXPECT_EQ(Id(*ds), 5);
    EXPECT_EQ(Ids(*ds).size(), 25);
    EXPECT_EQ(cursor->nOpens, 1);

    ds->Close();
    ds->Open(); // runs the statement again
    EXPECT_EQ(cursor->nOpens, 2);
    EXPECT_EQ(Id(*ds), 1);
}

namespace {
// Fails on the first block. Open fetches that block itself, so the error comes out of Open rather
// than a later move.
class TFailingCursor : public TCountingCursor
{
public:
    TFailingCursor()
        : TCountingCursor(10)
    {
    }
    bool FetchBlock(TRowSink &, int) override { throw EVelqError(QStringLiteral("connection lost")); }
    void Close() override { ++nCloses; }
    int nCloses = 0;
};
} // namespace

TEST(DataSet, AFailedOpenLeavesItClosed)
{
    TDataSet ds;
    auto cursor = std::make_unique<TFailingCursor>();
    TFailingCursor *c = cursor.get();
    ds.SetProviderCursor(std::move(cursor));
    EXPECT_THROW(ds.Open(), EVelqError);
    EXPECT_FALSE(ds.Active());
    // The fields made while opening must be gone too, not just the active flag.
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_EQ(c->nCloses, 1);
}

namespace {
// Delivers its rows, then fails in the middle of the block holding row 25.
class TFailingMidBlockCursor : public TCountingCursor
{
public:
    TFailingMidBlockCursor()
        : TCountingCursor(100)
    {
    }
    // With blocks of ten, rows 1 to 20 arrive in two full blocks and 21 to 24 in the third before
    // the throw.
    bool FetchBlock(TRowSink &sink, int nMaxRows) override
    {
        for (int i = 0; i < nMaxRows; ++i, ++m_nNext) {
            // The counter stays at 25 after the throw, so any further fetch would throw again. The
            // test relies on this to notice a data set that goes on asking a failed cursor.
            if (m_nNext == 25)
                throw EVelqError(QStringLiteral("division by zero"));
            TRecordBuffer &row = sink.BeginRow();
            row.SetInt32(0, m_nNext);
            sink.EndRow();
        }
        return true;
    }
    void Close() override { ++nCloses; }
    int nCloses = 0;

private:
    int m_nNext = 1;
};
} // namespace

// The rows a block got before its statement failed are read first; the
// failure follows them, once, and the statement is over.
TEST(DataSet, AFailureInsideABlockComesAfterItsGoodRows)
{
    for (const bool bUni : { false, true }) {
        TDataSet ds;
        auto cursor = std::make_unique<TFailingMidBlockCursor>();
        TFailingMidBlockCursor *c = cursor.get();
        ds.SetProviderCursor(std::move(cursor));
        ds.SetFetchRows(10);
        ds.SetUniDirectional(bUni);
        ds.Open();
        int nLast = 0;
        EXPECT_THROW(
            {
                for (; !ds.Eof(); ds.Next())
                    nLast = Id(ds);
            },
            EVelqError);
        EXPECT_EQ(nLast, 24) << bUni;
        EXPECT_EQ(c->nCloses, 1);
        // The failure was already reported, so this move must neither fetch nor throw; it simply
        // stays at the end.
        ds.Next();
        EXPECT_TRUE(ds.Eof());
    }
}

// With no current record, reads give neutral results (record number 0, null fields, an empty
// bookmark), while an operation that needs a record throws.
TEST(DataSet, EmptyResultIsBothBofAndEof)
{
    auto ds = OpenCounting(0, 10);
    EXPECT_TRUE(ds->Bof());
    EXPECT_TRUE(ds->Eof());
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_EQ(ds->RecNo(), 0);
    EXPECT_TRUE(ds->Fields(0)->IsNull());
    EXPECT_EQ(ds->GetBookmark(), TBookmark());
    EXPECT_THROW(ds->Delete(), EVelqError);
}

// A bookmark names a record, not a position, so it survives inserts and deletes around that record
// and becomes invalid when the record itself is deleted.
TEST(DataSet, BookmarksFindTheirRecordAfterInsertsAndDeletes)
{
    auto ds = OpenCounting(50, 20);
    ds->SetRecNo(30);
    const TBookmark b30 = ds->GetBookmark();
    ds->SetRecNo(10);
    const TBookmark b10 = ds->GetBookmark();
    EXPECT_EQ(ds->CompareBookmarks(b10, b30), -1);
    EXPECT_EQ(ds->CompareBookmarks(b30, b10), 1);
    EXPECT_EQ(ds->CompareBookmarks(b10, b10), 0);

    ds->SetRecNo(5);
    ds->Insert(); // in the middle: ids no longer follow positions
    ds->Fields(0)->SetAsInteger(999);
    ds->Post();
    ds->SetRecNo(2);
    ds->Delete();

    ds->GotoBookmark(b30);
    EXPECT_EQ(Id(*ds), 30);
    // The insert before record 5 moved this one to 31 and the delete at 2 moved it back to 30.
    EXPECT_EQ(ds->RecNo(), 30);
    ds->GotoBookmark(b10);
    EXPECT_EQ(Id(*ds), 10);
    EXPECT_TRUE(ds->BookmarkValid(b10));
    ds->Delete();
    EXPECT_FALSE(ds->BookmarkValid(b10));
    EXPECT_THROW(ds->GotoBookmark(b10), EVelqError);
    // Bytes that aren't a bookmark are refused with an error instead of being taken for some
    // record.
    EXPECT_THROW(ds->GotoBookmark(QByteArrayLiteral("junk")), EVelqError);
}

// When filtering is on, counts, record numbers and navigation see visible records only. When it is
// off, the filter still serves the Find methods.
TEST(DataSet, FilterHidesRecordsAndFindUsesItWhenNotFiltered)
{
    TDataSet filteredFromTheStart;
    filteredFromTheStart.SetProviderCursor(std::make_unique<TCountingCursor>(10));
    filteredFromTheStart.SetOnFilterRecord([](const TDataSet &d) { return d.Fields(0)->AsInteger() > 8; });
    filteredFromTheStart.SetFiltered(true);
    filteredFromTheStart.Open();
    // The first record passing the filter is 9, so opening has to skip the eight before it.
    EXPECT_EQ(Ids(filteredFromTheStart), (QList<int> { 9, 10 }));

    auto ds = OpenCounting(30, 7);
    ds->SetOnFilterRecord([](const TDataSet &d) { return d.Fields(0)->AsInteger() % 3 == 0; });

    // Not filtered: Find* search with the filter, navigation sees all.
    ASSERT_TRUE(ds->FindFirst());
    EXPECT_EQ(Id(*ds), 3);
    ASSERT_TRUE(ds->FindNext());
    EXPECT_EQ(Id(*ds), 6);
    ASSERT_TRUE(ds->FindLast());
    EXPECT_EQ(Id(*ds), 30);
    ASSERT_TRUE(ds->FindPrior());
    EXPECT_EQ(Id(*ds), 27);
    ds->Next();
    EXPECT_EQ(Id(*ds), 28);

    ds->SetFiltered(true);
    EXPECT_EQ(ds->RecordCount(), 10);
    EXPECT_EQ(Ids(*ds), (QList<int> { 3, 6, 9, 12, 15, 18, 21, 24, 27, 30 }));
    ds->SetRecNo(2);
    EXPECT_EQ(Id(*ds), 6);
    ds->Delete();
    EXPECT_EQ(Id(*ds), 9);
    ds->Insert(); // a posted record stays in view where it was typed
    ds->Fields(0)->SetAsInteger(100);
    ds->Post();
    // 100 is not divisible by 3 and still shows: a posted record isn't tested against the filter
    // again until the filter is set anew.
    EXPECT_EQ(Ids(*ds), (QList<int> { 3, 100, 9, 12, 15, 18, 21, 24, 27, 30 }));
    // Setting a filter tests all records afresh. 100 comes first because it is stored where it was
    // inserted, ahead of 29 and 30.
    ds->SetOnFilterRecord([](const TDataSet &d) { return d.Fields(0)->AsInteger() > 28; });
    EXPECT_EQ(Ids(*ds), (QList<int> { 100, 29, 30 }));
    ds->SetFiltered(false);
    // Thirty rows, less the deleted 6, plus the inserted 100.
    EXPECT_EQ(ds->RecordCount(), 30);
    ds->SetOnFilterRecord([](const TDataSet &) { return false; });
    EXPECT_FALSE(ds->FindFirst());
}

// Without cached updates each change is written at once. The log has the form "kind old->new" with
// ID and NAME on either side; an insert has an empty old side and a delete an empty new one.
TEST(DataSet, EditInsertAppendDeleteGoThroughTheRowWriter)
{
    auto ds = OpenCounting(3, 10);
    auto writer = std::make_shared<TRecordingWriter>();
    ds->SetRowWriter(writer);

    ds->Next();
    ds->Edit();
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Fields(1)->SetAsString(QStringLiteral("two"));
    EXPECT_EQ(ds->Fields(1)->OldValue(), QVariant(QStringLiteral("name2")));
    ds->Post();
    ds->First();
    ds->Insert();
    ds->Fields(0)->SetAsInteger(0);
    ds->Post();
    ds->Append();
    ds->Fields(0)->SetAsInteger(4);
    ds->Post();
    // The records are now 0, 1, 2, 3, 4, so the third is ID 2, whose logged old name is the "two"
    // posted earlier.
    ds->SetRecNo(3);
    ds->Delete();
    ds->Edit();
    ds->Cancel(); // untouched: nothing written

    EXPECT_EQ(writer->lstLog,
        (QStringList { QStringLiteral("modify 2,name2->2,two"), QStringLiteral("insert ,->0,"),
            QStringLiteral("insert ,->4,"), QStringLiteral("delete 2,two->,") }));
    EXPECT_EQ(Ids(*ds), (QList<int> { 0, 1, 3, 4 }));
    EXPECT_FALSE(ds->UpdatesPending());
}

// The writer is asked before the stored records change. A refused Post therefore stays in edit
// state for the user to correct or cancel, and a refused Delete leaves the record where it is.
TEST(DataSet, FailedWriteChangesNothingAndKeepsTheEdit)
{
    auto ds = OpenCounting(3, 10);
    auto writer = std::make_shared<TRecordingWriter>();
    ds->SetRowWriter(writer);
    writer->bFail = true;
    ds->Edit();
    ds->Fields(1)->SetAsString(QStringLiteral("changed"));
    EXPECT_THROW(ds->Post(), EVelqError);
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Cancel();
    EXPECT_EQ(ds->Fields(1)->AsString(), QStringLiteral("name1"));
    EXPECT_THROW(ds->Delete(), EVelqError);
    EXPECT_EQ(ds->RecordCount(), 3);
    ds->Append();
    EXPECT_THROW(ds->Post(), EVelqError);
    ds->Cancel();
    EXPECT_EQ(Ids(*ds), (QList<int> { 1, 2, 3 }));
}

TEST(DataSet, EditingEventsComeAroundTheWritesAndTheirFailures)
{
    auto ds = OpenCounting(3, 10);
    auto writer = std::make_shared<TRecordingWriter>();
    ds->SetRowWriter(writer);
    QStringList events;
    // The handlers share the list by reference, so it has to outlive the calls; the name is a
    // literal and its pointer stays valid.
    auto record = [&events](const char *pName) { return [&events, pName](TDataSet &) { events << QLatin1String(pName); }; };
    ds->SetBeforeScroll(record("beforeScroll"));
    ds->SetBeforeDelete(record("beforeDelete"));
    ds->SetAfterDelete(record("afterDelete"));
    ds->SetOnPostError(record("postError"));
    ds->SetOnDeleteError(record("deleteError"));
    ds->Next();
    ds->Delete();
    writer->bFail = true;
    ds->Edit();
    ds->Fields(1)->SetAsString(QStringLiteral("x"));
    EXPECT_THROW(ds->Post(), EVelqError);
    ds->Cancel();
    EXPECT_THROW(ds->Delete(), EVelqError);
    // The failed delete gives "beforeDelete" and "deleteError" but no "afterDelete". Deleting
    // moves to another record without a "beforeScroll".
    EXPECT_EQ(events, (QStringList { "beforeScroll", "beforeDelete", "afterDelete", "postError", "beforeDelete", "deleteError" }));
}

// FetchAhead may run on a worker because its rows are kept aside until the owner calls
// JoinFetchedAhead. Order must hold even when the owner fetches for itself at the same time.
TEST(DataSet, RowsReadAheadOnAWorkerJoinInOrderBeforeTheOwnersOwnFetches)
{
    TCountingCursor *cursor = nullptr;
    auto ds = OpenCounting(1000, 50, &cursor);
    bool bEnd = false;
    bool bDone = false;
    int nRead = 0;
    // The thread is joined at once, so the plain variables it writes can be read right after
    // without locking.
    std::thread([&] { nRead = ds->FetchAhead(60000, 300, bEnd, [&bDone] { bDone = true; }); }).join();
    EXPECT_EQ(nRead, 300);
    EXPECT_FALSE(bEnd);
    EXPECT_TRUE(bDone);
    // Nothing shows before the join.
    EXPECT_EQ(ds->RecordCount(), 50);
    EXPECT_EQ(ds->JoinFetchedAhead(), 300);
    // The 50 rows from opening plus the 300 joined; the current record doesn't move.
    EXPECT_EQ(ds->RecordCount(), 350);
    EXPECT_EQ(ds->RecNo(), 1);

    // The owner fetching while a read runs waits for it and keeps the order.
    std::thread worker([&] { ds->FetchAhead(60000, 0, bEnd); });
    // How the remaining 650 rows are split between worker and owner depends on timing, so the test
    // checks just the final order.
    ds->Last();
    worker.join();
    ds->JoinFetchedAhead();
    QList<int> expected;
    for (int i = 1; i <= 1000; ++i)
        expected << i;
    EXPECT_EQ(Ids(*ds), expected);
    EXPECT_TRUE(ds->FetchedAll());
    bool bEndAfter = false;
    // At the end of the data a further read returns 0 rows and sets the end flag.
    EXPECT_EQ(ds->FetchAhead(10, 0, bEndAfter), 0);
    EXPECT_TRUE(bEndAfter);
}

// Joining in the middle of a running read must neither lose, repeat nor alter rows, whatever the
// timing.
TEST(DataSet, RowsJoinWhileTheReadGoesOnAndKeepTheirValuesAfterLaterReads)
{
    // Enough rows for several pages of the side store, so that whole pages
    // move to the records and the last one is filled again by the next read.
    constexpr int kRows = 150000;
    auto ds = OpenCounting(kRows, 1000);
    // Atomic because the worker counts blocks while this thread polls the number.
    std::atomic<int> nBlocks = 0;
    bool bEnd = false;
    std::thread worker([&] {
        // The limit of 60000 rows stops this read; the block callback returns true to let it go
        // on.
        ds->FetchAhead(0, 60000, bEnd, {}, [&](int) {
            ++nBlocks;
            return true;
        });
    });
    while (nBlocks < 5)
        std::this_thread::yield();
    // Joins while the worker reads on.
    int nJoined = ds->JoinFetchedAhead();
    worker.join();
    nJoined += ds->JoinFetchedAhead();
    EXPECT_EQ(nJoined, 60000);
    EXPECT_FALSE(bEnd);

    // A later read stopped by its block callback, then the owner's own
    // fetching for the rest.
    std::thread([&] { ds->FetchAhead(0, 0, bEnd, {}, [](int nRead) { return nRead < 30000; }); }).join();
    EXPECT_FALSE(bEnd);
    ds->JoinFetchedAhead();
    EXPECT_EQ(ds->RecordCount(), 1000 + 60000 + 30000);
    ds->Last();
    // An ASSERT, so that a wrong count ends the test before the row-by-row walk.
    ASSERT_EQ(ds->RecordCount(), kRows);
    int nRecNo = 1;
    for (ds->First(); !ds->Eof(); ds->Next(), ++nRecNo) {
        ASSERT_EQ(Id(*ds), nRecNo);
        ASSERT_EQ(ds->Fields(1)->AsString(), QStringLiteral("name%1").arg(nRecNo));
    }
    // Moved records are found by their bookmarks and edited in place.
    ds->SetRecNo(70000);
    const TBookmark bookmark = ds->GetBookmark();
    ds->Edit();
    ds->Fields(1)->SetAsString(QStringLiteral("changed"));
    ds->Post();
    ds->First();
    ds->GotoBookmark(bookmark);
    EXPECT_EQ(Id(*ds), 70000);
    EXPECT_EQ(ds->Fields(1)->AsString(), QStringLiteral("changed"));
}

// Read-only is checked when an edit begins and again at Post, so switching it on during an edit
// blocks the write. Cancel then still restores the old value.
TEST(DataSet, ReadOnlyAndRequiredFieldsRefuseToPost)
{
    auto ds = OpenCounting(2, 10);
    ds->SetReadOnly(true);
    EXPECT_THROW(ds->Edit(), EVelqError);
    EXPECT_THROW(ds->Append(), EVelqError);
    EXPECT_THROW(ds->Delete(), EVelqError);

    ds->SetReadOnly(false);
    ds->Edit();
    ds->Fields(1)->SetAsString(QStringLiteral("x"));
    ds->SetReadOnly(true);
    EXPECT_THROW(ds->Post(), EVelqError);
    ds->SetReadOnly(false);
    ds->Cancel();
    EXPECT_EQ(ds->Fields(1)->AsString(), QStringLiteral("name1"));

    ds->Fields(1)->SetRequired(true);
    ds->Append();
    ds->Fields(0)->SetAsInteger(3);
    try {
        ds->Post();
        // Reached when Post wrongly succeeds; FAIL records that and leaves the test.
        FAIL();
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'NAME' must have a value"));
    }
    // The refused record is still being inserted and isn't counted.
    EXPECT_EQ(ds->RecordCount(), 2);
}

// Leaving a record by navigation settles it: changes are posted and an insert nobody typed into is
// dropped, so no blank records pile up.
TEST(DataSet, NavigationPostsAModifiedRecordAndCancelsAnUntouchedOne)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
    ds.CreateDataSet();
    ds.AppendRecord({ 1 });
    ds.AppendRecord({ 2 });
    ds.Append();
    ds.First(); // untouched insert: dropped
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.Append();
    ds.Fields(0)->SetAsInteger(3);
    ds.First(); // modified: posted
    EXPECT_EQ(Ids(ds), (QList<int> { 1, 2, 3 }));
    ds.Insert();
    ds.Delete(); // deleting an insert cancels it
    EXPECT_EQ(ds.RecordCount(), 3);
}

// Covers both outcomes of a partly failed apply. If the written rows stand, a second apply sends
// just the rest; if the server rolled them back, RestoreUnapplied makes them pending again and all
// are sent.
TEST(DataSet, AFailedApplyKeepsTheRowsWrittenBeforeItAsApplied)
{
    for (const bool bRolledBack : { false, true }) {
        auto ds = OpenCounting(3, 10);
        auto writer = std::make_shared<TRecordingWriter>();
        ds->SetRowWriter(writer);
        ds->SetCachedUpdates(true);
        for (const int nRecNo : { 1, 2, 3 }) {
            ds->SetRecNo(nRecNo);
            ds->Edit();
            ds->Fields(1)->SetAsString(QStringLiteral("e%1").arg(nRecNo));
            ds->Post();
        }
        // The failing write is counted from zero, so record 1 gets through and record 2 fails; -1
        // below turns failing off.
        writer->nFailAt = 1;
        EXPECT_THROW(ds->ApplyUpdates(), EVelqError);
        EXPECT_EQ(writer->lstLog, QStringList { QStringLiteral("modify 1,name1->1,e1") });
        if (bRolledBack)
            ds->RestoreUnapplied();
        writer->nFailAt = -1;
        writer->lstLog.clear();
        ds->ApplyUpdates();
        ds->CommitUpdates();
        QStringList expected { QStringLiteral("modify 2,name2->2,e2"), QStringLiteral("modify 3,name3->3,e3") };
        if (bRolledBack)
            expected.prepend(QStringLiteral("modify 1,name1->1,e1"));
        EXPECT_EQ(writer->lstLog, expected) << bRolledBack;
        EXPECT_FALSE(ds->UpdatesPending());
    }
}

// Cached changes are merged per record and sent in the order the records were first changed, and
// until they are committed they can be taken back.
TEST(DataSet, CachedUpdatesAreAppliedInOrderAndCancelledBackToTheStart)
{
    auto ds = OpenCounting(5, 10);
    auto writer = std::make_shared<TRecordingWriter>();
    writer->bAssignIds = true;
    ds->SetRowWriter(writer);
    ds->SetCachedUpdates(true);

    ds->SetRecNo(2);
    ds->Edit();
    ds->Fields(1)->SetAsString(QStringLiteral("b"));
    ds->Post();
    EXPECT_EQ(ds->UpdateStatus(), usModified);
    // The second edit of the same record joins the first: one write goes from the original "name2"
    // straight to "bb".
    ds->Edit();
    ds->Fields(1)->SetAsString(QStringLiteral("bb"));
    ds->Post();
    ds->SetRecNo(4);
    ds->Delete();
    ds->Append();
    ds->Fields(1)->SetAsString(QStringLiteral("new"));
    ds->Post();
    EXPECT_EQ(ds->UpdateStatus(), usInserted);
    ds->Append();
    ds->Fields(0)->SetAsInteger(77);
    ds->Post();
    ds->Delete(); // inserted and deleted before writing: never sent
    EXPECT_TRUE(writer->lstLog.isEmpty());
    EXPECT_TRUE(ds->UpdatesPending());

    // A failure before anything was written leaves every change pending.
    writer->bFail = true;
    // The retry below must send all three changes, which shows that the failed attempt marked none
    // as done.
    EXPECT_THROW(ds->ApplyUpdates(), EVelqError);
    writer->bFail = false;
    ds->ApplyUpdates();
    EXPECT_EQ(writer->lstLog,
        (QStringList { QStringLiteral("modify 2,name2->2,bb"), QStringLiteral("delete 4,name4->,"),
            QStringLiteral("insert ,->,new") }));
    ds->Last();
    EXPECT_EQ(Id(*ds), 1001); // the value the writer returned is kept
    // ApplyUpdates writes the changes and CommitUpdates accepts them as the new base. A later
    // cancel goes back to this state, so record 4 stays deleted and 1001 stays in.
    ds->CommitUpdates();
    EXPECT_FALSE(ds->UpdatesPending());
    EXPECT_EQ(ds->UpdateStatus(), usUnmodified);

    // Cancelling restores values, deleted records in their places, and drops inserts.
    ds->SetRecNo(1);
    ds->Delete();
    // After the first delete the next record is current, so this removes 2 and the edit that
    // follows is on 3.
    ds->Delete();
    ds->Edit();
    ds->Fields(1)->SetAsString(QStringLiteral("c"));
    ds->Post();
    ds->Append();
    ds->Fields(0)->SetAsInteger(9);
    ds->Post();
    EXPECT_EQ(Ids(*ds), (QList<int> { 3, 5, 1001, 9 }));
    ds->CancelUpdates();
    EXPECT_EQ(Ids(*ds), (QList<int> { 1, 2, 3, 5, 1001 }));
    ds->SetRecNo(3);
    EXPECT_EQ(ds->Fields(1)->AsString(), QStringLiteral("name3"));
    EXPECT_FALSE(ds->UpdatesPending());
}

// Going forward only, each new block replaces the one before, so memory stays at one block however
// long the result. Anything needing earlier rows, or editing, throws.
TEST(DataSet, UnidirectionalCursorKeepsOneBlock)
{
    TCountingCursor *cursor = nullptr;
    auto ds = std::make_unique<TDataSet>();
    auto c = std::make_unique<TCountingCursor>(100000);
    cursor = c.get();
    ds->SetProviderCursor(std::move(c));
    ds->SetUniDirectional(true);
    ds->SetFetchRows(1000);
    ds->Open();
    qsizetype most = 0;
    int rows = 0;
    // The sum of 1 to 100000 is 5000050000, too large for 32 bits.
    qint64 sum = 0;
    for (; !ds->Eof(); ds->Next()) {
        most = std::max(most, ds->StoredRecordCount());
        ++rows;
        sum += ds->Fields(0)->AsInteger();
        EXPECT_EQ(ds->RecNo(), rows);
    }
    EXPECT_EQ(rows, 100000);
    EXPECT_EQ(sum, 100000LL * 100001 / 2);
    EXPECT_LE(most, 1000);
    EXPECT_EQ(ds->Fields(0)->AsInteger(), 100000); // the last record stays readable
    EXPECT_EQ(ds->RecordCount(), 100000);
    // 100000 rows in blocks of 1000 need exactly 100 fetches; no extra empty block is asked for to
    // find the end.
    EXPECT_EQ(cursor->nBlocks, 100);
    EXPECT_THROW(ds->Prior(), EVelqError);
    EXPECT_THROW(ds->First(), EVelqError);
    EXPECT_THROW(ds->Edit(), EVelqError);
}

TEST(DataSet, FilteredCursorsSkipBlocksWithoutVisibleRows)
{
    for (const bool uni : { false, true }) {
        SCOPED_TRACE(uni);
        TDataSet ds;
        ds.SetProviderCursor(std::make_unique<TCountingCursor>(100));
        ds.SetUniDirectional(uni);
        ds.SetFetchRows(10);
        // Matches 5, 50 and 95. The blocks for rows 11 to 40 show nothing, so one move has to read
        // through several blocks.
        ds.SetOnFilterRecord([](const TDataSet &d) { return d.Fields(0)->AsInteger() % 45 == 5; });
        ds.SetFiltered(true);
        ds.Open();
        QList<int> ids;
        for (; !ds.Eof(); ds.Next())
            ids << Id(ds);
        EXPECT_EQ(ids, (QList<int> { 5, 50, 95 }));
        // Rows 96 to 100 are hidden, so reaching the end leaves 95, the last visible record,
        // current.
        EXPECT_EQ(Id(ds), 95);
        EXPECT_EQ(ds.RecNo(), 3);
        EXPECT_EQ(ds.RecordCount(), 3);
    }
}

namespace {
// A data set that stops after a number of blocks, as a row limit does.
class TLimitedDataSet : public TDataSet
{
public:
    int nMaxBlocks = 0;
    int nFetched = 0;

protected:
    void OpenCursor() override
    {
        // Reset at opening, not at closing, so a reopened data set gets its full number of blocks
        // again.
        nFetched = 0;
        TDataSet::OpenCursor();
    }
    void DoBeforeFetch(bool &bCancel) override
    {
        TDataSet::DoBeforeFetch(bCancel);
        // Counts the blocks let through. With a limit of 3 the fourth request is cancelled, giving
        // 3 * 30 = 90 rows.
        if (nFetched < nMaxBlocks)
            ++nFetched;
        else
            bCancel = true;
    }
};
} // namespace

TEST(DataSet, BeforeFetchStopsAfterNBlocks)
{
    TLimitedDataSet ds;
    ds.SetProviderCursor(std::make_unique<TCountingCursor>(1000));
    ds.SetFetchRows(30);
    ds.nMaxBlocks = 3;
    ds.Open();
    ds.Last();
    EXPECT_EQ(ds.RecordCount(), 90);
    // A cancelled fetch counts as the end of the data, although the cursor has 1000 rows.
    EXPECT_TRUE(ds.FetchedAll());
    ds.Close();
    ds.Open(); // the count starts again with each opening
    ds.Last();
    EXPECT_EQ(ds.RecordCount(), 90);

    int events = 0;
    TDataSet hooked;
    hooked.SetProviderCursor(std::make_unique<TCountingCursor>(1000));
    hooked.SetFetchRows(10);
    // The first two requests pass and the third is cancelled, so there are three events but two
    // blocks of ten rows.
    hooked.SetBeforeFetch([&](TDataSet &, bool &cancel) { cancel = ++events > 2; });
    hooked.Open();
    hooked.FetchAll();
    EXPECT_EQ(hooked.RecordCount(), 20);
    EXPECT_EQ(events, 3);
}

// The copy owns its rows and fields and must outlive the source. It also has to fetch what the
// source hadn't read yet: five of twelve rows were held after opening.
TEST(MemDataSet, CopiesAnotherDataSetAndEmpties)
{
    auto source = OpenCounting(12, 5);
    TMemDataSet copy;
    copy.CopyFrom(*source);
    source.reset();
    EXPECT_EQ(copy.FieldCount(), 2);
    EXPECT_EQ(copy.RecordCount(), 12);
    copy.Last();
    // The field is called NAME, so the lookup ignores case.
    EXPECT_EQ(copy.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("name12"));
    copy.EmptyDataSet();
    EXPECT_TRUE(copy.IsEmpty());
    // More values than fields is an error, while missing trailing values, as in the next append,
    // become null.
    EXPECT_THROW(copy.AppendRecord({ 1, QStringLiteral("a"), 3 }), EVelqError);
    copy.AppendRecord({ 1 });
    EXPECT_TRUE(copy.Fields(1)->IsNull());
    EXPECT_THROW(copy.FieldDefs(), EVelqError);
}

// Before events come ahead of any change of state, so an exception thrown in one reaches the
// caller with the data set still browsing and no record added.
TEST(DataSet, InsertEditCancelAndCloseEventsAndARefusedBeginChangesNothing)
{
    auto ds = OpenCounting(2, 10);
    QStringList events;
    auto record = [&events](const char *pName) { return [&events, pName](TDataSet &) { events << QLatin1String(pName); }; };
    ds->SetBeforeInsert(record("beforeInsert"));
    ds->SetAfterInsert(record("afterInsert"));
    ds->SetBeforeEdit(record("beforeEdit"));
    ds->SetAfterCancel(record("afterCancel"));
    ds->SetAfterClose(record("afterClose"));
    ds->Insert();
    ds->Cancel();
    ds->Edit();
    ds->Cancel();
    EXPECT_EQ(events, (QStringList { "beforeInsert", "afterInsert", "afterCancel", "beforeEdit", "afterCancel" }));

    // A refusal before the start leaves the data set browsing.
    ds->SetBeforeEdit([](TDataSet &) { throw EVelqAbort(); });
    ds->SetBeforeInsert([](TDataSet &) { throw EVelqAbort(); });
    EXPECT_THROW(ds->Edit(), EVelqAbort);
    EXPECT_THROW(ds->Append(), EVelqAbort);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->RecordCount(), 2);
    events.clear();
    ds->Close();
    EXPECT_EQ(events, QStringList { "afterClose" });
}

// Refresh runs the statement again but keeps the field objects, so pointers to them and settings
// such as labels stay valid.
TEST(DataSet, RefreshReadsTheRowsAgainAndKeepsFieldsAndPosition)
{
    TCountingCursor *cursor = nullptr;
    auto ds = OpenCounting(25, 10, &cursor);
    TField *pName = ds->Fields(1);
    pName->SetDisplayLabel(QStringLiteral("label"));
    ds->SetRecNo(7);
    ds->Edit();
    ds->Fields(1)->SetAsString(QStringLiteral("local"));
    // The pending edit is posted (no writer), then replaced by the server's.
    ds->Refresh();
    EXPECT_EQ(cursor->nOpens, 2);
    EXPECT_EQ(ds->Fields(1), pName);
    EXPECT_EQ(pName->DisplayLabel(), QStringLiteral("label"));
    EXPECT_EQ(ds->RecNo(), 7);
    EXPECT_EQ(pName->AsString(), QStringLiteral("name7"));
    // As many rows as were held (whole blocks), all when all were.
    EXPECT_EQ(ds->RecordCount(), 10);
    ds->Last();
    ds->Refresh();
    // All 25 rows had been read by Last, so all are read again and the position on the last record
    // can be restored.
    EXPECT_EQ(ds->RecordCount(), 25);
    EXPECT_EQ(ds->RecNo(), 25);

    ds->SetCachedUpdates(true);
    ds->Edit();
    ds->Fields(1)->SetAsString(QStringLiteral("cached"));
    ds->Post();
    // Reading again would throw away changes not yet applied, so Refresh refuses and the cached
    // value remains.
    EXPECT_THROW(ds->Refresh(), EVelqError);
    EXPECT_EQ(ds->Fields(1)->AsString(), QStringLiteral("cached"));
}
