/*
 * Classifies field types by fixed lists of enumeration members and turns a type into its written
 * name. The predicates are pure functions of the type number, with no shared state and no required
 * call order. Three build on a narrower one: character on string, numeric on integer, and binary
 * on binary value, so a member added to the narrower list also reaches the wider one. A type that
 * no list names, or a number outside the enumeration, answers false.
 */
#include "core/FieldType.h"

#include <array>

namespace {
// Indexed by the enumeration's number, so the order must match TFieldType exactly: ftSmallint is 2
// and finds the third entry. Surplus names do not compile, but a missing one leaves a null pointer
// at the end and shifts the names after the gap.
constexpr std::array<const char *, kFieldTypeCount> kNames = {
    "ftUnknown",
    "ftString",
    "ftSmallint",
    "ftInteger",
    "ftWord",
    "ftBoolean",
    "ftFloat",
    "ftCurrency",
    "ftBCD",
    "ftDate",
    "ftTime",
    "ftDateTime",
    "ftBytes",
    "ftVarBytes",
    "ftAutoInc",
    "ftBlob",
    "ftMemo",
    "ftGraphic",
    "ftFmtMemo",
    "ftParadoxOle",
    "ftDBaseOle",
    "ftTypedBinary",
    "ftCursor",
    "ftFixedChar",
    "ftWideString",
    "ftLargeint",
    "ftADT",
    "ftArray",
    "ftReference",
    "ftDataSet",
    "ftOraBlob",
    "ftOraClob",
    "ftVariant",
    "ftInterface",
    "ftIDispatch",
    "ftGuid",
    "ftTimeStamp",
    "ftFMTBcd",
    "ftFixedWideChar",
    "ftWideMemo",
    "ftOraTimeStamp",
    "ftOraInterval",
    "ftLongWord",
    "ftShortint",
    "ftByte",
    "ftExtended",
    "ftConnection",
    "ftParams",
    "ftStream",
    "ftTimeStampOffset",
    "ftObject",
    "ftSingle",
    "ftLargeUint",
};
} // namespace

QString FieldTypeEnumName(TFieldType type)
{
    // The index is unsigned, so one upper bound check covers every stored number; 200, for
    // example, gives an empty string.
    const auto index = static_cast<std::size_t>(type);
    return index < kNames.size() ? QString::fromLatin1(kNames[index]) : QString();
}

bool IsStringFieldType(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftGuid:
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
    case ftOraClob:
        return true;
    default:
        return false;
    }
}

bool IsCharacterFieldType(TFieldType type)
{
    return type != ftGuid && IsStringFieldType(type);
}

// Overlaps the other groups: ftMemo is both blob and string, ftBlob both blob and binary, while
// ftBytes is binary but no blob. Where a caller tests several groups, the order of its tests
// decides.
bool IsBlobFieldType(TFieldType type)
{
    switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo:
    case ftStream:
        return true;
    default:
        return false;
    }
}

bool IsIntegerFieldType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
    case ftLargeUint:
        return true;
    default:
        return false;
    }
}

bool IsNumericFieldType(TFieldType type)
{
    switch (type) {
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftExtended:
    case ftSingle:
        return true;
    default:
        return IsIntegerFieldType(type);
    }
}

// Listed singly because a range comparison from ftSmallint to ftFMTBcd would also take in
// ftBoolean, ftDate and ftBlob.
bool IsClassicNumberFieldType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

bool IsBinaryValueFieldType(TFieldType type)
{
    switch (type) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftStream:
        return true;
    default:
        return false;
    }
}

bool IsBinaryFieldType(TFieldType type)
{
    switch (type) {
    case ftCursor:
    case ftInterface:
    case ftIDispatch:
    case ftObject:
        return true;
    default:
        return IsBinaryValueFieldType(type);
    }
}

// ftOraInterval is left out and gives false.
bool IsDateTimeFieldType(TFieldType type)
{
    switch (type) {
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp:
    case ftTimeStampOffset:
        return true;
    default:
        return false;
    }
}
