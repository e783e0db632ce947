/*
 * Runs a reader thread that fills row stores from the cursor and queues them for the owner; one
 * mutex guards the queue, the spare stores and the state flags. The reader waits on m_Room while
 * the queue is full, the owner on m_Arrived while it is empty. Emptied stores go back through the
 * spare list to be filled again. Abandon stops and joins the reader, so the cursor is free once it
 * returns.
 */
#include "core/CursorReadAhead.h"

TCursorReadAhead::TCursorReadAhead(
    IProviderCursor &Cursor, const TRecordLayout &Layout, int nBlockRows, IProviderCursor::TReaderScope Scope)
    : m_Cursor(Cursor)
    , m_Layout(Layout)
    , m_nBlockRows(nBlockRows)
{
    m_Thread = std::thread([this, Scope = std::move(Scope)] { Run(Scope); });
}

TCursorReadAhead::~TCursorReadAhead()
{
    Abandon();
}

void TCursorReadAhead::Run(const IProviderCursor::TReaderScope &Scope)
{
    try {
        if (Scope)
            Scope([this] { ReadBlocks(); });
        else
            ReadBlocks();
    } catch (...) {
        // The scope itself failed (the connection is gone): the owner hears
        // of it where the next block would have been.
        TBlock block;
        block.pRows = std::make_unique<TRecordStore>(&m_Layout);
        block.Error = std::current_exception();
        const std::lock_guard lock(m_Mutex);
        m_Ready.push_back(std::move(block));
    }
    {
        const std::lock_guard lock(m_Mutex);
        m_bEnded = true;
        // Also needed when an exception leaves ReadBlocks with the flag set, for instance while
        // allocating a store; Abandon would otherwise interrupt a read that is over.
        m_bReading = false;
    }
    m_Arrived.notify_all();
}

void TCursorReadAhead::ReadBlocks()
{
    for (;;) {
        std::unique_ptr<TRecordStore> pRows;
        {
            std::unique_lock lock(m_Mutex);
            // Only the reader thread adds to the queue, so room found here still exists when the
            // block is pushed.
            m_Room.wait(lock, [this] { return m_bStop || m_Ready.size() < kDepth; });
            if (m_bStop)
                return;
            if (!m_Spare.empty()) {
                pRows = std::move(m_Spare.back());
                m_Spare.pop_back();
            }
            // Set in the same locked section that tested m_bStop, so Abandon either prevents this
            // read or sees it and interrupts it.
            m_bReading = true;
        }
        if (!pRows)
            pRows = std::make_unique<TRecordStore>(&m_Layout);
        TBlock block;
        {
            TRowSink sink(*pRows, m_Layout);
            try {
                block.bMore = m_Cursor.FetchBlock(sink, m_nBlockRows);
            } catch (...) {
                block.Error = std::current_exception();
            }
        }
        block.pRows = std::move(pRows);
        // A throwing FetchBlock leaves bMore at its initial true, so the error is tested
        // separately.
        const bool bLast = !block.bMore || block.Error;
        {
            const std::lock_guard lock(m_Mutex);
            m_bReading = false;
            m_Ready.push_back(std::move(block));
        }
        m_Arrived.notify_all();
        if (bLast)
            return;
    }
}

bool TCursorReadAhead::Take(TBlock &Block)
{
    std::unique_lock lock(m_Mutex);
    m_Arrived.wait(lock, [this] { return !m_Ready.empty() || m_bEnded; });
    if (m_Ready.empty())
        return false;
    Block = std::move(m_Ready.front());
    m_Ready.pop_front();
    lock.unlock();
    m_Room.notify_all();
    return true;
}

void TCursorReadAhead::Recycle(std::unique_ptr<TRecordStore> pRows)
{
    // A store that still holds rows is dropped, as ReadBlocks fills a spare without clearing it.
    if (!pRows || pRows->Count() > 0)
        return;
    const std::lock_guard lock(m_Mutex);
    if (m_Spare.size() < kDepth + 1)
        m_Spare.push_back(std::move(pRows));
}

void TCursorReadAhead::Stop()
{
    {
        const std::lock_guard lock(m_Mutex);
        m_bStop = true;
    }
    m_Room.notify_all();
}

void TCursorReadAhead::Abandon()
{
    {
        const std::lock_guard lock(m_Mutex);
        m_bStop = true;
        // Under the lock, so the read cannot end and the cursor go back to
        // its owner in between.
        if (m_bReading)
            m_Cursor.Interrupt();
    }
    Join();
    const std::lock_guard lock(m_Mutex);
    // m_bEnded is set by now, so a later Take returns false without waiting.
    m_Ready.clear();
}

void TCursorReadAhead::Join()
{
    m_Room.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
}
