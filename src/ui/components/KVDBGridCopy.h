#pragma once

#include "core/FieldType.h"

#include <QByteArray>
#include <QString>

#include <optional>

class TField;

// Building blocks of the data grid's clipboard copies and paste that need no
// grid: the HTML clipboard envelope, the private grid block, number and
// colour helpers, and the NULL markers a paste recognises.

// The MIME type of the grid's private block: every record as one line of
// escaped cells, so that a paste into another grid keeps line breaks, NULLs
// and binary values.
inline constexpr const char *kGridDataClipboardFormat = "application/x-velq-griddata";

// The texts of one standard copy: the tab-separated text, the private text
// (horizontal orientation only) and the HTML fragment (with CopyWithHTML).
struct TGridCopyTexts
{
    QString sText;
    QString sPrivate;
    QString sHtml;
    bool bHasPrivate = false;
    bool bHasHtml = false;
};

namespace KVDBGridCopy {

// The HTML clipboard envelope of the other desktop platform, with its final
// empty line: F + 144 bytes for a fragment of F UTF-8 bytes.
QByteArray HtmlClipBoardData(const QString &sHtmlParts);

// The private block: the text's byte length N (signed 32-bit little-endian),
// the text in UTF-16LE, then 8 zero bytes.
QByteArray PrivateBlock(const QString &sText);
// The text of a private block; nothing when the block is too short or its N
// is negative, odd or larger than the bytes that follow it.
std::optional<QString> ReadPrivateBlock(const QByteArray &Block);

// True when the text reads as a decimal number with the current decimal
// separator.
bool IsNumberString(const QString &sText);
// Red and blue exchanged, the top byte dropped; system colours stay codes.
int ColorToRGB(int Color);
// "#" and six upper-case hexadecimal digits of ColorToRGB.
QString HtmlColor(int Color);

// A cell the paste stores as NULL: the grid's NULL text, the zero-width
// marked "(NULL)", two zero-width spaces, or one.
bool IsNullMarker(const QString &sCell);

// The pasted text's lines, split at CR LF, CR or LF; a final line break
// makes no line of its own and empty lines at the end are dropped.
QStringList SplitPasteLines(const QString &sData);

// A hexadecimal cell (after "0x" or "&h") of a number field as the value to
// store: signed 32-bit fields read up to 8 digits as two's complement, the
// others up to 16 digits unsigned. Raises EConvertError on other text.
void StoreHexCell(TField &Field, const QString &sDigits);

// The date reshaping of the paste: with a year-month-day short date and a
// cell without separators, 8 (or, bRestAfterDay, 8 and more) and 6 digit
// forms get the date separator; then "-" and "/" follow the separator.
QString ReshapeDateCell(const QString &sCell, bool bRestAfterDay);

// Text kinds whose required fields take an empty text for a NULL marker.
bool IsPasteTextType(TFieldType Type);
// Number kinds the paste reads with the hexadecimal forms.
bool IsPasteNumberType(TFieldType Type);

} // namespace KVDBGridCopy
