#include "support/DataSetFixtures.h"
#include "core/DataSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

using velqtest::TCountingCursor;

namespace {

// A counting cursor that may be read on another thread. It notes the threads
// that read it, fails at row nFailAt, and at row nHoldAt waits until it is
// interrupted (then fails, as a cancelled statement does).
class TThreadedCursor : public TCountingCursor
{
public:
    explicit TThreadedCursor(int nRows, bool bAllowed = true)
        : TCountingCursor(nRows)
        , m_nRows(nRows)
        , m_bAllowed(bAllowed)
    {
    }

    TReaderScope ReaderScope() override
    {
        if (!m_bAllowed)
            return {};
        return [this](const std::function<void()> &fnRead) {
            nScoped.fetch_add(1);
            fnRead();
        };
    }

    bool FetchBlock(TRowSink &sink, int nMaxRows) override
    {
        {
            const std::lock_guard lock(m_Mutex);
            m_Readers.insert(std::this_thread::get_id());
        }
        for (int i = 0; i < nMaxRows; ++i, ++m_nNext) {
            if (m_nNext == nFailAt) {
                // A failed statement has no rows after its failure.
                nFailAt = 0;
                m_nNext = m_nRows + 1;
                throw EVelqError(QStringLiteral("division by zero"));
            }
            if (m_nNext == nHoldAt) {
                std::unique_lock lock(m_Mutex);
                m_bHeld = true;
                m_Changed.notify_all();
                m_Changed.wait(lock, [this] { return m_bInterrupted; });
                throw EVelqError(QStringLiteral("canceled"));
            }
            if (m_nNext > m_nRows)
                return false;
            TRecordBuffer &row = sink.BeginRow();
            row.SetInt32(0, m_nNext);
            row.SetVar(1, QStringLiteral("name%1").arg(m_nNext).toUtf8());
            sink.EndRow();
        }
        return m_nNext <= m_nRows;
    }

    void Interrupt() noexcept override
    {
        const std::lock_guard lock(m_Mutex);
        m_bInterrupted = true;
        m_Changed.notify_all();
    }

    void Close() override { ++nCloses; }

    void WaitUntilHeld()
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_bHeld; });
    }
    bool Interrupted()
    {
        const std::lock_guard lock(m_Mutex);
        return m_bInterrupted;
    }
    // Read on a thread other than the test's.
    bool ReadElsewhere()
    {
        const std::lock_guard lock(m_Mutex);
        return std::any_of(m_Readers.begin(), m_Readers.end(),
            [](std::thread::id id) { return id != std::this_thread::get_id(); });
    }

    int nFailAt = 0;
    int nHoldAt = 0;
    int nCloses = 0;
    std::atomic<int> nScoped { 0 };

private:
    int m_nRows;
    int m_nNext = 1;
    bool m_bAllowed;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::set<std::thread::id> m_Readers;
    bool m_bHeld = false;
    bool m_bInterrupted = false;
};

// Opens a unidirectional data set over the cursor in blocks of ten rows.
TThreadedCursor &OpenOver(TDataSet &ds, std::unique_ptr<TThreadedCursor> cursor, bool bReadAhead)
{
    TThreadedCursor &c = *cursor;
    ds.SetProviderCursor(std::move(cursor));
    ds.SetUniDirectional(true);
    ds.SetFetchRows(10);
    ds.SetReadAhead(bReadAhead);
    ds.Open();
    return c;
}

struct TWalked
{
    QList<int> ids;
    QList<int> recNos;
    int nBeforeFetch = 0;
    qsizetype nMostStored = 0;
};

TWalked Walk(TDataSet &ds)
{
    TWalked walked;
    for (; !ds.Eof(); ds.Next()) {
        walked.ids << ds.Fields(0)->AsInteger();
        walked.recNos << ds.RecNo();
        walked.nMostStored = std::max(walked.nMostStored, ds.StoredRecordCount());
    }
    return walked;
}

} // namespace

// The same rows in the same order, record numbers and BeforeFetch events
// with and without reading ahead, filtered or not; only the thread differs.
TEST(CursorReadAhead, ReadsOnAnotherThreadWithTheSameRowsNumbersAndEvents)
{
    struct TCase
    {
        int nRows;
        bool bFiltered;
    };
    for (const TCase &c : { TCase { 95, false }, TCase { 100, false }, TCase { 0, false }, TCase { 95, true } }) {
        SCOPED_TRACE(testing::Message() << c.nRows << " rows, filtered " << c.bFiltered);
        TWalked walked[2];
        for (const bool bAhead : { false, true }) {
            TDataSet ds;
            int &nEvents = walked[bAhead].nBeforeFetch;
            ds.SetBeforeFetch([&nEvents](TDataSet &, bool &) { ++nEvents; });
            if (c.bFiltered) {
                ds.SetOnFilterRecord([](const TDataSet &d) { return d.Fields(0)->AsInteger() % 7 == 3; });
                ds.SetFiltered(true);
            }
            TThreadedCursor &cursor = OpenOver(ds, std::make_unique<TThreadedCursor>(c.nRows), bAhead);
            const TWalked w = Walk(ds);
            walked[bAhead].ids = w.ids;
            walked[bAhead].recNos = w.recNos;
            walked[bAhead].nMostStored = w.nMostStored;
            EXPECT_EQ(cursor.ReadElsewhere(), bAhead && c.nRows > 10);
            EXPECT_EQ(cursor.nCloses, 1);
        }
        EXPECT_EQ(walked[1].ids, walked[0].ids);
        EXPECT_EQ(walked[1].recNos, walked[0].recNos);
        EXPECT_EQ(walked[1].nBeforeFetch, walked[0].nBeforeFetch);
        EXPECT_LE(walked[1].nMostStored, 10);
        if (!c.bFiltered) {
            EXPECT_EQ(walked[1].ids.size(), c.nRows);
        }
    }
}

// A failure in the middle of a block read ahead comes after the rows before
// it, raised on the owner's thread, and ends the statement once.
TEST(CursorReadAhead, AFailureComesOnTheOwnersThreadAfterTheRowsBeforeIt)
{
    for (const int nFailAt : { 25, 31 }) {
        SCOPED_TRACE(nFailAt);
        TDataSet ds;
        auto cursor = std::make_unique<TThreadedCursor>(100);
        cursor->nFailAt = nFailAt;
        TThreadedCursor &c = OpenOver(ds, std::move(cursor), true);
        int nLast = 0;
        try {
            for (; !ds.Eof(); ds.Next())
                nLast = ds.Fields(0)->AsInteger();
            ADD_FAILURE() << "the failure was lost";
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("division by zero"));
        }
        EXPECT_EQ(nLast, nFailAt - 1);
        EXPECT_EQ(ds.RecNo(), nFailAt - 1);
        ds.Next();
        EXPECT_TRUE(ds.Eof());
        EXPECT_EQ(c.nCloses, 1);
        EXPECT_TRUE(c.ReadElsewhere());
    }
}

// Closing, destroying or cancelling in BeforeFetch while a block is being
// read ahead asks the cursor to cut it short instead of waiting for it, and
// closes the cursor once after the reading thread has let it go; turning
// the reading off does not wait for that block.
TEST(CursorReadAhead, EndingWhileABlockIsReadInterruptsIt)
{
    enum TEnd
    {
        eClose,
        eDestroy,
        eCancel,
        eTurnOff
    };
    for (const TEnd end : { eClose, eDestroy, eCancel, eTurnOff }) {
        SCOPED_TRACE(end);
        auto ds = std::make_unique<TDataSet>();
        bool bCancel = false;
        ds->SetBeforeFetch([&bCancel](TDataSet &, bool &cancel) { cancel = bCancel; });
        auto owned = std::make_unique<TThreadedCursor>(1000);
        owned->nHoldAt = 35;
        TThreadedCursor *cursor = owned.get();
        OpenOver(*ds, std::move(owned), true);
        for (int i = 0; i < 15; ++i)
            ds->Next();
        EXPECT_EQ(ds->Fields(0)->AsInteger(), 16);
        cursor->WaitUntilHeld();
        switch (end) {
        case eClose:
            ds->Close();
            EXPECT_TRUE(cursor->Interrupted());
            EXPECT_EQ(cursor->nCloses, 1);
            break;
        case eDestroy:
            ds.reset();
            break;
        case eCancel:
            bCancel = true;
            for (; !ds->Eof(); ds->Next()) { }
            // The block in hand was the last one shown.
            EXPECT_EQ(ds->Fields(0)->AsInteger(), 20);
            EXPECT_EQ(ds->RecNo(), 20);
            EXPECT_TRUE(cursor->Interrupted());
            EXPECT_EQ(cursor->nCloses, 1);
            break;
        case eTurnOff: {
            // Returns while the block is still being read, without cutting
            // it short: its rows may still be wanted.
            auto turnedOff = std::async(std::launch::async, [&ds] { ds->SetReadAhead(false); });
            const bool bReturned = turnedOff.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            EXPECT_TRUE(bReturned);
            EXPECT_FALSE(cursor->Interrupted());
            ds->Close();
            EXPECT_TRUE(cursor->Interrupted());
            EXPECT_EQ(cursor->nCloses, 1);
            break;
        }
        }
    }
}

// Turning it off keeps the blocks already read ahead, which come first;
// turning it on again reads on from there. A cursor that cannot be read on
// another thread stays on the owner's.
TEST(CursorReadAhead, TurningItOffAndOnKeepsTheOrder)
{
    TDataSet ds;
    TThreadedCursor &cursor = OpenOver(ds, std::make_unique<TThreadedCursor>(200), true);
    QList<int> ids;
    auto read = [&](int n) {
        for (int i = 0; i < n && !ds.Eof(); ++i, ds.Next())
            ids << ds.Fields(0)->AsInteger();
    };
    read(15);
    ds.SetReadAhead(false);
    read(60);
    ds.SetReadAhead(true);
    read(1000);
    QList<int> expected;
    for (int i = 1; i <= 200; ++i)
        expected << i;
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(cursor.nScoped.load(), 2);

    TDataSet plain;
    TThreadedCursor &only = OpenOver(plain, std::make_unique<TThreadedCursor>(100, false), true);
    EXPECT_EQ(Walk(plain).ids.size(), 100);
    EXPECT_FALSE(only.ReadElsewhere());
}
