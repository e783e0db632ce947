/*
 * Keeps the fetched records of a data set in memory and offers a movable current record over them,
 * with filtering, editing and cached updates. Rows arrive from the provider cursor in blocks and
 * go into m_store; m_filterView lists the store positions the filter lets through, and m_nCur
 * counts in visible rows, which StorePos translates. An edit or insert lives in m_edit, laid over
 * the visible rows by RecordAt until PostRecord stores it. m_cursorMutex guards the provider
 * cursor, and m_aheadMutex the side store through which FetchAhead hands rows to the owner.
 * DataEvent tells the attached sources of changes.
 */
#include "core/DataSet.h"

#include "core/CursorReadAhead.h"
#include "core/DataSource.h"
#include "core/VelqError.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
const char *const kUniDirectionalMessage = "Operation not allowed on a unidirectional data set: %1";

// A bookmark holds the record's id, not its position, so it still finds the record after rows in
// front of it were inserted or deleted.
TBookmark BookmarkOf(quint32 id)
{
    return TBookmark(reinterpret_cast<const char *>(&id), sizeof id);
}

// Returns false and leaves id untouched when the size is wrong, as with the empty bookmark of a
// record not yet stored.
bool IdOfBookmark(const TBookmark &bookmark, quint32 &id)
{
    if (bookmark.size() != sizeof id)
        return false;
    std::memcpy(&id, bookmark.constData(), sizeof id);
    return true;
}
} // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    // The read-ahead works on m_cursor and m_layout, so it has to end before the members are
    // destroyed.
    EndReadAhead();
    // The loop runs over a copy, so a source may call RemoveDataSource while it is being told.
    for (TDataSource *source : std::vector<TDataSource *>(m_sources))
        source->DataSetDestroyed(this);
}

// ---- Structure ----

std::vector<TFieldDef> &TDataSet::FieldDefs()
{
    if (Active())
        throw EVelqError(QStringLiteral("Cannot change the field definitions of an open data set"));
    return m_fieldDefs;
}

TField *TDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EVelqError(
            QStringLiteral("Field index out of range: %1 (the data set has %2 fields)").arg(index).arg(FieldCount()));
    return m_fields[static_cast<size_t>(index)].get();
}

// A linear search without regard to case; of two fields with the same name the one with the lower
// index is found.
TField *TDataSet::FindField(const QString &name) const
{
    for (const auto &field : m_fields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

TField *TDataSet::FieldByName(const QString &name) const
{
    if (TField *field = FindField(name))
        return field;
    throw EVelqError(QStringLiteral("Field '%1' not found").arg(name));
}

// ---- Opening ----

void TDataSet::SetProviderCursor(std::unique_ptr<IProviderCursor> cursor)
{
    if (Active())
        throw EVelqError(QStringLiteral("Cannot change the cursor of an open data set"));
    m_cursor = std::move(cursor);
}

void TDataSet::Open()
{
    if (Active())
        return;
    try {
        OpenCursor();
    } catch (...) {
        // A statement that fails while its first rows arrive leaves nothing open.
        CloseCursor();
        DropContents();
        throw;
    }
    // StartReadAhead does nothing on a closed data set, so the state changes first. The first
    // block has already been read by OpenCursor.
    m_nState = dsBrowse;
    StartReadAhead();
    // An empty result has no current record and sets both Bof and Eof; otherwise the first row is
    // current and only Bof is set.
    m_nCur = ViewCount() > 0 ? 0 : -1;
    m_bBof = true;
    m_bEof = ViewCount() == 0;
    DataEvent(TDataEvent::ActiveChanged);
    Fire(m_OnAfterOpen);
}

void TDataSet::OpenCursor()
{
    if (m_cursor)
        m_fieldDefs = m_cursor->Open();
    m_fields.clear();
    for (size_t i = 0; i < m_fieldDefs.size(); ++i)
        m_fields.push_back(std::make_unique<TField>(this, static_cast<int>(i), m_fieldDefs[i]));
    // The store and the edit buffer are given a pointer to the layout, so the layout is built
    // before them and DropContents releases it after them.
    m_layout = std::make_unique<TRecordLayout>(m_fieldDefs);
    m_store = std::make_unique<TRecordStore>(m_layout.get());
    m_edit.Reset(m_layout.get());
    m_updates.clear();
    m_updateIndex.clear();
    m_filterView.clear();
    m_nDiscarded = 0;
    m_nPeek = -1;
    m_pendingFetchError = nullptr;
    m_ahead.reset();
    m_bAheadEnd = false;
    m_aheadError = nullptr;
    // Without a cursor there is nothing to fetch, and the records are those added by inserting or
    // AppendCopy.
    m_bFetchedAll = !m_cursor;
    if (m_cursor)
        FetchBlock();
}

// Taking the mutex waits for a running FetchAhead, so the cursor is not closed while that read
// uses it. The read-ahead ends before Close for the same reason.
void TDataSet::CloseCursor()
{
    const std::lock_guard lock(m_cursorMutex);
    EndReadAhead();
    if (m_cursor)
        m_cursor->Close();
    m_ahead.reset();
}

void TDataSet::Close()
{
    if (!Active())
        return;
    // The handler still sees the open data set, and an exception from it leaves the data set open.
    // An edit still pending afterwards is dropped, not posted.
    Fire(m_OnBeforeClose);
    CloseCursor();
    m_nState = dsInactive;
    DropContents();
    DataEvent(TDataEvent::ActiveChanged);
    Fire(m_OnAfterClose);
}

// The order matters: the update log holds row pointers obtained from the store, and the store and
// edit buffer refer to the layout, so the layout goes last.
void TDataSet::DropContents()
{
    m_bModified = false;
    m_nCur = -1;
    m_nPeek = -1;
    m_pendingFetchError = nullptr;
    m_bBof = m_bEof = true;
    m_updates.clear();
    m_updateIndex.clear();
    m_filterView.clear();
    m_edit.Reset(nullptr);
    m_store.reset();
    m_fields.clear();
    m_layout.reset();
}

void TDataSet::SetUniDirectional(bool value)
{
    if (Active())
        throw EVelqError(QStringLiteral("Cannot change the direction of an open data set"));
    m_bUniDirectional = value;
}

void TDataSet::SetCachedUpdates(bool value)
{
    // With changes still logged, later posts would go straight to the writer and overtake them, so
    // switching off needs an empty log.
    if (!value && UpdatesPending())
        throw EVelqError(QStringLiteral("Cached updates are pending: apply or cancel them first"));
    m_bCachedUpdates = value;
}

// ---- Checks ----

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EVelqError(QStringLiteral("Cannot perform this operation on a closed data set"));
}

void TDataSet::CheckBidirectional(const char *operation) const
{
    if (m_bUniDirectional)
        throw EVelqError(QString::fromLatin1(kUniDirectionalMessage).arg(QLatin1String(operation)));
}

void TDataSet::CheckCanModify() const
{
    if (m_bReadOnly)
        throw EVelqError(QStringLiteral("Cannot modify a read-only data set"));
    CheckBidirectional("modify");
}

void TDataSet::RaiseEmpty() const
{
    throw EVelqError(QStringLiteral("Cannot perform this operation on an empty data set"));
}

// ---- Views and positions ----

qsizetype TDataSet::StoreCount() const
{
    // Counts visible rows, not fetched ones: of 100 stored rows with 3 passing the filter, the
    // result is 3. The record being inserted is not included.
    if (!m_store)
        return 0;
    return m_bFiltered ? static_cast<qsizetype>(m_filterView.size()) : m_store->Count();
}

qsizetype TDataSet::ViewCount() const
{
    // The record being inserted takes one more visible row, although it is not in the store yet.
    return StoreCount() + (m_nState == dsInsert ? 1 : 0);
}

// The index must be in range and must not count the row being inserted. With a filter view of 2,
// 5, 9, visible row 1 is store position 5.
qsizetype TDataSet::StorePos(qsizetype viewIndex) const
{
    return m_bFiltered ? static_cast<qsizetype>(m_filterView[static_cast<size_t>(viewIndex)]) : viewIndex;
}

// The reverse of StorePos. The binary search relies on m_filterView being in ascending order: with
// 2, 5, 9, store position 5 gives 1, while 6 is hidden and gives -1.
qsizetype TDataSet::ViewOfStore(qsizetype storePos) const
{
    if (!m_bFiltered)
        return storePos;
    const auto it = std::lower_bound(m_filterView.begin(), m_filterView.end(), static_cast<quint32>(storePos));
    return it != m_filterView.end() && *it == storePos ? it - m_filterView.begin() : -1;
}

// During an insert the rows from the insert position on show one place later than they are stored.
// With m_nInsertAt 2, visible row 2 reads m_edit and visible row 3 reads the stored row that was
// number 2. During an edit the current row reads m_edit, so values not yet posted show.
TRecordRef TDataSet::RecordAt(qsizetype viewIndex) const
{
    if (m_nState == dsInsert) {
        if (viewIndex == m_nInsertAt)
            return TRecordRef(&m_edit);
        if (viewIndex > m_nInsertAt)
            --viewIndex;
    } else if (m_nState == dsEdit && viewIndex == m_nCur) {
        return TRecordRef(&m_edit);
    }
    return m_store->Ref(StorePos(viewIndex));
}

TRecordRef TDataSet::CurrentRecordRef() const
{
    // A filter test reads its record also while the first block arrives.
    if (m_nFilterPos >= 0)
        return m_store->Ref(m_nFilterPos);
    if (!Active())
        return {};
    // A peek row takes precedence over the current one, which lets the fields read another record
    // without moving.
    const qsizetype v = m_nPeek >= 0 ? m_nPeek : m_nCur;
    if (v < 0 || v >= ViewCount())
        return {};
    return RecordAt(v);
}

// Applies the same shift for an insert as RecordAt, but yields a store position. The record being
// inserted has none, so it gives -1, like an empty or closed data set.
qsizetype TDataSet::ReadStorePos() const
{
    if (!Active() || !m_store)
        return -1;
    qsizetype v = m_nPeek >= 0 ? m_nPeek : m_nCur;
    if (v < 0 || v >= ViewCount())
        return -1;
    if (m_nState == dsInsert) {
        if (v == m_nInsertAt)
            return -1;
        if (v > m_nInsertAt)
            --v;
    }
    return StorePos(v);
}

// Gives the record as it was before its cached changes: the original kept in the log, or the
// stored row when no original was logged. During a first edit the stored row still has the old
// values, because the new ones are only in m_edit.
TRecordRef TDataSet::OldRecordRef() const
{
    const qsizetype pos = ReadStorePos();
    if (pos < 0)
        return {};
    const auto it = m_updateIndex.find(m_store->Id(pos));
    if (it != m_updateIndex.end() && m_updates[it->second].pOld)
        return TRecordRef(m_layout.get(), m_updates[it->second].pOld);
    return m_store->Ref(pos);
}

// ---- Fetching ----

void TDataSet::DoBeforeFetch(bool &bCancel)
{
    if (m_OnBeforeFetch)
        m_OnBeforeFetch(*this, bCancel);
}

// Returns true once more visible rows have arrived, and false when no more will come. If
// FetchAhead holds the cursor, its rows are taken from the side store as they appear; otherwise
// blocks are read here until one of them brings a visible row.
bool TDataSet::FetchBlock()
{
    std::unique_lock lock(m_cursorMutex, std::try_to_lock);
    // While rows are read ahead, the owner takes them block by block as they
    // come instead of waiting for the whole read.
    while (!lock.owns_lock()) {
        std::unique_lock ahead(m_aheadMutex);
        // The wait is limited to 10 ms because the last notification of FetchAhead is sent while
        // it still holds the cursor mutex; without a timeout the owner could miss the moment the
        // mutex becomes free.
        m_aheadArrived.wait_for(ahead, std::chrono::milliseconds(10),
            [this] { return (m_ahead && m_ahead->Count() > 0) || m_bAheadEnd || m_aheadError; });
        if (JoinAheadLocked())
            return true;
        if (m_bFetchedAll)
            return false;
        ahead.unlock();
        lock.try_lock();
    }
    {
        // Rows left in the side store were read before whatever the cursor brings next, so they
        // must be joined first to keep the record order.
        const std::lock_guard ahead(m_aheadMutex);
        if (JoinAheadLocked())
            return true;
    }
    // A unidirectional data set lets each block go when the next comes,
    // keeping a copy of the current record in case no visible row follows.
    TRecordBuffer kept;
    bool keep = false;
    // When no visible row followed, the kept record becomes the only row of the store. It was
    // already counted as discarded, so the count drops by one: after 100 discarded rows it becomes
    // 99, and with m_nCur 0 the record is number 100 again.
    auto restoreKept = [&] {
        if (!keep || StoreCount() > 0)
            return;
        m_store->Clear();
        m_store->Append(kept);
        m_filterView.assign(m_bFiltered ? 1 : 0, 0);
        --m_nDiscarded;
        m_nCur = 0;
    };
    while (!m_bFetchedAll && m_cursor) {
        if (m_pendingFetchError) {
            // The statement failed after the rows of the last block: nothing
            // more comes from it.
            m_bFetchedAll = true;
            EndReadAhead();
            m_cursor->Close();
            restoreKept();
            std::rethrow_exception(std::exchange(m_pendingFetchError, nullptr));
        }
        bool cancel = false;
        DoBeforeFetch(cancel);
        // A cancelled fetch counts as the end of the rows: the cursor is closed and later calls
        // bring nothing until it is opened again.
        if (cancel) {
            m_bFetchedAll = true;
            EndReadAhead();
            m_cursor->Close();
            break;
        }
        if (m_bUniDirectional && m_store->Count() > 0) {
            // Only the first pass makes the copy. A further pass, after a block the filter hid
            // completely, must not replace the record the caller stood on.
            if (!keep && m_nCur >= 0) {
                RecordAt(m_nCur).CopyTo(kept);
                keep = true;
            }
            // Only visible rows are counted, so record numbers run on over the visible rows: after
            // 500 discarded ones the next visible row is number 501.
            m_nDiscarded += StoreCount();
            m_store->ClearForReuse();
            m_filterView.clear();
            m_nCur = -1;
        }
        const qsizetype before = m_store->Count();
        const qsizetype visibleBefore = StoreCount();
        try {
            // A false result marks the last block, but rows that came with it are still filtered
            // and counted below.
            if (!ReadBlock()) {
                m_bFetchedAll = true;
                EndReadAhead();
                m_cursor->Close();
            }
        } catch (...) {
            // Rows the block delivered before the failure are shown first;
            // the failure comes with the next fetch.
            if (m_store->Count() == before) {
                restoreKept();
                throw;
            }
            m_pendingFetchError = std::current_exception();
        }
        // New positions are appended in ascending order, which keeps m_filterView sorted for the
        // search in ViewOfStore.
        if (m_bFiltered)
            for (qsizetype pos = before; pos < m_store->Count(); ++pos)
                if (Matches(pos))
                    m_filterView.push_back(static_cast<quint32>(pos));
        // A block whose rows the filter hides all is followed by the next.
        if (StoreCount() > visibleBefore)
            return true;
    }
    restoreKept();
    return false;
}

bool TDataSet::ReadBlock()
{
    if (m_readAhead) {
        TCursorReadAhead::TBlock block;
        if (m_readAhead->Take(block)) {
            // The rows move into the store before a read error is raised. FetchBlock then sees
            // that the store has grown and holds the error back until the next call.
            m_store->TakeRecords(*block.pRows);
            m_readAhead->Recycle(std::move(block.pRows));
            if (block.Error) {
                // The reading ended with it: whatever follows is the
                // cursor's own answer.
                m_readAhead.reset();
                std::rethrow_exception(block.Error);
            }
            return block.bMore;
        }
        // Stopped, and every block it read was taken: a new one reads on
        // when it is on again, else the cursor is read here.
        m_readAhead.reset();
        StartReadAhead();
        if (m_readAhead)
            return ReadBlock();
    }
    TRowSink sink(*m_store, *m_layout);
    return m_cursor->FetchBlock(sink, m_nFetchRows);
}

// Switching off stops the reader but keeps the object: the blocks it has read come before the
// cursor's next rows, so ReadBlock has to hand them out first.
void TDataSet::SetReadAhead(bool value)
{
    m_bReadAhead = value;
    if (value)
        StartReadAhead();
    else if (m_readAhead)
        m_readAhead->Stop();
}

void TDataSet::StartReadAhead()
{
    if (!m_bReadAhead || !m_bUniDirectional || !Active() || !m_cursor || m_bFetchedAll || m_pendingFetchError)
        return;
    // One stopped before hands out what it read first.
    if (m_readAhead)
        return;
    try {
        IProviderCursor::TReaderScope scope = m_cursor->ReaderScope();
        // When the cursor gives no scope, m_readAhead stays empty and ReadBlock reads the cursor
        // directly.
        if (scope)
            m_readAhead = std::make_unique<TCursorReadAhead>(*m_cursor, *m_layout, m_nFetchRows, std::move(scope));
    } catch (const std::exception &) {
        // No thread or no connection to read in: the rows are read here, and
        // a lost connection is raised by that read, where it belongs.
        m_readAhead.reset();
    }
}

// Unlike the stop in SetReadAhead, this gives up blocks not yet taken. It is meant for the places
// where the cursor is closed or destroyed next.
void TDataSet::EndReadAhead()
{
    if (m_readAhead) {
        m_readAhead->Abandon();
        m_readAhead.reset();
    }
}

// The caller must hold m_aheadMutex. An error left by FetchAhead becomes the pending one, for
// FetchBlock to raise, and its end mark becomes m_bFetchedAll. The result tells whether visible
// rows were added, so it is also false when rows came but the filter hid them.
bool TDataSet::JoinAheadLocked()
{
    if (m_aheadError)
        m_pendingFetchError = std::exchange(m_aheadError, nullptr);
    if (m_bAheadEnd) {
        m_bFetchedAll = true;
        m_bAheadEnd = false;
    }
    if (!m_ahead || m_ahead->Count() == 0)
        return false;
    const qsizetype visibleBefore = StoreCount();
    const qsizetype nFirst = m_store->Count();
    // The pages the worker filled move over: copying the rows would cost
    // the owner's thread a fresh page (and its page faults) per megabyte.
    m_store->TakeRecords(*m_ahead);
    if (m_bFiltered)
        for (qsizetype pos = nFirst; pos < m_store->Count(); ++pos)
            if (Matches(pos))
                m_filterView.push_back(static_cast<quint32>(pos));
    return StoreCount() > visibleBefore;
}

// Reads blocks into the side store until the end, an error, a cancel, a limit or a false from
// fnBlock. The cursor mutex is held throughout, which sends the owner's FetchBlock to the side
// store meanwhile. A limit of 0 means none. Returns the number of rows read, and bEnd tells
// whether the rows have ended.
int TDataSet::FetchAhead(int nMilliseconds, int nMaxRows, bool &bEnd, const std::function<void()> &fnDone,
    const std::function<bool(int nRead)> &fnBlock, const std::function<void()> &fnStarted)
{
    const std::lock_guard lock(m_cursorMutex);
    // Comes after the lock is taken: from here on the owner cannot get the cursor and has to wait
    // for rows in the side store.
    if (fnStarted)
        fnStarted();
    // Runs before the lock is given back, however the read ends; the owner
    // waiting for rows hears of the end.
    struct TDone
    {
        std::condition_variable &arrived;
        const std::function<void()> &fn;
        ~TDone()
        {
            if (fn)
                fn();
            arrived.notify_all();
        }
    } done { m_aheadArrived, fnDone };
    int nRead = 0;
    // A unidirectional data set reads ahead through m_readAhead instead, so this call reports the
    // end without reading.
    if (!m_cursor || !m_layout || m_bUniDirectional) {
        bEnd = true;
        return 0;
    }
    QElapsedTimer timer;
    timer.start();
    // Each block is read into a store of this thread and then moved to the
    // side store: the owner's join never waits for the network, and this
    // thread, taking the lock again at once, never starves it.
    TRecordStore block(m_layout.get());
    for (;;) {
        {
            const std::lock_guard ahead(m_aheadMutex);
            // A join turns m_bAheadEnd into m_bFetchedAll under this same lock, so testing both
            // finds the end whether or not the owner has already taken the rows.
            if (m_bFetchedAll || m_bAheadEnd || m_aheadError || (nMaxRows > 0 && nRead >= nMaxRows))
                break;
            if (!m_ahead)
                m_ahead = std::make_unique<TRecordStore>(m_layout.get());
        }
        bool cancel = false;
        // The BeforeFetch event runs here on the thread that called FetchAhead, so its handler
        // must be fit for that thread.
        DoBeforeFetch(cancel);
        bool bEndNow = cancel;
        std::exception_ptr error;
        if (cancel) {
            m_cursor->Close();
        } else {
            // The last block is cut to what is left of the limit: with 500 rows a block and a
            // limit of 1200, the blocks are 500, 500 and 200.
            const int nBlock = nMaxRows > 0 ? std::min(m_nFetchRows, nMaxRows - nRead) : m_nFetchRows;
            TRowSink sink(block, *m_layout);
            try {
                if (!m_cursor->FetchBlock(sink, nBlock)) {
                    bEndNow = true;
                    m_cursor->Close();
                }
            } catch (...) {
                error = std::current_exception();
            }
            // Rows delivered before an exception count too, and they are moved to the side store
            // below like those of a complete block.
            nRead += sink.RowCount();
        }
        {
            // Rows and flags change under one lock, so the owner finds the end mark or the error
            // together with the rows that came before it.
            const std::lock_guard ahead(m_aheadMutex);
            m_ahead->TakeRecords(block);
            m_bAheadEnd = m_bAheadEnd || bEndNow;
            if (error)
                m_aheadError = error;
        }
        m_aheadArrived.notify_all();
        // The time limit and fnBlock are looked at between blocks only; a block under way is read
        // to its end.
        if (cancel || (fnBlock && !fnBlock(nRead)) || (nMilliseconds > 0 && timer.elapsed() >= nMilliseconds))
            break;
    }
    const std::lock_guard ahead(m_aheadMutex);
    bEnd = m_bFetchedAll || m_bAheadEnd || m_aheadError;
    return nRead;
}

// Takes over the rows waiting in the side store without waiting for the cursor. The result counts
// stored rows, including those the filter hides.
int TDataSet::JoinFetchedAhead()
{
    if (!Active())
        return 0;
    qsizetype before = 0;
    {
        const std::lock_guard lock(m_aheadMutex);
        before = m_store->Count();
        JoinAheadLocked();
    }
    const int nJoined = static_cast<int>(m_store->Count() - before);
    // A data set that was empty gets its first visible row as the current one; otherwise the
    // position stays where it is.
    if (nJoined > 0 && m_nCur < 0 && StoreCount() > 0) {
        m_nCur = 0;
        m_bEof = false;
    }
    if (nJoined > 0)
        DataEvent(TDataEvent::DataSetChanged);
    return nJoined;
}

// The rows may end sooner, so callers still have to test ViewCount afterwards. A unidirectional
// data set is left alone, because each fetch would discard the rows it holds.
void TDataSet::EnsureViewCount(qsizetype count)
{
    if (m_bUniDirectional)
        return;
    while (Active() && ViewCount() < count && FetchBlock()) { }
}

void TDataSet::FetchAll()
{
    CheckActive();
    CheckBidirectional("FetchAll");
    const qsizetype before = StoreCount();
    while (FetchBlock()) { }
    if (StoreCount() != before)
        DataEvent(TDataEvent::DataSetChanged);
}

// ---- Navigation ----

int TDataSet::DoMoveBy(int distance)
{
    int moved = 0;
    // Reaching the last row does not set Eof; the failed step beyond it does. From row 8 of 10, a
    // move by 5 takes 2 steps, stays on row 10 and sets Eof. Once it is set, moving forward gives
    // 0.
    if (distance > 0 && !m_bEof) {
        m_bBof = false;
        while (moved < distance) {
            // For a unidirectional data set a successful FetchBlock has replaced the rows and set
            // m_nCur to -1, so the increment lands on the first row of the new block.
            if (m_nCur + 1 < ViewCount() || FetchBlock()) {
                ++m_nCur;
                ++moved;
            } else {
                m_bEof = true;
                break;
            }
        }
    } else if (distance < 0 && !m_bBof) {
        CheckBidirectional("move backwards");
        m_bEof = false;
        while (moved > distance) {
            if (m_nCur > 0) {
                --m_nCur;
                --moved;
            } else {
                m_bBof = true;
                break;
            }
        }
    }
    return moved;
}

int TDataSet::MoveBy(int distance)
{
    CheckActive();
    CheckBrowseMode();
    // Fires even if the record then cannot move; the scroll notification and AfterScroll follow
    // only a real move.
    Fire(m_OnBeforeScroll);
    const int moved = DoMoveBy(distance);
    if (moved != 0) {
        DataEvent(TDataEvent::DataSetScrolled, moved);
        Fire(m_OnAfterScroll);
    }
    return moved;
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    // As long as no block has been let go, the first row is still held and even a unidirectional
    // data set can return to it.
    if (m_nDiscarded > 0)
        CheckBidirectional("First");
    Fire(m_OnBeforeScroll);
    EnsureViewCount(1);
    m_nCur = ViewCount() > 0 ? 0 : -1;
    m_bBof = true;
    m_bEof = ViewCount() == 0;
    DataEvent(TDataEvent::DataSetChanged);
    Fire(m_OnAfterScroll);
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    Fire(m_OnBeforeScroll);
    while (FetchBlock()) { }
    // Without rows this gives -1, and both Bof and Eof are set.
    m_nCur = ViewCount() - 1;
    m_bEof = true;
    m_bBof = ViewCount() == 0;
    DataEvent(TDataEvent::DataSetChanged);
    Fire(m_OnAfterScroll);
}

// The index must be a valid visible row, worked out after any pending edit was ended. Both flags
// are cleared even on the first or last row.
void TDataSet::MoveTo(qsizetype viewIndex)
{
    Fire(m_OnBeforeScroll);
    m_nCur = viewIndex;
    m_bBof = m_bEof = false;
    DataEvent(TDataEvent::DataSetChanged);
    Fire(m_OnAfterScroll);
}

bool TDataSet::IsEmpty() const
{
    return ViewCount() == 0;
}

// Counts visible rows from 1, including those a unidirectional data set has let go; 0 means there
// is no current record.
int TDataSet::RecNo() const
{
    if (!Active() || m_nCur < 0)
        return 0;
    return static_cast<int>(m_nDiscarded + m_nCur + 1);
}

void TDataSet::SetRecNo(int recNo)
{
    CheckActive();
    CheckBrowseMode();
    const qsizetype target = recNo - 1 - m_nDiscarded;
    if (target < 0)
        CheckBidirectional("RecNo");
    EnsureViewCount(target + 1);
    // Numbers out of range end on the first or last row. With 10 rows and row 5 current, record
    // number 50 is limited to index 9, which makes a move of 9 - 4 = 5.
    MoveBy(static_cast<int>(std::clamp<qsizetype>(target, 0, std::max<qsizetype>(ViewCount() - 1, 0)) - m_nCur));
}

// Covers only what has been fetched so far, so the number grows as blocks arrive. A record being
// inserted is not counted.
int TDataSet::RecordCount() const
{
    if (!Active())
        return 0;
    return static_cast<int>(m_nDiscarded + StoreCount());
}

// ---- Bookmarks ----

TBookmark TDataSet::GetBookmark() const
{
    const qsizetype pos = ReadStorePos();
    return pos < 0 ? TBookmark() : BookmarkOf(m_store->Id(pos));
}

// Numbers the record the fields read, which is the peek row if one is set. The record being
// inserted gives -1 and no record gives 0. Stored rows keep their numbers during an insert: with
// the new row at index 2, the row at index 3 is still number 3.
int TDataSet::ReadRecNo() const
{
    if (!Active() || (m_nPeek < 0 && m_nCur < 0))
        return 0;
    const qsizetype v = m_nPeek >= 0 ? m_nPeek : m_nCur;
    if (m_nState == dsInsert && v == m_nInsertAt)
        return -1;
    const qsizetype pos = ReadStorePos();
    if (pos < 0)
        return 0;
    return static_cast<int>(m_nDiscarded + (m_bFiltered ? ViewOfStore(pos) : pos) + 1);
}

// A record the filter hides is not valid here, although the store still has its id.
bool TDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    quint32 id = 0;
    if (!Active() || !IdOfBookmark(bookmark, id))
        return false;
    const qsizetype pos = m_store->IndexOfId(id);
    return pos >= 0 && ViewOfStore(pos) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    CheckActive();
    CheckBidirectional("GotoBookmark");
    // Ending the edit can add or shift rows, so the bookmark is looked up only afterwards.
    CheckBrowseMode();
    quint32 id = 0;
    const qsizetype pos = IdOfBookmark(bookmark, id) ? m_store->IndexOfId(id) : -1;
    const qsizetype view = pos >= 0 ? ViewOfStore(pos) : -1;
    if (view < 0)
        throw EVelqError(QStringLiteral("Record not found"));
    MoveTo(view);
}

// Orders by position in the store, or by id when either record is no longer there. A bookmark of
// the wrong size comes before a usable one, and two of the wrong size are equal.
int TDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    if (a == b)
        return 0;
    quint32 ia = 0;
    quint32 ib = 0;
    const bool va = IdOfBookmark(a, ia);
    const bool vb = IdOfBookmark(b, ib);
    if (!va || !vb)
        return va ? 1 : (vb ? -1 : 0);
    const qsizetype pa = m_store ? m_store->IndexOfId(ia) : -1;
    const qsizetype pb = m_store ? m_store->IndexOfId(ib) : -1;
    if (pa >= 0 && pb >= 0)
        return pa < pb ? -1 : 1;
    return ia < ib ? -1 : 1;
}

// ---- Filter ----

bool TDataSet::Matches(qsizetype storePos)
{
    if (!m_OnFilterRecord)
        return true;
    // While m_nFilterPos is set, CurrentRecordRef gives the handler the tested record instead of
    // the current one. The former value is put back even after an exception, so a nested test does
    // not disturb the outer one.
    const qsizetype saved = m_nFilterPos;
    m_nFilterPos = storePos;
    try {
        const bool result = m_OnFilterRecord(*this);
        m_nFilterPos = saved;
        return result;
    } catch (...) {
        m_nFilterPos = saved;
        throw;
    }
}

// Tests just the rows already in the store; those fetched later are tested as they arrive. With
// the filter off the list stays empty, since StorePos then does not use it.
void TDataSet::RebuildFilterView()
{
    m_filterView.clear();
    if (!m_bFiltered || !m_store)
        return;
    for (qsizetype pos = 0; pos < m_store->Count(); ++pos)
        if (Matches(pos))
            m_filterView.push_back(static_cast<quint32>(pos));
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent filter)
{
    m_OnFilterRecord = std::move(filter);
    if (m_bFiltered && Active())
        Refilter();
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == m_bFiltered)
        return;
    if (!Active()) {
        m_bFiltered = filtered;
        return;
    }
    // A pending edit is ended while the old view still applies, because posting uses m_filterView
    // to find its place.
    CheckBrowseMode();
    m_bFiltered = filtered;
    RebuildFilterView();
    m_nCur = ViewCount() > 0 ? 0 : -1;
    m_bBof = true;
    m_bEof = ViewCount() == 0;
    DataEvent(TDataEvent::DataSetChanged);
}

void TDataSet::Refilter()
{
    CheckActive();
    CheckBrowseMode();
    // The store position survives the rebuild, the visible one may not: if store rows 4 and 7 show
    // and 7 is current, hiding 4 moves it from index 1 to 0. If the current record itself is
    // hidden, the first visible row becomes current.
    const qsizetype current = m_nCur >= 0 ? StorePos(m_nCur) : -1;
    RebuildFilterView();
    const qsizetype view = current >= 0 ? ViewOfStore(current) : -1;
    m_nCur = view >= 0 ? view : (ViewCount() > 0 ? 0 : -1);
    m_bBof = m_bEof = ViewCount() == 0;
    DataEvent(TDataEvent::DataSetChanged);
}

// Steps through the store and moves to the first visible row the filter handler accepts. With
// Filtered off all rows are visible and the handler alone decides, so it serves as a search
// condition. A failed search leaves the current record where it was.
bool TDataSet::FindFrom(qsizetype storePos, int step, const char *operation)
{
    CheckActive();
    CheckBidirectional(operation);
    CheckBrowseMode();
    if (storePos == kFromEnd) {
        while (FetchBlock()) { }
        storePos = m_store->Count() - 1;
    }
    // Forward searches fetch further blocks as they reach the end.
    for (qsizetype pos = storePos; pos >= 0 && (pos < m_store->Count() || (step > 0 && FetchBlock())); pos += step) {
        if (ViewOfStore(pos) >= 0 && Matches(pos)) {
            MoveTo(ViewOfStore(pos));
            return true;
        }
    }
    return false;
}

bool TDataSet::FindFirst()
{
    return FindFrom(0, 1, "FindFirst");
}

bool TDataSet::FindNext()
{
    return FindFrom(m_nCur < 0 ? 0 : StorePos(m_nCur) + 1, 1, "FindNext");
}

bool TDataSet::FindPrior()
{
    // Without a current record the start is -1, and the search fails at once.
    return FindFrom((m_nCur < 0 ? 0 : StorePos(m_nCur)) - 1, -1, "FindPrior");
}

bool TDataSet::FindLast()
{
    return FindFrom(kFromEnd, -1, "FindLast");
}

// ---- Data links ----

void TDataSet::AddDataSource(TDataSource *source)
{
    // A source added twice is held once, so it hears an event once and a single removal detaches
    // it.
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource *source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

void TDataSet::DisableControls()
{
    ++m_nDisableCount;
}

void TDataSet::EnableControls()
{
    // Calls nest: only the one that brings the count to zero sends the held events. A call without
    // a matching DisableControls is ignored.
    if (m_nDisableCount == 0 || --m_nDisableCount > 0)
        return;
    const bool changed = m_bEventWhileDisabled;
    const bool stateChanged = m_bStateChangedWhileDisabled;
    // The flags are cleared before the events go out, so a handler may disable and enable the
    // controls again without sending the same change twice.
    m_bEventWhileDisabled = m_bStateChangedWhileDisabled = false;
    if (stateChanged)
        DataEvent(TDataEvent::EditingChanged);
    if (changed)
        DataEvent(TDataEvent::DataSetChanged);
}

void TDataSet::DataEvent(TDataEvent event, qintptr info)
{
    // While controls are disabled only the opening and closing get through;
    // the rest is summed up as one change when they are enabled again.
    if (m_nDisableCount > 0 && event != TDataEvent::ActiveChanged) {
        m_bEventWhileDisabled = true;
        if (event == TDataEvent::EditingChanged)
            m_bStateChangedWhileDisabled = true;
        return;
    }
    if (m_sources.empty())
        return;
    // A copy: a source may detach itself while it is told.
    for (TDataSource *source : std::vector<TDataSource *>(m_sources))
        source->NotifyDataEvent(event, info);
}

void TDataSet::Fire(const TDataSetNotifyEvent &e)
{
    if (e)
        e(*this);
}

// The error event fires between the failed write and the rethrow. Its handler can react, but
// returning from it does not suppress the exception.
void TDataSet::WriteReported(const TDataSetNotifyEvent &onError, const std::function<void()> &write)
{
    try {
        write();
    } catch (...) {
        Fire(onError);
        throw;
    }
}

void TDataSet::FieldValueChanged(const TField &field)
{
    // CheckBrowseMode later goes by this flag when it chooses between posting and cancelling.
    m_bModified = true;
    DataEvent(TDataEvent::RecordChanged, reinterpret_cast<qintptr>(&field));
}

void TDataSet::FieldLayoutChanged()
{
    if (Active())
        DataEvent(TDataEvent::LayoutChanged);
}

// ---- Editing ----

TRecordBuffer &TDataSet::WritableRecord(const TField &field)
{
    if (m_nState != dsEdit && m_nState != dsInsert)
        throw EVelqError(QStringLiteral("Data set not in edit or insert mode"));
    if (field.ReadOnly())
        throw EVelqError(QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()));
    return m_edit;
}

// Ends a pending edit before another operation starts. UpdateData goes out first, so input still
// held by controls can reach the record and set m_bModified; after that a changed record is posted
// and an untouched one cancelled. If posting throws, the calling operation does not go on.
void TDataSet::CheckBrowseMode()
{
    if (m_nState != dsEdit && m_nState != dsInsert)
        return;
    DataEvent(TDataEvent::UpdateData);
    if (m_bModified)
        PostRecord();
    else
        Cancel();
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_nState == dsEdit || m_nState == dsInsert)
        return;
    if (ViewCount() == 0) {
        Insert();
        return;
    }
    CheckCanModify();
    // Fires before anything has changed, so an exception from the handler leaves the data set
    // browsing.
    Fire(m_OnBeforeEdit);
    // PostRecord writes back to this store position and does not work it out again.
    m_nEditStorePos = StorePos(m_nCur);
    m_store->Ref(m_nEditStorePos).CopyTo(m_edit);
    m_nState = dsEdit;
    m_bModified = false;
    DataEvent(TDataEvent::EditingChanged);
    DataEvent(TDataEvent::RecordChanged, 0);
}

void TDataSet::Insert()
{
    BeginInsert(false);
}

void TDataSet::Append()
{
    BeginInsert(true);
}

void TDataSet::BeginInsert(bool append)
{
    CheckActive();
    CheckBrowseMode();
    CheckCanModify();
    Fire(m_OnBeforeInsert);
    // The remaining rows are fetched first, so that the new record really stands behind the last
    // one.
    if (append)
        while (FetchBlock()) { }
    m_edit.Clear();
    // With 5 visible rows and index 2 current, Insert puts the new record at 2 and Append at 5. In
    // an empty data set both give 0.
    m_nInsertAt = append || m_nCur < 0 ? StoreCount() : m_nCur;
    m_nState = dsInsert;
    m_nCur = m_nInsertAt;
    m_bBof = m_bEof = false;
    DataEvent(TDataEvent::EditingChanged);
    // If the NewRecord handler fails, the insert is undone and the row at the insert position
    // becomes current, or the last row if there is none at that place.
    try {
        Fire(m_OnNewRecord);
    } catch (...) {
        m_nState = dsBrowse;
        m_edit.Clear();
        m_nCur = StoreCount() == 0 ? -1 : std::min(m_nInsertAt, StoreCount() - 1);
        DataEvent(TDataEvent::EditingChanged);
        DataEvent(TDataEvent::DataSetChanged);
        throw;
    }
    // Values set by the NewRecord handler do not count as changes: a record left with only those
    // is cancelled by CheckBrowseMode, not posted.
    m_bModified = false;
    DataEvent(TDataEvent::DataSetChanged);
    Fire(m_OnAfterInsert);
}

// Without a writer the change stays in memory. The record is passed as a modifiable reference, and
// PostRecord stores it after this call, with whatever values it then has.
void TDataSet::WriteChange(TUpdateKind kind, TRecordRef old, TRecordBuffer &record)
{
    if (!m_writer)
        return;
    TRowChange change(*this, kind, old, record);
    m_writer->WriteRow(change);
}

// The pointer leads into m_updates and is good only until an entry is added or erased.
TDataSet::TUpdateEntry *TDataSet::EntryFor(quint32 id)
{
    const auto it = m_updateIndex.find(id);
    return it == m_updateIndex.end() ? nullptr : &m_updates[it->second];
}

// Keeps one entry for a record by merging changes not yet applied. Insert then modify stays an
// insert; modify then delete becomes a delete with the original row of the modify; insert then
// delete leaves nothing. An entry already applied is replaced by the new change as it stands.
void TDataSet::LogChange(TUpdateKind kind, quint32 id, const char *old, qsizetype deletedAt, quint32 followerId)
{
    TUpdateEntry *entry = EntryFor(id);
    if (entry && !entry->bApplied && kind == ukModify)
        return; // an unapplied insert or modify already holds the original
    TUpdateEntry next { kind, id, old, deletedAt, followerId, false };
    if (entry) {
        if (kind == ukDelete && !entry->bApplied && entry->nKind == ukModify)
            next.pOld = entry->pOld;
        // Worked out before the erase, because entry points into the vector.
        const bool dropInsert = kind == ukDelete && !entry->bApplied && entry->nKind == ukInsert;
        m_updates.erase(m_updates.begin() + static_cast<std::ptrdiff_t>(m_updateIndex[id]));
        // The erase moves the later entries forward, so their indexes have to be built anew.
        m_updateIndex.clear();
        for (size_t i = 0; i < m_updates.size(); ++i)
            m_updateIndex[m_updates[i].nId] = i;
        // A record inserted and deleted before anything was written never existed.
        if (dropInsert)
            return;
    }
    // Entries stay in the order of their last change, so CancelUpdates can
    // undo deletes from the latest back.
    m_updates.push_back(next);
    m_updateIndex[id] = m_updates.size() - 1;
}

void TDataSet::Post()
{
    CheckActive();
    if (m_nState != dsEdit && m_nState != dsInsert)
        return;
    // Sent here and not in PostRecord, because CheckBrowseMode calls that method after sending the
    // event itself.
    DataEvent(TDataEvent::UpdateData);
    PostRecord();
}

// Until the store is changed, a missing required value, an exception from BeforePost or a failed
// write leaves the edit state and m_edit in place, so the values can be corrected and posted
// again.
void TDataSet::PostRecord()
{
    if (m_bReadOnly)
        throw EVelqError(QStringLiteral("Cannot modify a read-only data set"));
    for (const auto &field : m_fields)
        if (field->Required() && m_edit.IsNull(field->Index()))
            throw EVelqError(QStringLiteral("Field '%1' must have a value").arg(field->FieldName()));
    Fire(m_OnBeforePost);
    if (m_nState == dsEdit) {
        const qsizetype pos = m_nEditStorePos;
        // The writer comes before the store: a write that fails must not leave the new values
        // showing as posted.
        if (!m_bCachedUpdates)
            WriteReported(m_OnPostError, [&] { WriteChange(ukModify, m_store->Ref(pos), m_edit); });
        // The replaced row is handed back so that the log can keep it as the original, for
        // OldRecordRef and CancelUpdates.
        const char *previous = m_store->Replace(pos, m_edit);
        if (m_bCachedUpdates)
            LogChange(ukModify, m_store->Id(pos), previous, -1, 0);
    } else {
        if (!m_bCachedUpdates)
            WriteReported(m_OnPostError, [&] { WriteChange(ukInsert, TRecordRef(), m_edit); });
        // Before the stored record that now shows at the insert position.
        const qsizetype pos = m_nInsertAt < StoreCount() ? StorePos(m_nInsertAt) : m_store->Count();
        m_store->Insert(pos, m_edit);
        // Positions from pos on move up by one before the new one goes in. With a view of 2, 5 and
        // an insert at index 1, pos is 5 and the view becomes 2, 5, 6. The filter is not asked, so
        // a posted record stays visible until the next rebuild.
        if (m_bFiltered) {
            for (quint32 &p : m_filterView)
                if (p >= pos)
                    ++p;
            m_filterView.insert(m_filterView.begin() + m_nInsertAt, static_cast<quint32>(pos));
        }
        if (m_bCachedUpdates)
            LogChange(ukInsert, m_store->Id(pos), nullptr, -1, 0);
        m_nCur = m_nInsertAt;
    }
    m_nState = dsBrowse;
    // The posted values live in the store now: a large value must not stay
    // held a second time by the edit buffer until the next edit.
    m_edit.Reset(m_edit.Layout());
    m_bModified = false;
    m_bBof = m_bEof = false;
    DataEvent(TDataEvent::EditingChanged);
    DataEvent(TDataEvent::DataSetChanged);
    Fire(m_OnAfterPost);
}

void TDataSet::Cancel()
{
    CheckActive();
    if (m_nState != dsEdit && m_nState != dsInsert)
        return;
    const bool inserting = m_nState == dsInsert;
    m_nState = dsBrowse;
    m_edit.Clear();
    m_bModified = false;
    // The row that was pushed back by the insert becomes current again. After a cancelled append
    // to 5 rows the index is 4, the last row.
    if (inserting)
        m_nCur = StoreCount() == 0 ? -1 : std::min(m_nInsertAt, StoreCount() - 1);
    m_bBof = m_bEof = StoreCount() == 0;
    DataEvent(TDataEvent::EditingChanged);
    DataEvent(TDataEvent::DataSetChanged);
    Fire(m_OnAfterCancel);
}

// Runs the cursor again and fetches about as far as before. It returns to the same record number,
// which may be another record if the rows have changed. Pending updates are refused, because their
// entries refer to rows of the store that is emptied here.
void TDataSet::Refresh()
{
    CheckActive();
    CheckBidirectional("refresh");
    CheckBrowseMode();
    if (UpdatesPending())
        throw EVelqError(QStringLiteral("Cached updates are pending: apply or cancel them first"));
    if (!m_cursor) {
        DataEvent(TDataEvent::DataSetChanged);
        return;
    }
    const int recNo = RecNo();
    const bool all = m_bFetchedAll;
    const qsizetype fetched = m_store->Count();
    {
        // The lock covers only the reopening. It has to be released before the fetches below,
        // since FetchBlock takes the same mutex.
        const std::lock_guard lock(m_cursorMutex);
        EndReadAhead();
        m_cursor->Close();
        std::vector<TFieldDef> defs;
        try {
            defs = m_cursor->Open();
        } catch (...) {
            // The rows held stay; the closed statement brings no more.
            m_bFetchedAll = true;
            throw;
        }
        // Only the number and the types of the columns are compared, not their names. When they
        // differ, the rows already held stay.
        bool same = defs.size() == m_fieldDefs.size();
        for (size_t i = 0; same && i < defs.size(); ++i)
            same = defs[i].nDataType == m_fieldDefs[i].nDataType;
        if (!same) {
            m_cursor->Close();
            m_bFetchedAll = true;
            throw EVelqError(QStringLiteral("The rows read again have other columns"));
        }
        // Rows and flags left in the side store belong to the previous run and must not be joined
        // to the new one.
        m_ahead.reset();
        m_bAheadEnd = false;
        m_aheadError = nullptr;
    }
    m_store->Clear();
    m_filterView.clear();
    m_pendingFetchError = nullptr;
    m_bFetchedAll = false;
    m_nCur = -1;
    while ((all || m_store->Count() < fetched) && FetchBlock()) { }
    // If no rows were held before and the end had not been reached, the loop above fetches
    // nothing, so this asks for a first block.
    if (ViewCount() == 0 && !m_bFetchedAll)
        FetchBlock();
    m_nCur = ViewCount() == 0 ? -1 : std::clamp<qsizetype>(recNo - 1, 0, ViewCount() - 1);
    m_bBof = m_bEof = ViewCount() == 0;
    DataEvent(TDataEvent::DataSetChanged);
}

void TDataSet::Delete()
{
    CheckActive();
    // A record being inserted is not in the store yet, so deleting it is the same as cancelling.
    if (m_nState == dsInsert) {
        Cancel();
        return;
    }
    if (m_nCur < 0 || ViewCount() == 0)
        RaiseEmpty();
    CheckCanModify();
    Fire(m_OnBeforeDelete);
    const qsizetype pos = StorePos(m_nCur);
    if (!m_bCachedUpdates) {
        // A delete has no new values, so the writer gets an empty record in their place.
        TRecordBuffer none(m_layout.get());
        WriteReported(m_OnDeleteError, [&] { WriteChange(ukDelete, m_store->Ref(pos), none); });
    }
    const bool wasEditing = m_nState == dsEdit;
    const char *row = m_store->Row(pos);
    const quint32 id = m_store->Id(pos);
    // The id of the next stored record, visible or not, tells CancelUpdates where the row belongs;
    // 0 means it was the last. Like the row and its id, it must be read before Remove shifts the
    // positions.
    const quint32 follower = pos + 1 < m_store->Count() ? m_store->Id(pos + 1) : 0;
    m_store->Remove(pos);
    if (m_bFiltered) {
        // With a view of 2, 5, 9 and index 1 current, entry 5 goes and 9 becomes 8, following the
        // shift in the store.
        m_filterView.erase(m_filterView.begin() + m_nCur);
        for (quint32 &p : m_filterView)
            if (p > pos)
                --p;
    }
    if (m_bCachedUpdates)
        LogChange(ukDelete, id, row, pos, follower);
    m_nState = dsBrowse;
    m_edit.Clear();
    m_bModified = false;
    // The row after the deleted one becomes current, or the new last row, or -1 when none is left.
    m_nCur = std::min(m_nCur, ViewCount() - 1);
    m_bBof = m_bEof = ViewCount() == 0;
    if (wasEditing)
        DataEvent(TDataEvent::EditingChanged);
    DataEvent(TDataEvent::DataSetChanged);
    Fire(m_OnAfterDelete);
}

// Checks the number of values before the insert begins, so a list that is too long changes
// nothing. A shorter list leaves the remaining fields as the new record has them. If setting a
// value or posting fails, the insert is cancelled.
void TDataSet::AppendRecord(const QVariantList &values)
{
    if (values.size() > FieldCount())
        throw EVelqError(QStringLiteral("Too many values for the record: %1 (the data set has %2 fields)")
                             .arg(values.size())
                             .arg(FieldCount()));
    Append();
    try {
        for (qsizetype i = 0; i < values.size(); ++i)
            Fields(static_cast<int>(i))->SetAsVariant(values[i]);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

// Puts a row straight into the store: it is neither written nor logged, and no event is sent.
// Unlike a posted record, it is hidden at once if the filter rejects it.
void TDataSet::AppendCopy(const TRecordRef &record)
{
    CheckActive();
    TRecordBuffer copy;
    record.CopyTo(copy);
    const qsizetype pos = m_store->Append(copy);
    if (m_bFiltered && Matches(pos))
        m_filterView.push_back(static_cast<quint32>(pos));
    if (m_nCur < 0 && StoreCount() > 0) {
        m_nCur = 0;
        m_bEof = false;
    }
}

// Empties the memory only. The writer is not told of any delete, and changes still in the log are
// dropped.
void TDataSet::ClearRecords()
{
    CheckActive();
    const bool wasEditing = m_nState == dsEdit || m_nState == dsInsert;
    m_nState = dsBrowse;
    m_edit.Clear();
    m_bModified = false;
    m_store->Clear();
    m_updates.clear();
    m_updateIndex.clear();
    m_filterView.clear();
    m_nCur = -1;
    m_bBof = m_bEof = true;
    if (wasEditing)
        DataEvent(TDataEvent::EditingChanged);
    DataEvent(TDataEvent::DataSetChanged);
}

// ---- Cached updates ----

bool TDataSet::UpdatesPending() const
{
    return !m_updates.empty();
}

TUpdateStatus TDataSet::UpdateStatus() const
{
    if (!Active() || m_nCur < 0)
        return usUnmodified;
    if (m_nState == dsInsert)
        return usInserted;
    const auto it = m_updateIndex.find(m_store->Id(StorePos(m_nCur)));
    if (it == m_updateIndex.end())
        return usUnmodified;
    // Deleted records are no longer in the store, so the entry found for the current one is an
    // insert or a modify. Applied entries still count until CommitUpdates drops them.
    return m_updates[it->second].nKind == ukInsert ? usInserted : usModified;
}

// Writes the logged changes in order and marks them one by one. The entries stay in the log, so
// the caller ends the run with CommitUpdates, which drops the marked ones, or after a rollback
// with RestoreUnapplied, which makes them due again.
void TDataSet::ApplyUpdates()
{
    CheckActive();
    CheckBrowseMode();
    bool returned = false;
    try {
        for (size_t i = 0; i < m_updates.size(); ++i) {
            TUpdateEntry &entry = m_updates[i];
            if (entry.bApplied)
                continue;
            if (entry.nKind == ukDelete) {
                TRecordBuffer none(m_layout.get());
                WriteChange(ukDelete, TRecordRef(m_layout.get(), entry.pOld), none);
            } else {
                // The new values come from the store as it is now, so several edits of one record
                // are written as a single change.
                const qsizetype pos = m_store->IndexOfId(entry.nId);
                TRecordBuffer record;
                m_store->Ref(pos).CopyTo(record);
                TRowChange change(
                    *this, entry.nKind, entry.pOld ? TRecordRef(m_layout.get(), entry.pOld) : TRecordRef(), record);
                if (m_writer)
                    m_writer->WriteRow(change);
                // Values the writer returns go into the store only. The entry keeps its original
                // row, so CancelUpdates can still go back to it.
                if (change.NewValuesReturned()) {
                    m_store->Replace(pos, record);
                    returned = true;
                }
            }
            entry.bApplied = true;
        }
    } catch (...) {
        // The changes written before the failure stay marked: they are on the
        // server unless the caller rolls back (RestoreUnapplied), so applying
        // again never writes them twice.
        if (returned)
            DataEvent(TDataEvent::DataSetChanged);
        throw;
    }
    if (returned)
        DataEvent(TDataEvent::DataSetChanged);
}

void TDataSet::RestoreUnapplied()
{
    for (TUpdateEntry &entry : m_updates)
        entry.bApplied = false;
}

void TDataSet::CommitUpdates()
{
    CheckActive();
    // Entries not yet applied stay in their order; the index is rebuilt because their positions
    // have changed.
    m_updates.erase(
        std::remove_if(m_updates.begin(), m_updates.end(), [](const TUpdateEntry &e) { return e.bApplied; }),
        m_updates.end());
    m_updateIndex.clear();
    for (size_t i = 0; i < m_updates.size(); ++i)
        m_updateIndex[m_updates[i].nId] = i;
}

void TDataSet::CancelUpdates()
{
    CheckActive();
    const bool wasEditing = m_nState == dsEdit || m_nState == dsInsert;
    m_nState = dsBrowse;
    m_edit.Clear();
    m_bModified = false;
    // Undoing shifts positions, so the current record is remembered by its id; 0 stands for none.
    const quint32 currentId = m_nCur >= 0 && m_nCur < StoreCount() ? m_store->Id(StorePos(m_nCur)) : 0;
    // Going from the latest change back restores neighbours in the right order: if A was deleted
    // and then its follower B, B returns first and A is then placed in front of it.
    for (auto it = m_updates.rbegin(); it != m_updates.rend(); ++it) {
        if (it->nKind == ukDelete) {
            // A follower of 0 puts the row at the end. If the follower is not found, the position
            // it was deleted from is used.
            const qsizetype follower = it->nFollowerId ? m_store->IndexOfId(it->nFollowerId) : m_store->Count();
            m_store->InsertPacked(follower >= 0 ? follower : it->nDeletedAt, it->pOld);
            continue;
        }
        const qsizetype pos = m_store->IndexOfId(it->nId);
        if (pos < 0)
            continue;
        if (it->nKind == ukInsert)
            m_store->Remove(pos);
        else
            m_store->SetRow(pos, it->pOld);
    }
    m_updates.clear();
    m_updateIndex.clear();
    RebuildFilterView();
    const qsizetype pos = currentId ? m_store->IndexOfId(currentId) : -1;
    const qsizetype view = pos >= 0 ? ViewOfStore(pos) : -1;
    // If the current record is gone, as after an undone insert, the old index is kept within the
    // rows that remain; an empty view gives -1.
    m_nCur = view >= 0 ? view : std::min<qsizetype>(std::max<qsizetype>(m_nCur, 0), ViewCount() - 1);
    m_bBof = m_bEof = ViewCount() == 0;
    if (wasEditing)
        DataEvent(TDataEvent::EditingChanged);
    DataEvent(TDataEvent::DataSetChanged);
}
