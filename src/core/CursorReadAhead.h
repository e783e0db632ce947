#pragma once

#include "core/ProviderCursor.h"
#include "core/RecordStore.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Reads the next blocks of a provider cursor on a thread of its own while the
// owner works through the rows it already has, so that reading rows and using
// them overlap. A few blocks at most wait to be taken, in the cursor's order.
// A failure of the cursor travels with the block it cut short and is raised
// by the owner, on its own thread, after that block's rows. The cursor must
// not be used otherwise until the reading has stopped; destruction abandons.
class TCursorReadAhead
{
public:
    struct TBlock
    {
        std::unique_ptr<TRecordStore> pRows;
        // False: the cursor has no row after these.
        bool bMore = true;
        std::exception_ptr Error;
    };

    // Starts reading at once, each block of nBlockRows rows inside Scope.
    TCursorReadAhead(
        IProviderCursor &Cursor, const TRecordLayout &Layout, int nBlockRows, IProviderCursor::TReaderScope Scope);
    ~TCursorReadAhead();
    TCursorReadAhead(const TCursorReadAhead &) = delete;
    TCursorReadAhead &operator=(const TCursorReadAhead &) = delete;

    // The next block, waiting for it; false when the reading has ended (the
    // last block, a failure or a stop) and every block read was taken.
    bool Take(TBlock &Block);
    // Gives a taken block's store back, emptied, for a later block.
    void Recycle(std::unique_ptr<TRecordStore> pRows);
    // Reads no further block. Returns at once: the block being read still
    // joins the blocks to be taken, and Take waits for it.
    void Stop();
    // Stops and drops every block: the cursor is asked to cut the block being
    // read short, as none of its rows are wanted any more.
    void Abandon();

private:
    void Run(const IProviderCursor::TReaderScope &Scope);
    void ReadBlocks();
    void Join();

    // Blocks ready at most. A few, so that a writer slower for a moment does
    // not stop the reading and with it the server's sending at once.
    static constexpr size_t kDepth = 4;

    IProviderCursor &m_Cursor;
    const TRecordLayout &m_Layout;
    const int m_nBlockRows;

    std::mutex m_Mutex;
    std::condition_variable m_Arrived;
    std::condition_variable m_Room;
    std::deque<TBlock> m_Ready;
    std::vector<std::unique_ptr<TRecordStore>> m_Spare;
    bool m_bStop = false;
    bool m_bEnded = false;
    bool m_bReading = false;
    std::thread m_Thread;
};
