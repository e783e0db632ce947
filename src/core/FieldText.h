#pragma once

#include "core/Bcd.h"
#include "core/FieldType.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// How binary values become text: the marker "(Blob)", upper-case hexadecimal
// pairs, Base64, or the bytes decoded as text in a chosen encoding.
enum TBinaryExpressionMode : std::uint8_t
{
    bemNone,
    bemHex,
    bemBase64,
    bemEncodingString
};
// How Boolean columns are shown: the field's own text, "T"/"F", or a check box
// drawn by the grid (whose text form is the field's own text).
enum TBooleanStyle : std::uint8_t
{
    bsTrueFalse,
    bsTF,
    bsCheckBox
};
// Whether a value is wanted for display (long binary values cut to a preview)
// or whole (writers, the clipboard, editing).
enum TViewTextEventMode : std::uint8_t
{
    vtemShort,
    vtemAll
};

// The byte-array kinds: bytes, variable bytes, every binary blob, and the
// opaque object kinds. Memo kinds are text, not binary.
bool IsBinaryFieldType(TFieldType type);

// bemNone gives "(Blob)", bemHex two upper-case digits per byte, bemBase64
// standard Base64 with padding and no line breaks. bemEncodingString needs an
// encoding and is the caller's own step: it gives an empty text here.
QString BinaryToText(const QByteArray &bytes, TBinaryExpressionMode mode);

// Reads binary text as the grid's paste and statement parameters accept it:
//  - a data URI ("data:...,<Base64>") or "BASE64:"/"BASE64," and Base64;
//  - with bTryBase64First, the whole text as Base64 when it is valid Base64;
//  - hexadecimal pairs, optionally after "HEX:", "HEX,", "0x" or "\x", with
//    blanks, line breaks, colons or hyphens between them;
//  - else the whole text as Base64.
// Prefixes are matched in any case; blanks and line breaks inside Base64 do
// no harm. Text that is none of these raises EConvertError, so a mistyped
// value never turns silently into other bytes.
QByteArray TextToBinary(const QString &text, bool bTryBase64First);

// The text of a decimal value of a column with nPrecision digits and nScale
// decimals: rounded to the precision, then written with exactly nScale
// decimals (exponent notation when the integer part has more digits than the
// precision). A column without precision and scale keeps the digits stored in
// the value; precision and scale 32 (an unconstrained numeric) keeps at most
// 40 decimals without trailing zeros; precision 32 with scale 0 keeps a
// value's fraction. bNumericScale pads a text without exponent to the column's
// scale when it is below 8.
QString DecimalValueToText(
    const TBcd &value, int nPrecision, int nScale, bool bNumericScale, QChar decimalSeparator = u'.');
