#pragma once

#include "core/FieldDef.h"
#include "core/RecordLayout.h"

#include <vector>

class TRecordStore;

// Receives the rows of one fetch block. A provider fills the buffer that
// BeginRow hands out (every field starts NULL) with the setter of each field's
// kind (ValueKindOf) and ends the row with EndRow: text as UTF-8, decimals as
// the plain text TBcd::ToLatin1 gives ("-12.50"), date-times as day numbers.
class TRowSink
{
public:
    explicit TRowSink(TRecordStore &store, const TRecordLayout &layout);

    TRecordBuffer &BeginRow();
    void EndRow();
    int RowCount() const { return m_nRows; }

private:
    TRecordStore &m_store;
    TRecordBuffer m_buffer;
    int m_nRows = 0;
};

// A provider's open statement, read forward in blocks. The data set calls
// Open once per opening (a reopen runs the statement again), then FetchBlock
// until it returns false, and Close when it closes or has read everything.
class IProviderCursor
{
public:
    virtual ~IProviderCursor() = default;
    // Runs the statement and describes its columns in order.
    virtual std::vector<TFieldDef> Open() = 0;
    // Hands up to nMaxRows rows to the sink; false when no row remains after
    // those (the last block may be empty).
    virtual bool FetchBlock(TRowSink &sink, int nMaxRows) = 0;
    virtual void Close() { }
};
