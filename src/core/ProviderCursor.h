#pragma once

#include "core/FieldDef.h"
#include "core/RecordLayout.h"

#include <QByteArrayView>

#include <cstring>

#include <functional>
#include <vector>

class TRecordStore;

// Receives the rows of one fetch block, in one of two ways. A provider fills
// the buffer that BeginRow hands out (every field starts NULL) with the
// setter of each field's kind (ValueKindOf) and ends the row with EndRow. Or
// it writes the row straight into the store: StartRow, the setters of this
// class (variable-length values in the order of their fields; fields not set
// stay NULL), FinishRow. Text as UTF-8, decimals as the plain text
// TBcd::ToLatin1 gives ("-12.50"), date-times as day numbers.
class TRowSink
{
public:
    explicit TRowSink(TRecordStore &store, const TRecordLayout &layout);

    TRecordBuffer &BeginRow();
    void EndRow();

    void StartRow();
    void SetBool(int field, bool value)
    {
        const char byte = value ? 1 : 0;
        Put(field, &byte, 1);
    }
    void SetInt32(int field, qint32 value) { Put(field, &value, sizeof value); }
    void SetInt64(int field, qint64 value) { Put(field, &value, sizeof value); }
    void SetDouble(int field, double value) { Put(field, &value, sizeof value); }
    void SetDateTimeOffset(int field, double value, qint16 offsetMinutes)
    {
        std::memcpy(Fixed() + m_layout.Offset(field) + 8, &offsetMinutes, sizeof offsetMinutes);
        Put(field, &value, sizeof value);
    }
    void SetVar(int field, QByteArrayView bytes)
    {
        if (!bytes.isEmpty())
            std::memcpy(VarSpace(field, bytes.size()), bytes.data(), static_cast<size_t>(bytes.size()));
        CommitVar(field, bytes.size());
    }
    // Room for up to nMax bytes of a variable-length value, which the caller
    // writes there; CommitVar then takes the first nUsed of them as the value.
    char *VarSpace(int field, qsizetype nMax)
    {
        CloseVarsBefore(field);
        if (m_nUsed + nMax > m_nRoom)
            Grow(nMax);
        return m_pRow + m_nUsed;
    }
    void CommitVar(int field, qsizetype nUsed)
    {
        CloseVarsBefore(field);
        m_nUsed += nUsed;
        const quint32 end = static_cast<quint32>(m_nUsed);
        std::memcpy(Fixed() + m_layout.Offset(field), &end, sizeof end);
        Mark(field);
        ++m_nNextVar;
    }
    void FinishRow();

    int RowCount() const { return m_nRows; }

private:
    char *Fixed() { return m_pRow + TRecordLayout::kIdSize; }
    void Mark(int field) { Fixed()[field / 8] = static_cast<char>(Fixed()[field / 8] | (1 << (field % 8))); }
    void Put(int field, const void *value, size_t size)
    {
        std::memcpy(Fixed() + m_layout.Offset(field), value, size);
        Mark(field);
    }
    // Variable-length fields before this one that got no value are empty:
    // their bytes end where the bytes before them end.
    void CloseVarsBefore(int field)
    {
        const int var = m_layout.VarIndex(field);
        while (m_nNextVar < var)
            CloseVar(m_nNextVar++);
    }
    void CloseVar(int var);
    void Grow(qsizetype nMore);

    TRecordStore &m_store;
    const TRecordLayout &m_layout;
    TRecordBuffer m_buffer;
    // The slot offset of each variable-length field, in field order.
    std::vector<int> m_varSlots;
    char *m_pRow = nullptr;
    qsizetype m_nUsed = 0;
    qsizetype m_nRoom = 0;
    int m_nNextVar = 0;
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

    // Reading ahead: how another thread runs its FetchBlock calls so that they
    // count as the owner's (asked on the owner's thread when a read ahead
    // starts). Empty, the default: the cursor is read on its owner's thread only.
    using TReaderScope = std::function<void(const std::function<void()> &fnRead)>;
    virtual TReaderScope ReaderScope() { return {}; }
    // Called on another thread while FetchBlock runs on the reading one: asks
    // it to end soon (it may fail); none of its rows are wanted any more.
    virtual void Interrupt() noexcept { }
};
