#pragma once

#include <QString>

#include <cstdint>

// The data type of a field or parameter. The order is part of the contract:
// callers compare ranges ("every type from ftString to ftSingle") and store the
// numbers, so new members only ever go at the end.
enum TFieldType : std::uint8_t
{
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo,
    ftOraTimeStamp,
    ftOraInterval,
    ftLongWord,
    ftShortint,
    ftByte,
    ftExtended,
    ftConnection,
    ftParams,
    ftStream,
    ftTimeStampOffset,
    ftObject,
    ftSingle,
    ftLargeUint,
};

inline constexpr int kFieldTypeCount = ftLargeUint + 1;

// The member's name as written in code ("ftSmallint"); "" for a number outside
// the enumeration.
QString FieldTypeEnumName(TFieldType type);

// Text kinds: fixed and variable strings, GUIDs and every memo.
bool IsStringFieldType(TFieldType type);
// Character kinds: fixed and variable, narrow and wide strings and every memo
// (ftOraClob included), but not GUIDs.
bool IsCharacterFieldType(TFieldType type);
// Kinds whose value is a large object read through a blob stream.
bool IsBlobFieldType(TFieldType type);
// Integer kinds (ftAutoInc included).
bool IsIntegerFieldType(TFieldType type);
// Every number kind: integers, floats, currency and decimals. This is the one
// answer to "is this a number?"; callers that need a narrower list say why
// beside their use.
bool IsNumericFieldType(TFieldType type);
// The number kinds of the original type range (ftSmallint .. ftFMTBcd without
// the later ftLongWord, ftShortint, ftByte, ftExtended, ftSingle and
// ftLargeUint): the ones every driver and SQL literal writer has long known.
bool IsClassicNumberFieldType(TFieldType type);
// The byte-array kinds: bytes, variable bytes, every binary blob, and the
// opaque object kinds. Memo kinds are text, not binary.
bool IsBinaryFieldType(TFieldType type);
// The binary kinds whose value is a plain byte string (bytes, variable bytes
// and the binary blobs), without the opaque object kinds.
bool IsBinaryValueFieldType(TFieldType type);
// ftDate, ftTime, ftDateTime, ftTimeStamp, ftOraTimeStamp, ftTimeStampOffset.
bool IsDateTimeFieldType(TFieldType type);
