#pragma once

#include "core/FieldText.h"

#include <QString>

#include <functional>

class QObject;
class TDataSet;
class TEncoding;

// Text as XML character data: line feed "&#10;", carriage return "&#13;",
// double quote "&quot;", ampersand "&amp;", less-than "&lt;", greater-than
// "&gt;"; the apostrophe and everything else is copied. Characters that XML
// 1.0 does not allow at all (control characters other than tab, line feed and
// carriage return, U+FFFE, U+FFFF, unpaired surrogates) become U+FFFD, so the
// document always stays well-formed.
QString XmlEscape(const QString &text);

// Progress of a long export: the rows written so far; setting bStop ends the
// walk early (the file is still completed). Sender is always null.
using TExcelXmlProgressEvent = std::function<void(QObject *Sender, int nRowCount, bool &bStop)>;

// Writes the visible fields of every row (every row that passes the filter
// when the data set is filtered) as an Excel 2003 XML spreadsheet: UTF-8 with
// a byte-order mark, one sheet "Sheet1", typed cells (numbers, date-times in
// the user's short date and long time formats, strings), wrapped text for
// values with line breaks, and, with bNullMarker, a grey "(NULL)" for NULL
// (otherwise NULL leaves the cell out). Binary values follow binaryMode
// (Base64 broken into lines of 76). Numbers are written locale-free; NaN,
// infinite floats and infinite dates are String cells.
// The file is replaced only when it is complete: a failure leaves any earlier
// file as it was and raises EFileError. The data set's position and controls
// are restored however the walk ends. The progress callback runs at most
// every 100 rows and nProgressIntervalMs.
void SaveDataSetToExcelXml(TDataSet &dataSet, const QString &sFileName, bool bHeader, bool bNullMarker,
    TBinaryExpressionMode binaryMode, const TEncoding *binaryEncoding, const TExcelXmlProgressEvent &onProgress = {},
    int nProgressIntervalMs = 500);
