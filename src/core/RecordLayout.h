#pragma once

#include "core/FieldDef.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

// How a field's value is held in a record. Text is UTF-8, decimals are their
// plain ASCII text ("-12.50"), date-times are day numbers.
enum class TValueKind : std::uint8_t
{
    Bool,
    Int32,
    Int64,
    Double,
    DateTime,
    // A day number and a 16-bit offset from UTC in minutes.
    DateTimeOffset,
    Text,
    Decimal,
    Bytes,
};

TValueKind ValueKindOf(TFieldType type);
inline bool IsVariableKind(TValueKind kind)
{
    return kind == TValueKind::Text || kind == TValueKind::Decimal || kind == TValueKind::Bytes;
}

class TRecordBuffer;

// Where each field of a record lives. A record is a null bitmap followed by a
// fixed-width slot per field, then the bytes of the variable-length values.
// Packed records (in a TRecordStore) start with a 32-bit record id and keep, in
// each variable field's slot, the offset where its bytes end.
class TRecordLayout
{
public:
    explicit TRecordLayout(const std::vector<TFieldDef> &defs);

    int FieldCount() const { return static_cast<int>(m_slots.size()); }
    TValueKind Kind(int field) const { return m_slots[static_cast<size_t>(field)].kind; }
    int Offset(int field) const { return m_slots[static_cast<size_t>(field)].offset; }
    int VarIndex(int field) const { return m_slots[static_cast<size_t>(field)].varIndex; }
    // The slot offset of the previous variable-length field, or -1 when this
    // is the first one: a packed value starts where that one ends.
    int PreviousVarOffset(int field) const { return m_slots[static_cast<size_t>(field)].prevVarOffset; }
    int VarCount() const { return m_nVarCount; }
    // Bitmap plus fixed slots.
    int FixedSize() const { return m_nFixedSize; }
    static constexpr int kIdSize = 4;
    // Bytes of a packed record, id included: where its last variable-length
    // value ends.
    qsizetype PackedSize(const char *packed) const;

private:
    struct TSlot
    {
        TValueKind kind;
        int offset;
        int varIndex;
        int prevVarOffset;
    };
    std::vector<TSlot> m_slots;
    int m_nFixedSize = 0;
    int m_nVarCount = 0;
    // Slot offset of the last variable-length field, -1 when there is none.
    int m_nLastVarOffset = -1;
};

// A read-only view of one record: packed in a store, or an editable buffer.
class TRecordRef
{
public:
    TRecordRef() = default;
    TRecordRef(const TRecordLayout *layout, const char *packed)
        : m_pLayout(layout)
        , m_pPacked(packed)
    {
    }
    explicit TRecordRef(const TRecordBuffer *buffer);

    bool IsValid() const { return m_pLayout && (m_pPacked || m_pBuffer); }
    const TRecordLayout *Layout() const { return m_pLayout; }
    bool IsNull(int field) const;
    bool Bool(int field) const;
    qint32 Int32(int field) const;
    qint64 Int64(int field) const;
    // Double, DateTime and DateTimeOffset kinds.
    double Double(int field) const;
    qint16 OffsetMinutes(int field) const;
    // The bytes of a variable-length value; empty for NULL.
    QByteArrayView Var(int field) const;
    // An editable copy.
    void CopyTo(TRecordBuffer &buffer) const;

private:
    const char *Fixed() const;

    const TRecordLayout *m_pLayout = nullptr;
    const char *m_pPacked = nullptr;
    const TRecordBuffer *m_pBuffer = nullptr;
};

// One record with its values spread out for editing and filling. A new or
// cleared buffer holds NULL in every field. Setters take the field's own kind
// (a provider or a TField converts first).
class TRecordBuffer
{
public:
    TRecordBuffer() = default;
    explicit TRecordBuffer(const TRecordLayout *layout) { Reset(layout); }

    void Reset(const TRecordLayout *layout);
    void Clear();
    const TRecordLayout *Layout() const { return m_pLayout; }

    bool IsNull(int field) const;
    void SetNull(int field);
    void SetBool(int field, bool value);
    void SetInt32(int field, qint32 value);
    void SetInt64(int field, qint64 value);
    void SetDouble(int field, double value);
    void SetDateTimeOffset(int field, double value, qint16 offsetMinutes);
    void SetVar(int field, QByteArrayView bytes);

    // Bytes a packed copy needs.
    qsizetype PackedSize() const;
    void PackInto(char *target, quint32 id) const;

private:
    friend class TRecordRef;
    void MarkSet(int field);
    void Write(int field, const void *value, size_t size);

    const TRecordLayout *m_pLayout = nullptr;
    QByteArray m_fixed;
    std::vector<QByteArray> m_var;
};
