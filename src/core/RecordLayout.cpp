/*
 * Translates between field values and the bytes of a record, as an editable buffer or in packed
 * form. The layout is computed once from the field definitions; buffers and views hold it by
 * pointer and take every offset from it, so it must outlive them. Setters fill a buffer, PackInto
 * flattens it, and a TRecordRef reads either form, with CopyTo leading back to a buffer. Neither
 * setters nor readers check the field's index or kind, so the caller must pick the one that fits.
 */
#include "core/RecordLayout.h"

#include <cstring>

namespace {
int FixedWidth(TValueKind kind)
{
    switch (kind) {
    case TValueKind::Bool:
        return 1;
    case TValueKind::Int32:
        return 4;
    case TValueKind::Int64:
    case TValueKind::Double:
    case TValueKind::DateTime:
        return 8;
    case TValueKind::DateTimeOffset:
        return 10;
    case TValueKind::Text:
    case TValueKind::Decimal:
    case TValueKind::Bytes:
        return 4; // end offset of the value's bytes in a packed record
    }
    return 0;
}

// Slots follow each other without padding, so a value may sit at an unaligned address; copying it
// out avoids a misaligned read.
template<typename T> T Load(const char *at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// The bitmap marks fields that hold a value: an all-zero record is all NULL.
bool BitSet(const char *fixed, int field)
{
    return (static_cast<unsigned char>(fixed[field / 8]) >> (field % 8)) & 1;
}
} // namespace

TValueKind ValueKindOf(TFieldType type)
{
    switch (type) {
    case ftBoolean:
        return TValueKind::Bool;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftShortint:
    case ftByte:
        return TValueKind::Int32;
    case ftLargeint:
    case ftLongWord:
    case ftLargeUint:
        return TValueKind::Int64;
    case ftFloat:
    case ftExtended:
    case ftSingle:
        return TValueKind::Double;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp:
        return TValueKind::DateTime;
    case ftTimeStampOffset:
        return TValueKind::DateTimeOffset;
    // Money is exact: it keeps its decimal digits as BCD does.
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return TValueKind::Decimal;
    case ftUnknown:
    case ftVariant:
    case ftOraInterval:
        return TValueKind::Text;
    default:
        // A type not listed above ends up as raw bytes unless it counts as a string type.
        return IsStringFieldType(type) ? TValueKind::Text : TValueKind::Bytes;
    }
}

TRecordLayout::TRecordLayout(const std::vector<TFieldDef> &defs)
{
    const int count = static_cast<int>(defs.size());
    // One bit per field, rounded up to whole bytes: 8 fields take 1 byte, 9 take 2.
    int offset = (count + 7) / 8;
    int previousVar = -1;
    m_slots.reserve(defs.size());
    for (const TFieldDef &def : defs) {
        const TValueKind kind = ValueKindOf(def.nDataType);
        const bool variable = IsVariableKind(kind);
        // For Int32, Text, Text the bitmap takes 1 byte and the slots start at 1, 5 and 9, giving
        // a fixed size of 13. The second Text has varIndex 1 and prevVarOffset 5, the slot of the
        // first.
        m_slots.push_back({ kind, offset, variable ? m_nVarCount++ : -1, variable ? previousVar : -1 });
        if (variable)
            previousVar = offset;
        offset += FixedWidth(kind);
    }
    m_nFixedSize = offset;
    m_nLastVarOffset = previousVar;
}

qsizetype TRecordLayout::PackedSize(const char *packed) const
{
    if (m_nLastVarOffset < 0)
        return kIdSize + m_nFixedSize;
    // End offsets count from the start of the record, id included, so the last one is the whole
    // size.
    return Load<quint32>(packed + kIdSize + m_nLastVarOffset);
}

TRecordRef::TRecordRef(const TRecordBuffer *buffer)
    : m_pLayout(buffer ? buffer->m_pLayout : nullptr)
    , m_pBuffer(buffer)
{
}

const char *TRecordRef::Fixed() const
{
    // A buffer has no id in front, so only the packed form skips those bytes.
    return m_pPacked ? m_pPacked + TRecordLayout::kIdSize : m_pBuffer->m_fixed.constData();
}

bool TRecordRef::IsNull(int field) const
{
    return !BitSet(Fixed(), field);
}

bool TRecordRef::Bool(int field) const
{
    return Fixed()[m_pLayout->Offset(field)] != 0;
}

qint32 TRecordRef::Int32(int field) const
{
    return Load<qint32>(Fixed() + m_pLayout->Offset(field));
}

qint64 TRecordRef::Int64(int field) const
{
    return Load<qint64>(Fixed() + m_pLayout->Offset(field));
}

double TRecordRef::Double(int field) const
{
    return Load<double>(Fixed() + m_pLayout->Offset(field));
}

qint16 TRecordRef::OffsetMinutes(int field) const
{
    return Load<qint16>(Fixed() + m_pLayout->Offset(field) + 8);
}

QByteArrayView TRecordRef::Var(int field) const
{
    // NULL and an empty value both come back with no bytes; only IsNull tells them apart.
    if (IsNull(field))
        return {};
    const int var = m_pLayout->VarIndex(field);
    if (m_pBuffer)
        return m_pBuffer->m_var[static_cast<size_t>(var)];
    const char *fixed = Fixed();
    const quint32 end = Load<quint32>(fixed + m_pLayout->Offset(field));
    const int previous = m_pLayout->PreviousVarOffset(field);
    // With a fixed size of 13 the values start at 4 + 13 = 17. If the first text is "ab" and the
    // second "cde", their slots hold 19 and 22, so the second runs from 19 for 3 bytes.
    const quint32 start = previous >= 0 ? Load<quint32>(fixed + previous)
                                        : static_cast<quint32>(TRecordLayout::kIdSize + m_pLayout->FixedSize());
    return QByteArrayView(m_pPacked + start, static_cast<qsizetype>(end - start));
}

void TRecordRef::CopyTo(TRecordBuffer &buffer) const
{
    // Reset wipes the target first, so it must not be the buffer this view reads from.
    buffer.Reset(m_pLayout);
    // From a packed record this also brings the old end offsets along. They do no harm: a buffer's
    // values are read from m_var, and PackInto writes the offsets anew.
    std::memcpy(buffer.m_fixed.data(), Fixed(), static_cast<size_t>(m_pLayout->FixedSize()));
    for (int f = 0; f < m_pLayout->FieldCount(); ++f) {
        const int var = m_pLayout->VarIndex(f);
        if (var >= 0 && !IsNull(f))
            buffer.m_var[static_cast<size_t>(var)] = Var(f).toByteArray();
    }
}

void TRecordBuffer::Reset(const TRecordLayout *layout)
{
    m_pLayout = layout;
    // Zero bytes mean an empty bitmap, hence NULL everywhere; without a layout the buffer has no
    // fields at all.
    m_fixed = QByteArray(layout ? layout->FixedSize() : 0, '\0');
    m_var.assign(layout ? static_cast<size_t>(layout->VarCount()) : 0, QByteArray());
}

void TRecordBuffer::Clear()
{
    m_fixed.fill('\0');
    // Keep the capacity: a buffer is refilled for row after row.
    for (QByteArray &v : m_var)
        v.resize(0);
}

bool TRecordBuffer::IsNull(int field) const
{
    return !BitSet(m_fixed.constData(), field);
}

void TRecordBuffer::MarkSet(int field)
{
    m_fixed.data()[field / 8] = static_cast<char>(m_fixed[field / 8] | (1 << (field % 8)));
}

void TRecordBuffer::Write(int field, const void *value, size_t size)
{
    std::memcpy(m_fixed.data() + m_pLayout->Offset(field), value, size);
    MarkSet(field);
}

void TRecordBuffer::SetNull(int field)
{
    // Only the bit is cleared and a fixed slot keeps its old bytes, so readers must ask IsNull
    // first. A variable-length value is emptied as well, because PackedSize and PackInto count its
    // bytes without looking at the bitmap.
    m_fixed.data()[field / 8] = static_cast<char>(m_fixed[field / 8] & ~(1 << (field % 8)));
    const int var = m_pLayout->VarIndex(field);
    if (var >= 0)
        m_var[static_cast<size_t>(var)].resize(0);
}

void TRecordBuffer::SetBool(int field, bool value)
{
    const char byte = value ? 1 : 0;
    Write(field, &byte, 1);
}

void TRecordBuffer::SetInt32(int field, qint32 value)
{
    Write(field, &value, sizeof value);
}

void TRecordBuffer::SetInt64(int field, qint64 value)
{
    Write(field, &value, sizeof value);
}

void TRecordBuffer::SetDouble(int field, double value)
{
    Write(field, &value, sizeof value);
}

void TRecordBuffer::SetDateTimeOffset(int field, double value, qint16 offsetMinutes)
{
    // The offset sits behind the 8 bytes of the day number; Write then stores that number and
    // marks the field.
    std::memcpy(m_fixed.data() + m_pLayout->Offset(field) + 8, &offsetMinutes, sizeof offsetMinutes);
    Write(field, &value, sizeof value);
}

void TRecordBuffer::SetVar(int field, QByteArrayView bytes)
{
    QByteArray &slot = m_var[static_cast<size_t>(m_pLayout->VarIndex(field))];
    // The slot is resized before the copy, so the bytes must not point into this same value. An
    // empty value still marks the field as set, which keeps it distinct from NULL.
    slot.resize(bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(slot.data(), bytes.data(), static_cast<size_t>(bytes.size()));
    MarkSet(field);
}

qsizetype TRecordBuffer::PackedSize() const
{
    qsizetype size = TRecordLayout::kIdSize + m_fixed.size();
    for (const QByteArray &v : m_var)
        size += v.size();
    return size;
}

// The target needs room for PackedSize() bytes. Each end offset is written after its value is
// added, and a NULL or empty field repeats the end before it, so the next value still finds its
// start.
void TRecordBuffer::PackInto(char *target, quint32 id) const
{
    std::memcpy(target, &id, sizeof id);
    char *fixed = target + TRecordLayout::kIdSize;
    std::memcpy(fixed, m_fixed.constData(), static_cast<size_t>(m_fixed.size()));
    quint32 end = static_cast<quint32>(TRecordLayout::kIdSize + m_fixed.size());
    for (int f = 0; f < m_pLayout->FieldCount(); ++f) {
        const int var = m_pLayout->VarIndex(f);
        if (var < 0)
            continue;
        const QByteArray &v = m_var[static_cast<size_t>(var)];
        if (!v.isEmpty())
            std::memcpy(target + end, v.constData(), static_cast<size_t>(v.size()));
        end += static_cast<quint32>(v.size());
        std::memcpy(fixed + m_pLayout->Offset(f), &end, sizeof end);
    }
}
