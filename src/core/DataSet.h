#pragma once

#include "core/Field.h"
#include "core/FieldDef.h"
#include "core/ProviderCursor.h"
#include "core/RecordStore.h"
#include "core/RowWriter.h"

#include <QByteArray>
#include <QVariantList>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class TCursorReadAhead;
class TDataSource;

enum TDataSetState
{
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert
};
enum TUpdateStatus
{
    usUnmodified,
    usModified,
    usInserted,
    usDeleted
};

// What a data set tells its data links, in the order it tells them.
enum class TDataEvent
{
    ActiveChanged,
    DataSetChanged,
    DataSetScrolled,
    RecordChanged,
    UpdateData,
    LayoutChanged,
    EditingChanged
};

// A bookmark names one record for as long as the data set stays open.
using TBookmark = QByteArray;

// Rows with typed fields, a current record, and edit, insert and delete
// through a row writer. Rows come from a provider cursor in blocks of
// FetchRows as navigation needs them (all of them on Last or FetchAll); a
// unidirectional data set keeps only the current block. Records are packed
// (see TRecordStore), so a data set holds about what its values need.
//
// Threads: a data set is used by one thread at a time; it may be opened and
// fetched on a worker and then handed to the main thread.
class TDataSet
{
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    // ---- Structure ----
    // Field definitions of a data set without a provider; a provider's cursor
    // replaces them on open. Changeable only while inactive.
    std::vector<TFieldDef> &FieldDefs();
    const std::vector<TFieldDef> &FieldDefs() const { return m_fieldDefs; }
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    // An index outside the fields raises.
    TField *Fields(int index) const;
    // The field of that name (ignoring case), or nullptr / an error.
    TField *FindField(const QString &name) const;
    TField *FieldByName(const QString &name) const;

    // ---- Opening ----
    void SetProviderCursor(std::unique_ptr<IProviderCursor> cursor);
    void SetRowWriter(std::shared_ptr<IRowWriter> writer) { m_writer = std::move(writer); }
    void Open();
    void Close();
    bool Active() const { return m_nState != dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return m_nState; }

    // ---- Options ----
    bool ReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
    bool CanModify() const { return Active() && !m_bReadOnly && !m_bUniDirectional; }
    bool UniDirectional() const { return m_bUniDirectional; }
    void SetUniDirectional(bool value);
    int FetchRows() const { return m_nFetchRows; }
    void SetFetchRows(int rows) { m_nFetchRows = std::max(1, rows); }
    bool CachedUpdates() const { return m_bCachedUpdates; }
    // Switching off discards nothing: it raises while changes are pending.
    void SetCachedUpdates(bool value);

    // ---- Navigation ----
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves up to `distance` records and returns how many it moved.
    int MoveBy(int distance);
    bool Bof() const { return m_bBof; }
    bool Eof() const { return m_bEof; }
    bool IsEmpty() const;
    // 1-based position among the visible records (0 when there is none);
    // counts the records a unidirectional data set has left behind.
    int RecNo() const;
    void SetRecNo(int recNo);
    // The record number of the record the fields read: the row a data link
    // peeks at, else the current one; -1 for a record being inserted, 0 when
    // there is none. RecNo itself always answers for the current record.
    int ReadRecNo() const;
    // Records fetched so far (all of them after Last or FetchAll).
    int RecordCount() const;
    void FetchAll();
    bool FetchedAll() const { return m_bFetchedAll; }

    // ---- Reading ahead on another thread ----
    // Reads rows of the cursor on any thread while the owner goes on using
    // the data set: blocks until nMilliseconds have passed, nMaxRows rows were
    // read (0: no limit) or the rows run out, into a side store that
    // JoinFetchedAhead moves in on the owner's thread. The owner's own
    // fetching waits for a read in progress and takes the side rows first, so
    // rows never change their order. fnDone runs at the end while the cursor
    // is still held (a caller gives its busy reservation back there, so the
    // owner's next fetch never finds it taken). Returns the rows read; bEnd
    // tells that none remain. Nothing is read ahead of a unidirectional data
    // set. The owner must not close or free the data set before it returns.
    // nMilliseconds 0: no time limit. fnBlock runs after each block (on the
    // reading thread, without locks) with the rows read so far; false ends
    // the read. The owner may join while the read goes on. fnStarted runs
    // once the cursor is held, before anything is read: from then on the
    // owner's own fetching waits for this read instead of racing it.
    int FetchAhead(int nMilliseconds, int nMaxRows, bool &bEnd, const std::function<void()> &fnDone = {},
        const std::function<bool(int nRead)> &fnBlock = {}, const std::function<void()> &fnStarted = {});
    // Owner's thread: the rows read ahead so far join the records (a failure
    // of the read comes with the next fetch); returns how many joined.
    int JoinFetchedAhead();
    // A unidirectional data set whose cursor allows it reads its next blocks
    // on a thread of its own while on, so that using rows and reading them
    // overlap. Rows, their order, failures (raised where they happened, on
    // the owner's thread), BeforeFetch and RecNo stay as without it. Turning
    // it off reads no further block (the one being read still comes first);
    // closing abandons the reading.
    bool ReadAhead() const { return m_bReadAhead; }
    void SetReadAhead(bool value);

    // ---- Bookmarks ----
    // The bookmark of the record the fields read (a peeked row too); empty
    // for a record being inserted.
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark &bookmark);
    bool BookmarkValid(const TBookmark &bookmark) const;
    // Orders two bookmarks by record position: -1, 0 or 1.
    int CompareBookmarks(const TBookmark &a, const TBookmark &b) const;

    // ---- Filter ----
    using TFilterRecordEvent = std::function<bool(const TDataSet &)>;
    // The filter decides which records navigation shows. A record posted
    // while filtered stays in view until Refilter, even when the filter would
    // now hide it, so what the user just typed never vanishes under them.
    void SetOnFilterRecord(TFilterRecordEvent filter);
    bool Filtered() const { return m_bFiltered; }
    void SetFiltered(bool filtered);
    // Evaluates the filter again for every record.
    void Refilter();
    // Search with the filter whether or not Filtered is set; true when found.
    bool FindFirst();
    bool FindLast();
    bool FindNext();
    bool FindPrior();

    // ---- Data links ----
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_nDisableCount > 0; }

    // ---- Editing ----
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Posts a modified record and cancels an untouched one.
    void CheckBrowseMode();
    bool Modified() const { return m_bModified; }
    // Reads the rows again from the provider (as many as were fetched, all
    // of them when all were) and returns to the same record number; fields
    // and their settings stay. A pending edit is posted first; raises with
    // cached changes pending or when the statement now brings other columns
    // (the rows held before then stay).
    void Refresh();
    // Appends and posts one record; values in field order, missing ones NULL.
    void AppendRecord(const QVariantList &values);

    // ---- Cached updates ----
    // Writes the pending changes in order. When a write fails, the changes
    // written before it count as applied (CommitUpdates forgets them, a
    // second ApplyUpdates skips them) and the failure passes on.
    void ApplyUpdates();
    // The caller rolled back what ApplyUpdates wrote since the last
    // CommitUpdates: every change counts as still to write.
    void RestoreUnapplied();
    // Forgets the changes ApplyUpdates has written; unapplied ones stay.
    void CommitUpdates();
    // Restores every record as it was before its first cached change.
    void CancelUpdates();
    bool UpdatesPending() const;
    TUpdateStatus UpdateStatus() const;

    // ---- Events ----
    using TDataSetNotifyEvent = std::function<void(TDataSet &)>;
    using TFetchEvent = std::function<void(TDataSet &, bool &bCancel)>;
    void SetAfterOpen(TDataSetNotifyEvent e) { m_OnAfterOpen = std::move(e); }
    void SetBeforeClose(TDataSetNotifyEvent e) { m_OnBeforeClose = std::move(e); }
    void SetAfterClose(TDataSetNotifyEvent e) { m_OnAfterClose = std::move(e); }
    // Before an insert or edit begins; raising there leaves the data set as
    // it was (a silent abort refuses quietly).
    void SetBeforeInsert(TDataSetNotifyEvent e) { m_OnBeforeInsert = std::move(e); }
    void SetBeforeEdit(TDataSetNotifyEvent e) { m_OnBeforeEdit = std::move(e); }
    // The new empty record stands in the data set (nothing written yet).
    void SetAfterInsert(TDataSetNotifyEvent e) { m_OnAfterInsert = std::move(e); }
    void SetAfterCancel(TDataSetNotifyEvent e) { m_OnAfterCancel = std::move(e); }
    void SetAfterScroll(TDataSetNotifyEvent e) { m_OnAfterScroll = std::move(e); }
    void SetBeforeScroll(TDataSetNotifyEvent e) { m_OnBeforeScroll = std::move(e); }
    void SetOnNewRecord(TDataSetNotifyEvent e) { m_OnNewRecord = std::move(e); }
    void SetBeforePost(TDataSetNotifyEvent e) { m_OnBeforePost = std::move(e); }
    void SetAfterPost(TDataSetNotifyEvent e) { m_OnAfterPost = std::move(e); }
    void SetBeforeDelete(TDataSetNotifyEvent e) { m_OnBeforeDelete = std::move(e); }
    void SetAfterDelete(TDataSetNotifyEvent e) { m_OnAfterDelete = std::move(e); }
    // The row writer failed to write a post or a delete; the failure passes
    // on to the caller after the event.
    void SetOnPostError(TDataSetNotifyEvent e) { m_OnPostError = std::move(e); }
    void SetOnDeleteError(TDataSetNotifyEvent e) { m_OnDeleteError = std::move(e); }
    // Before each block is fetched (the first included); setting bCancel ends
    // the fetching as if the rows had run out.
    void SetBeforeFetch(TFetchEvent e) { m_OnBeforeFetch = std::move(e); }

    // ---- Memory ----
    // Records held in memory now (a unidirectional data set: one block).
    qsizetype StoredRecordCount() const { return m_store ? m_store->Count() : 0; }
    qsizetype MemoryBytes() const { return m_store ? m_store->MemoryBytes() : 0; }
    // Drops every record and pending change, without row writer (a writer
    // that only appends frees the rows it has written).
    void ClearRecords();

    // ---- For fields and data links ----
    TRecordRef CurrentRecordRef() const;
    // The stored values before the first change of the record the fields
    // read (a peeked row too); none for a record being inserted.
    TRecordRef OldRecordRef() const;
    TRecordBuffer &WritableRecord(const TField &field);
    void FieldValueChanged(const TField &field);
    void FieldLayoutChanged();
    // Visible records, the one being inserted included.
    qsizetype ViewCount() const;
    // Current position among them, -1 when there is none.
    qsizetype ViewIndex() const { return m_nCur; }
    // Makes fields read the record at that view position (-1: the current
    // one again) without moving; data links use it to read their rows.
    void SetPeekRecord(qsizetype viewIndex) { m_nPeek = viewIndex; }
    // Fetches until `count` records are visible or the rows run out.
    void EnsureViewCount(qsizetype count);
    void AddDataSource(TDataSource *source);
    void RemoveDataSource(TDataSource *source);

protected:
    // Describes the fields and fetches the first block; subclasses that count
    // fetches reset their counters here and call the base.
    virtual void OpenCursor();
    virtual void CloseCursor();
    // Fires BeforeFetch; subclasses may set bCancel after calling the base.
    virtual void DoBeforeFetch(bool &bCancel);
    // For data sets that fill themselves: appends a copy of a record with the
    // same fields, without events or row writer.
    void AppendCopy(const TRecordRef &record);

private:
    struct TUpdateEntry
    {
        TUpdateKind nKind;
        quint32 nId;
        // The record before its first change (modify, delete).
        const char *pOld = nullptr;
        // Where a deleted record stood, for CancelUpdates: before the record
        // that followed it (0: at the end), else at its old position.
        qsizetype nDeletedAt = -1;
        quint32 nFollowerId = 0;
        bool bApplied = false;
    };

    // Frees fields, records and pending changes of a closed data set.
    void DropContents();
    void CheckActive() const;
    void CheckBidirectional(const char *operation) const;
    void CheckCanModify() const;
    [[noreturn]] void RaiseEmpty() const;

    qsizetype StoreCount() const;
    // Store position of the record the fields read; -1 for none or an insert.
    qsizetype ReadStorePos() const;
    qsizetype StorePos(qsizetype viewIndex) const;
    qsizetype ViewOfStore(qsizetype storePos) const;
    TRecordRef RecordAt(qsizetype viewIndex) const;
    bool Matches(qsizetype storePos);
    static constexpr qsizetype kFromEnd = -2;
    bool FindFrom(qsizetype storePos, int step, const char *operation);
    void RebuildFilterView();
    // Fetches blocks until the visible records grow (true) or the rows run out.
    bool FetchBlock();
    // With the cursor held: the side rows join; true when visible ones did.
    bool JoinAheadLocked();
    // Starts the read ahead of a unidirectional data set when it is on and
    // rows remain.
    void StartReadAhead();
    // Abandons a read ahead; the cursor is the owner's alone again.
    void EndReadAhead();
    // Hands the next block into the store: the read ahead's when there is
    // one, else the cursor's own. False when the cursor has no row after it.
    bool ReadBlock();
    void MoveTo(qsizetype viewIndex);
    int DoMoveBy(int distance);
    void BeginInsert(bool append);
    // Post after the data links have handed in their pending values.
    void PostRecord();
    void ApplyInsertToStore(qsizetype viewIndex);
    TUpdateEntry *EntryFor(quint32 id);
    void LogChange(TUpdateKind kind, quint32 id, const char *old, qsizetype deletedAt, quint32 followerId);
    void WriteChange(TUpdateKind kind, TRecordRef old, TRecordBuffer &record);
    void DataEvent(TDataEvent event, qintptr info = 0);
    void Fire(const TDataSetNotifyEvent &e);
    // Runs a row writer's write; its failure fires onError and passes on.
    void WriteReported(const TDataSetNotifyEvent &onError, const std::function<void()> &write);

    std::vector<TFieldDef> m_fieldDefs;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::unique_ptr<TRecordLayout> m_layout;
    std::unique_ptr<TRecordStore> m_store;
    std::unique_ptr<IProviderCursor> m_cursor;
    std::shared_ptr<IRowWriter> m_writer;

    TDataSetState m_nState = dsInactive;
    bool m_bReadOnly = false;
    bool m_bUniDirectional = false;
    bool m_bCachedUpdates = false;
    int m_nFetchRows = 100;
    bool m_bFetchedAll = true;
    // Visible records a unidirectional data set has fetched and let go.
    qsizetype m_nDiscarded = 0;
    std::exception_ptr m_pendingFetchError;

    qsizetype m_nCur = -1;
    qsizetype m_nPeek = -1;
    // The stored record a filter test is reading, or -1.
    qsizetype m_nFilterPos = -1;
    bool m_bBof = true;
    bool m_bEof = true;

    TFilterRecordEvent m_OnFilterRecord;
    bool m_bFiltered = false;
    std::vector<quint32> m_filterView;

    TRecordBuffer m_edit;
    qsizetype m_nEditStorePos = -1;
    qsizetype m_nInsertAt = -1;
    bool m_bModified = false;

    std::vector<TUpdateEntry> m_updates;
    std::unordered_map<quint32, size_t> m_updateIndex;

    int m_nDisableCount = 0;
    bool m_bEventWhileDisabled = false;
    bool m_bStateChangedWhileDisabled = false;
    std::vector<TDataSource *> m_sources;

    TDataSetNotifyEvent m_OnAfterOpen;
    TDataSetNotifyEvent m_OnBeforeClose;
    TDataSetNotifyEvent m_OnAfterClose;
    TDataSetNotifyEvent m_OnBeforeInsert;
    TDataSetNotifyEvent m_OnBeforeEdit;
    TDataSetNotifyEvent m_OnAfterInsert;
    TDataSetNotifyEvent m_OnAfterCancel;
    TDataSetNotifyEvent m_OnAfterScroll;
    TDataSetNotifyEvent m_OnNewRecord;
    TDataSetNotifyEvent m_OnBeforePost;
    TDataSetNotifyEvent m_OnAfterPost;
    TDataSetNotifyEvent m_OnBeforeScroll;
    TDataSetNotifyEvent m_OnBeforeDelete;
    TDataSetNotifyEvent m_OnAfterDelete;
    TDataSetNotifyEvent m_OnPostError;
    TDataSetNotifyEvent m_OnDeleteError;
    TFetchEvent m_OnBeforeFetch;

    // Held by whoever reads the cursor (FetchBlock, FetchAhead, closing).
    std::mutex m_cursorMutex;
    // Rows read ahead, not yet joined, and how that read ended; under
    // m_aheadMutex, which the reader holds only while it stores a block.
    std::mutex m_aheadMutex;
    std::condition_variable m_aheadArrived;
    std::unique_ptr<TRecordStore> m_ahead;
    bool m_bAheadEnd = false;
    std::exception_ptr m_aheadError;

    bool m_bReadAhead = false;
    // Last, so that it stops before the cursor and the layout it reads go.
    std::unique_ptr<TCursorReadAhead> m_readAhead;
};
