#pragma once

#include "core/Colors.h"
#include "core/FieldType.h"

#include <QString>

class TDataSet;

// Copying tabular data as HTML that spreadsheets and word processors paste
// with frames, colours and cell formats, beside a tab-separated plain text.

// How an HTML cell formats a value of the field type: text, a number, a
// decimal number, a date and time, or any other value.
enum THtmlCellKind
{
    hckText,
    hckNumber,
    hckDecimal,
    hckDateTime,
    hckOther
};
THtmlCellKind HtmlCellKind(TFieldType type);

// The NULL text of plain-text copies: "(NULL)" between two zero-width spaces,
// so a paste can tell it from a cell that holds the word.
extern const QString ClipboardNullText;

// The text as HTML element content: "<", ">", "&", both quotes and blanks as
// entities, LF as "<br>", CR dropped; a text without these as it is.
QString EscapeHtml(const QString &sText);

// The colour with red and blue exchanged (system colours resolved first), as
// written in "#RRGGBB".
TColor ColorToRgb(TColor color);

// An HTML table of the records of the data set that pass its filter, styled
// by the clipboard options; sPlainText receives the same rows tab-separated.
// Optional title, then a header row of display labels and/or one of field
// names. Lines end in CR LF. The current record and the controls are restored
// also when the walk fails.
QString DataSetToHtml(TDataSet &DataSet, const QString &sTitle, bool bDisplayLabel, bool bFieldName, bool bNumericScale,
    QString &sPlainText);

// The fragment as text/html and the plain text (the fragment itself when the
// plain text is empty) as text/plain, in one clipboard change. False when the
// clipboard could not be written.
bool HtmlToClipboard(const QString &sHtml, const QString &sPlainText);
