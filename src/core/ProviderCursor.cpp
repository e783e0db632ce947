/*
 * Moves fetched rows into a record store, from a reused buffer or straight into a store page. The
 * direct way runs StartRow, setters, FinishRow for each row. Between them the sink tracks the
 * bytes used, id included, and the next variable-length field to close.
 */
#include "core/ProviderCursor.h"

#include "core/RecordStore.h"

TRowSink::TRowSink(TRecordStore &store, const TRecordLayout &layout)
    : m_store(store)
    , m_layout(layout)
    , m_buffer(&layout)
{
    for (int f = 0; f < layout.FieldCount(); ++f) {
        if (layout.VarIndex(f) >= 0)
            m_varSlots.push_back(layout.Offset(f));
    }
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

void TRowSink::StartRow()
{
    // Room for the fixed part and, usually, the values after it.
    const qsizetype nFixed = TRecordLayout::kIdSize + m_layout.FixedSize();
    m_pRow = m_store.OpenRecord(nFixed + (m_varSlots.empty() ? 0 : 256), m_nRoom);
    // Store pages come unfilled; clearing the bitmap makes unset fields read as NULL.
    std::memset(Fixed(), 0, static_cast<size_t>(m_layout.FixedSize()));
    m_nUsed = nFixed;
    m_nNextVar = 0;
}

void TRowSink::CloseVar(int var)
{
    const quint32 end = static_cast<quint32>(m_nUsed);
    std::memcpy(Fixed() + m_varSlots[static_cast<size_t>(var)], &end, sizeof end);
}

void TRowSink::Grow(qsizetype nMore)
{
    // The record may move here, so pointers from earlier VarSpace calls no longer hold.
    m_pRow = m_store.GrowRecord(m_nUsed, m_nUsed + nMore, m_nRoom);
}

void TRowSink::FinishRow()
{
    // The last end offset doubles as the record's size, so trailing unset fields need theirs too.
    while (m_nNextVar < static_cast<int>(m_varSlots.size()))
        CloseVar(m_nNextVar++);
    m_store.CloseRecord(m_nUsed);
    m_pRow = nullptr;
    ++m_nRows;
}
