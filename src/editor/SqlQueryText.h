#pragma once

#include "settings/OptionTypes.h"
#include "ui/components/FileDialog.h"

#include <QString>
#include <QStringList>

class TEncoding;

// What the SQL editor window shows and checks about its text and file,
// without the window: line-break style of a file, the caret's character code,
// whether the text survives an encoding, and the status texts.

// The line-break style of a file from its first line-break byte, read in
// 1024-byte blocks: LF gives tflbLf; CR gives tflbCrLf when an LF follows
// (across a block boundary too), else tflbCr. A UTF-16 file (known by its
// byte-order mark) is read by code units instead of bytes. No line
// break, or a file that cannot be read, gives tflbCrLf.
TTextFileLineBreak LineBreakCheck(const QString &sFileName);
// The line-break style of a text from its first line break; tflbCrLf for a
// text without one.
TTextFileLineBreak LineBreakOfText(const QString &sText);
// "\n", "\r" or "\r\n".
QString LineBreakString(TTextFileLineBreak LineBreak);

// The code part of the caret label for the character at the 0-based column of
// a line: empty at or after the line end. With a non-Unicode encoding "0x"
// and the encoded bytes as one hexadecimal number ("?" when the encoding
// lacks the character); otherwise "U+" and the code point (a high surrogate
// not followed by a low one gives "?").
QString CaretCharCodeText(const QString &sLine, int nCol, const TEncoding *pEncoding);
// "(line, column) code", both 1-based.
QString CaretPosLabelText(int nLine, int nColumn, const QString &sCode);

// True when the lines written in the encoding with the line break and read
// back give the same lines (missing trailing lines count as empty).
bool CheckEncoding(const QStringList &ssLines, const TEncoding *pEncoding, const QString &sLineBreak);

// The items of the separator box: a semicolon, a "/" line, a GO line.
QStringList SqlSeparatorItems();
// Panel 3: the separator at 100 %, else the zoom.
QString SqlSeparatorLabelText(TMultiSqlSeparator Separator, int nFontSizePct);

// What the record-count label reads of the shown result.
struct TRecordCountInfo
{
    bool bOpen = false; // a result set is shown and open
    int nRecNo = 0;
    int nRecordCount = 0;
    bool bEntry = false; // the shown result has its record
    bool bFiltered = false;
    int nArrivalCount = 0; // rows at arrival
    int nAllTime = 0; // milliseconds including the fetch
    bool bThreeDecimals = true; // a current desktop shows the time with 3 decimals
    bool bMoreRows = false; // rows are still being fetched in the background
    int nSelected = 0; // selected grid rows
};
QString RecordCountLabelText(const TRecordCountInfo &Info);

// The share of the main panel the editor keeps: 0.15 to 0.85.
double ClampMemoHeightRatio(double dValue);

// "-- " before every line, and its reverse (after leading blanks and tabs,
// "-- " else "--" removed). Line breaks are kept as they stand.
QString CommentSqlLines(const QString &sText);
QString UncommentSqlLines(const QString &sText);
// How far the caret moves when a single line is uncommented: 3, 2 or 0.
int UncommentWidth(const QString &sLine);
