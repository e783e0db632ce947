#include "core/ProviderCursor.h"

#include "core/RecordStore.h"

TRowSink::TRowSink(TRecordStore &store, const TRecordLayout &layout)
    : m_store(store)
    , m_buffer(&layout)
{
}

TRecordBuffer &TRowSink::BeginRow()
{
    m_buffer.Clear();
    return m_buffer;
}

void TRowSink::EndRow()
{
    m_store.Append(m_buffer);
    ++m_nRows;
}
