#pragma once

#include "core/Bcd.h"
#include "core/FieldType.h"
#include "core/FormatSettings.h"
#include "core/RecordLayout.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class TEncoding;
class TField;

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

// IsBinaryFieldType of the field's type.
bool IsBinaryField(const TField &field);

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

// The one text form of a field's value in the current record, used by the
// grid, every writer and the clipboard:
//  - geometry columns: their well-known text with an SRID prefix; NULL: empty;
//  - Booleans: "T"/"F" with bsTF, else the field's own text;
//  - decimals: DecimalValueToText with the column's precision and scale;
//  - time stamps with an offset: "yyyy/mm/dd hh:nn:ss.zzz +hh:mm";
//  - times, dates and date-times: the date and time formats given (empty:
//    the settings' short date and long time), times always with milliseconds,
//    a final ".000" dropped, midnight written as " 00:00:00"; with
//    bUsingZeroDate the zero date as "0000-00-00[ 00:00:00]"; the infinite
//    time stamps as "Infinity"/"-Infinity", infinite dates "infinity"/"-infinity";
//  - floats: "NaN", "Infinity", "-Infinity", or the general number format.
//    For display (vtemShort) at most 7 (single), 15 (double) and 18 (extended)
//    significant digits; for whole values (vtemAll: writers, the clipboard,
//    editing) the shortest text that reads back to the same value;
//  - memos and other non-binary values: the field's own text, whole;
//  - binary values: "(Blob)", hexadecimal, Base64 or the bytes decoded with
//    binaryEncoding (empty when none or undecodable). For display at most 128
//    bytes are read, cut before a UTF-8 character when the encoding is UTF-8,
//    and " ..." marks a longer value.
// Numbers and dates use the decimal and date separators of settings; writers
// of machine-readable text pass TFormatSettings::Invariant(). Failures inside
// the rules end as text ("Error", the field's own text); a failure of the
// field's own readers for memo, float and plain values reaches the caller.
QString FieldValueToText(const TField &field, TViewTextEventMode viewMode, TBinaryExpressionMode binaryMode,
    const TEncoding *binaryEncoding, bool bNumericScale, bool bUsingZeroDate, TBooleanStyle booleanStyle,
    const QString &sDateFormat = QString(), const QString &sTimeFormat = QString(),
    const TFormatSettings &settings = DefaultFormatSettings());

// False for empty text and the words NaN, Infinity and -Infinity that
// FieldValueToText gives special floating-point values: no number syntax of
// SQL or JSON has them.
bool IsNumberText(const QString &text);

// The quoted SQL word of a value that no number or date literal writes:
// 'infinity' and '-infinity' for infinite dates and time stamps, 'NaN',
// 'Infinity' and '-Infinity' for floating-point values. The server reads
// them in its own types and refuses them where a type has no such value.
// Empty for every other value.
QString SpecialValueLiteral(const TField &field);

// The choices of FieldValueToText beside the field itself.
struct TFieldTextOptions
{
    TViewTextEventMode ViewMode = vtemAll;
    TBinaryExpressionMode BinaryMode = bemHex;
    const TEncoding *BinaryEncoding = nullptr;
    bool bNumericScale = false;
    bool bUsingZeroDate = false;
    TBooleanStyle BooleanStyle = bsTrueFalse;
    QString sDateFormat;
    QString sTimeFormat;
};

// FieldValueToText for one column of many records (writers, the clipboard):
// the way of writing the column is chosen once, patterns are read once, and
// the text is appended to the caller's buffer, so the common kinds (numbers,
// text, dates, decimals, hexadecimal bytes) cost no allocation per value.
// The text is always the one FieldValueToText gives.
class TFieldTextFormatter
{
public:
    TFieldTextFormatter(const TField &field, const TFieldTextOptions &options,
        const TFormatSettings &settings = DefaultFormatSettings());
    ~TFieldTextFormatter();
    TFieldTextFormatter(TFieldTextFormatter &&) noexcept;
    TFieldTextFormatter &operator=(TFieldTextFormatter &&) noexcept;

    const TField &Field() const { return *m_pField; }
    // The value of the data set's current record.
    bool IsNull() const;
    void Append(QString &out) const;
    QString Text() const;
    // The same with the current record read once for a line of columns:
    // record is the field's data set's CurrentRecordRef().
    TRecordRef Record() const;
    bool IsNull(const TRecordRef &record) const;
    void Append(QString &out, const TRecordRef &record) const;
    // The same text appended as UTF-8 where the column's way has it without
    // a detour through UTF-16: stored text that is valid UTF-8, hexadecimal
    // bytes. False, with nothing appended, for every other column and value.
    bool AppendUtf8Text(QByteArray &out, const TRecordRef &record) const;

private:
    enum class TWay : std::uint8_t;
    struct TDates;

    void AppendDateTime(QString &out, TDateTime value) const;
    bool AppendDecimal(QString &out, QByteArrayView stored) const;
    void AppendSlow(QString &out) const;

    const TField *m_pField;
    TFieldTextOptions m_options;
    TFormatSettings m_settings;
    TWay m_nWay;
    std::unique_ptr<TDates> m_dates;
};

// Geometry columns are marked by their sub-type (kGeometrySubType*).
bool IsGeometryField(const TField &field);
bool IsGeometryValue(const TField &field);
// A non-NULL value of a MySQL geometry column (SRID in front of the WKB).
bool IsSridGeometryValue(const TField &field);
// The well-known text of a geometry column's value, with the SRID prefix,
// whether the value arrived as WKB, as hexadecimal WKB text or as WKT. NULL
// and fields without a sub-type give an empty text.
QString GeometryFieldToText(const TField &field);
