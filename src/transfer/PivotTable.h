#pragma once

#include "transfer/CustomFriendOfExcel.h"

#include <QString>
#include <QStringList>

class TDBFriendOfExcel;
class TXlsxWorkbook;

// The aggregate of a value field of a cross-tab.
enum TPivotFunction : std::uint8_t
{
    pfSum,
    pfCount,
    pfMax,
    pfMin,
    pfStdev,
    pfAverage
};

// A value-field entry ("Amount:SUM") taken apart: the field, the aggregate
// and the caption of its column ("Amount:合計"). An entry without ":" (or
// with nothing after it) counts the field's non-empty cells; an unknown
// aggregate word raises EFExcelError.
struct TPivotValueField
{
    QString sField;
    TPivotFunction Function = pfCount;
    QString sCaption;

    static TPivotValueField Parse(const QString &sEntry);
};

// The aggregate word of the dialog's aggregate item 0 to 4 ("SUM", "COUNT",
// "MAX", "MIN", "STDEV"); empty for any other item.
QString PivotFunctionWord(int nItem);

// More computed cells than this are refused before any sheet is added: the
// spreadsheet would not open such a sheet in any useful time.
constexpr qint64 kPivotMaxCells = 10'000'000;

// Adds to the workbook a new active sheet "クロス集計" (before the data sheet,
// the one active so far) holding a computed cross-tab of the data range of
// the data sheet (1-based corners, title row of field names included), from
// A3: the row fields' keys down, the column fields' keys across (each field
// once, keys ascending: numbers, then texts, then empty cells), one column
// per column key and value field, and grand totals at the right and at the
// bottom. Sums, maxima, minima, sample standard deviations and averages take
// the number cells; counts take every non-empty cell. Every field name is
// checked against the title row and the size of the result is checked before
// the sheet is added, so a failure leaves the workbook as it was.
void CreateExcelPivotTable(TXlsxWorkbook &Workbook, int TopRow, int LeftCol, int BottomRow, int RightCol,
    const QStringList &ColumnFields, const QStringList &RowFields, const QStringList &ValueFields);

// The cross-tab of the SQL editor: the component's data set written with a
// title row of display labels into a new workbook (unshown), the cross-tab
// added over its data (below the data title when there is one), then the
// workbook shown once; returns the file shown. A failure shows nothing.
QString ExcelPivotTableOutput(TDBFriendOfExcel &Excel, const QStringList &ColumnFields, const QStringList &RowFields,
    const QStringList &ValueFields);
